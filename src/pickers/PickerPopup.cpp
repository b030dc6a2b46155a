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

QPoint PickerPopup::placement(const QRect& anchor, const QSize& size, const QRect& available, Side side)
{
    const int below = anchor.bottom() + 1 + gap;
    const int above = anchor.top() - gap - size.height();
    const bool roomBelow = below + size.height() <= available.bottom() + 1;
    const bool roomAbove = above >= available.top();
    int y = below;
    if (side == Side::Below)
        y = !roomBelow && roomAbove ? above : below;
    else
        y = !roomAbove && roomBelow ? below : above;
    const int x =
        std::clamp(anchor.left(), available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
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
    move(placement(anchorRect, size(), available, side));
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
