#include "overlay/FloatingWindow.h"

#include <QRegion>
#include <QWidget>

namespace FloatingWindow {

Qt::WindowFlags flags()
{
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
           | Qt::X11BypassWindowManagerHint;
}

void prepare(QWidget& window)
{
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setFocusPolicy(Qt::NoFocus);
}

void maskTo(QWidget& window, const QRegion& drawn)
{
    window.setMask(drawn.isEmpty() ? QRegion(0, 0, 1, 1) : drawn);
}

} // namespace FloatingWindow
