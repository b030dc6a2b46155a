#include "overlay/FloatingWindow.h"

#include <QRegion>
#include <QVBoxLayout>

FloatingWindow::FloatingWindow(Qt::WindowFlags extraFlags)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                           | Qt::X11BypassWindowManagerHint | extraFlags)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

FloatingWindow::~FloatingWindow() = default;

void FloatingWindow::host(QWidget* view)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
}

QRect FloatingWindow::frame() const
{
    return geometry();
}

void FloatingWindow::setFrame(const QRect& frame)
{
    setGeometry(frame);
}

void FloatingWindow::orderFront(bool compositing)
{
    m_compositing = compositing;
    setViewCompositing(compositing);
    if (compositing)
        clearMask();
    else
        followDrawnRegion();
    show();
    raise();
}

void FloatingWindow::orderOut()
{
    hide();
}

void FloatingWindow::followDrawnRegion()
{
    if (m_compositing)
        return;
    // An empty mask would mean none at all: a window with nothing drawn yet
    // gets a single pixel just outside itself, so nothing of it shows.
    const QRegion drawn = viewDrawnRegion();
    const QRegion grown = drawn - mask();
    setMask(drawn.isEmpty() ? QRegion(-1, -1, 1, 1) : drawn);
    // Until its pixels come, a part the shape takes in shows what the window
    // held there before, black at first: they are drawn now, so that they
    // follow the shape at once rather than after the next pass of the loop.
    if (!grown.isEmpty() && isVisible())
        repaint(grown);
}
