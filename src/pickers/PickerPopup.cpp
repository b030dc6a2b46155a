#include "pickers/PickerPopup.h"

#include "design/ControlPainters.h"
#include "design/TamsoPalette.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

// The hairline round the popup, over whatever its content paints.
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

} // namespace

PickerPopup::PickerPopup(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_outline(new Outline(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, TamsoPalette::ink());
    setPalette(colours);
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
    const QRect placed = placement(anchorRect, size(), available, side);
    // Where neither side has room for all of it, it takes the room beside its button.
    if (placed.height() < height())
        setFixedHeight(placed.height());
    move(placed.topLeft());
    show();
}

void PickerPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), TamsoPalette::paper());
}

void PickerPopup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_outline->setGeometry(rect());
    m_outline->raise();
}

void PickerPopup::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_outline->setGeometry(rect());
    m_outline->raise();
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
