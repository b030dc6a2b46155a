#include "platform/linux/x11/X11KeyComboGrab.h"

#include "platform/linux/x11/X11Display.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XInput2.h>

namespace {

// The part of an event's state that passive grabs compare; above it are pointer buttons.
constexpr unsigned keyModifierBits = 0xff;

} // namespace

X11KeyComboGrab::X11KeyComboGrab(X11Display& display, quint32 keycode, unsigned modifiers, unsigned numLockMask)
    : m_display(&display)
    , m_keycode(keycode)
    , m_modifiers(modifiers)
    , m_lockBits(LockMask | numLockMask)
{
    if (display.isLost()) {
        return;
    }
    for (const unsigned locks : {0u, unsigned(LockMask), numLockMask, LockMask | numLockMask}) {
        if (!m_variants.contains(modifiers | locks)) {
            m_variants.append(modifiers | locks);
        }
    }
    connect(&display, &X11Display::event, this, &X11KeyComboGrab::handleEvent);
    if (display.selectRootXInput2Events({XI_RawKeyRelease})) {
        m_xinput2Opcode = display.xinput2Opcode();
    }

    // Errors already on their way are someone else's; only the first error is kept, and
    // ours must not hide behind one of them.
    display.sync();
    Display* x = display.handle();
    for (const unsigned variant : std::as_const(m_variants)) {
        XGrabKey(x, int(keycode), variant, DefaultRootWindow(x), False, GrabModeAsync, GrabModeAsync);
    }
    // Grabs fail asynchronously: a client holding any variant makes its request fail with
    // BadAccess, while the others succeed.
    const std::optional<X11Display::Error> error = display.sync();
    m_grabbed = !(error && error->requestCode == X_GrabKey);
    if (!m_grabbed) {
        ungrab();
    }
}

X11KeyComboGrab::~X11KeyComboGrab()
{
    if (m_grabbed) {
        ungrab();
    }
}

void X11KeyComboGrab::ungrab()
{
    if (!m_display || m_display->isLost()) {
        return;
    }
    Display* x = m_display->handle();
    // Ungrabbing a variant another client holds leaves theirs alone.
    for (const unsigned variant : std::as_const(m_variants)) {
        XUngrabKey(x, int(m_keycode), variant, DefaultRootWindow(x));
    }
    if (m_xinput2Opcode) {
        m_display->deselectRootXInput2Events({XI_RawKeyRelease});
        m_xinput2Opcode.reset();
    }
    // Whoever grabs the combination next may do it on another connection: the server
    // must have seen ours go first.
    XSync(x, False);
    QMetaObject::invokeMethod(m_display.data(), &X11Display::dispatchPending, Qt::QueuedConnection);
}

void X11KeyComboGrab::handleEvent(const XEvent* event)
{
    switch (event->type) {
    case KeyPress: {
        const XKeyEvent& key = event->xkey;
        if (key.keycode != m_keycode || key.window != key.root
            || (key.state & keyModifierBits & ~m_lockBits) != m_modifiers) {
            return;
        }
        // Without raw events the release must come through the grab, so it is kept.
        if (m_xinput2Opcode) {
            XUngrabKeyboard(m_display->handle(), CurrentTime);
            XFlush(m_display->handle());
        }
        if (!m_down) {
            m_down = true;
            emit activated();
        }
        return;
    }
    case KeyRelease:
        // Comes while the grab is still ours: a release quicker than our ungrab, or no
        // raw events at all.
        if (event->xkey.keycode == m_keycode && event->xkey.window == event->xkey.root) {
            m_down = false;
        }
        return;
    case GenericEvent: {
        const XGenericEventCookie& cookie = event->xcookie;
        if (m_xinput2Opcode && cookie.extension == *m_xinput2Opcode && cookie.evtype == XI_RawKeyRelease
            && cookie.data) {
            if (quint32(static_cast<const XIRawEvent*>(cookie.data)->detail) == m_keycode) {
                m_down = false;
            }
        }
        return;
    }
    default:
        return;
    }
}
