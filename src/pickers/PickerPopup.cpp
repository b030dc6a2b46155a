#include "pickers/PickerPopup.h"

#include "design/ControlPainters.h"
#include "design/SoftShadow.h"
#include "design/TamsoPalette.h"
#include "platform/CompositingManager.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// The hairline round the card, over whatever its content paints.
class Outline final : public QWidget
{
public:
    explicit Outline(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintHairline(painter, rect(), TamsoPalette::border());
    }
};

// Whole pixels that hold the shadow's reach on each side.
QMargins shadowMarginsFor(const CardShadow& shadow)
{
    const QMarginsF reach = SoftShadow::reach(shadow.radius, shadow.offset);
    return QMargins(int(std::ceil(reach.left())), int(std::ceil(reach.top())), int(std::ceil(reach.right())),
                    int(std::ceil(reach.bottom())));
}

} // namespace

PickerPopup::PickerPopup(const CompositingManager& compositor, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_shadowMargins(compositor.isRunning() ? shadowMarginsFor(shadow) : QMargins())
    , m_outline(new Outline(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (hasShadow())
        setAttribute(Qt::WA_TranslucentBackground);
    // The content's layout keeps to the card.
    setContentsMargins(m_shadowMargins);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, TamsoPalette::ink());
    setPalette(colours);
}

void PickerPopup::setCardSize(const QSize& size)
{
    setFixedSize(size.grownBy(m_shadowMargins));
}

QRect PickerPopup::placement(const QRect& anchor, const QSize& size, const QRect& available, Side side)
{
    // The room on each side of the button, within the area (none for a button outside it).
    const int belowTop = std::max(anchor.bottom() + 1 + gap, available.top());
    const int aboveBottom = std::min(anchor.top() - gap, available.bottom() + 1);
    const int roomBelow = std::max(0, available.bottom() + 1 - belowTop);
    const int roomAbove = std::max(0, aboveBottom - available.top());
    const bool fitsBelow = size.height() <= roomBelow;
    const bool fitsAbove = size.height() <= roomAbove;
    bool below = side == Side::Below;
    if (below ? !fitsBelow : !fitsAbove) {
        if (below ? fitsAbove : fitsBelow)
            below = !below;
        else if (roomAbove != roomBelow)
            below = roomBelow > roomAbove;
    }
    int height = std::min(size.height(), below ? roomBelow : roomAbove);
    int y = below ? belowTop : aboveBottom - height;
    if (height == 0) {
        // No room beside the button at all: inside the area, whole.
        height = std::min(size.height(), available.height());
        y = std::clamp(anchor.bottom() + 1 + gap, available.top(), available.bottom() + 1 - height);
    }
    const int x =
        std::clamp(anchor.left(), available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    return {x, y, size.width(), height};
}

void PickerPopup::showBelow(const QWidget& anchor)
{
    showBeside(anchor, Side::Below);
}

void PickerPopup::showBeside(const QWidget& anchor, Side side)
{
    const QRect anchorRect(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
    QScreen* screen = anchor.screen() ? anchor.screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(anchorRect.bottomLeft(), size());
    // The card is placed; its shadow may reach past the area's edges.
    QRect placed = placement(anchorRect, cardSize(), available, side);
    // Where neither side has room for all of it, it takes the room beside its button.
    if (placed.height() < cardSize().height()) {
        const int height = std::clamp(shortenedHeight(placed.height()), 1, placed.height());
        // Above its button it keeps to the button.
        if (placed.top() < anchorRect.top())
            placed.setTop(placed.bottom() + 1 - height);
        else
            placed.setHeight(height);
        setCardSize(placed.size());
    }
    move(placed.topLeft() - QPoint(m_shadowMargins.left(), m_shadowMargins.top()));
    show();
}

void PickerPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect card = cardRect();
    if (hasShadow()) {
        SoftShadow::paint(painter, card, 0, QColor::fromRgbF(0, 0, 0, float(shadow.strength)), shadow.radius,
                          shadow.offset);
    }
    painter.fillRect(card, TamsoPalette::paper());
}

void PickerPopup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_outline->setGeometry(cardRect());
    m_outline->raise();
}

void PickerPopup::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_outline->setGeometry(cardRect());
    m_outline->raise();
}

void PickerPopup::mousePressEvent(QMouseEvent* event)
{
    // The shadow is outside the card: a press there is a press outside.
    if (!cardRect().contains(event->position().toPoint())) {
        close();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PickerPopup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PickerPopup::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    emit closed();
}
