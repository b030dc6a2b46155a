#include "platform/linux/x11/X11MouseButtonGrab.h"

#include "platform/linux/x11/X11Display.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

X11MouseButtonGrab::X11MouseButtonGrab(X11Display& display, unsigned button)
    : m_display(&display)
    , m_button(button)
{
    if (display.isLost()) {
        return;
    }
    connect(&display, &X11Display::event, this, &X11MouseButtonGrab::handleEvent);
    // Errors already on their way are someone else's; only the first error is kept, and
    // ours must not hide behind one of them.
    display.sync();
    Display* x = display.handle();
    XGrabButton(x, button, AnyModifier, DefaultRootWindow(x), False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                GrabModeAsync, 0, 0);
    const std::optional<X11Display::Error> error = display.sync();
    m_grabbed = !(error && error->requestCode == X_GrabButton);
    if (!m_grabbed) {
        ungrab();
    }
}

X11MouseButtonGrab::~X11MouseButtonGrab()
{
    if (m_grabbed) {
        ungrab();
    }
}

void X11MouseButtonGrab::ungrab()
{
    if (!m_display || m_display->isLost()) {
        return;
    }
    Display* x = m_display->handle();
    XUngrabButton(x, m_button, AnyModifier, DefaultRootWindow(x));
    // Whoever grabs the button next may do it on another connection: the server must
    // have seen ours go first.
    XSync(x, False);
    QMetaObject::invokeMethod(m_display.data(), &X11Display::dispatchPending, Qt::QueuedConnection);
}

void X11MouseButtonGrab::handleEvent(const XEvent* event)
{
    if (event->type == ButtonPress && event->xbutton.button == m_button
        && event->xbutton.window == event->xbutton.root) {
        emit activated();
    }
}
