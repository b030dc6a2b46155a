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

QPoint PickerPopup::placement(const QRect& anchor, const QSize& size, const QRect& available)
{
    int y = anchor.bottom() + 1 + gap;
    if (y + size.height() > available.bottom() + 1 && anchor.top() - gap - size.height() >= available.top())
        y = anchor.top() - gap - size.height();
    const int x =
        std::clamp(anchor.left(), available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

void PickerPopup::showBelow(const QWidget& anchor)
{
    const QRect anchorRect(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
    QScreen* screen = anchor.screen() ? anchor.screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(anchorRect.bottomLeft(), size());
    move(placement(anchorRect, size(), available));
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
