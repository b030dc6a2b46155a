#include "platform/linux/x11/X11ModifierKeyWatch.h"

#include "platform/linux/x11/X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

X11ModifierKeyWatch::X11ModifierKeyWatch(X11Display& display, quint32 keycode, X11KeyMapping mapping)
    : m_display(&display)
    , m_keycode(keycode)
    , m_mapping(std::move(mapping))
{
    if (display.isLost() || !display.selectRootXInput2Events({XI_RawKeyPress, XI_RawKeyRelease})) {
        return;
    }
    m_xinput2Opcode = display.xinput2Opcode();
    connect(&display, &X11Display::event, this, &X11ModifierKeyWatch::handleEvent);
}

X11ModifierKeyWatch::~X11ModifierKeyWatch()
{
    if (m_xinput2Opcode && m_display && !m_display->isLost()) {
        m_display->deselectRootXInput2Events({XI_RawKeyPress, XI_RawKeyRelease});
    }
}

void X11ModifierKeyWatch::handleEvent(const XEvent* event)
{
    const XGenericEventCookie& cookie = event->xcookie;
    if (event->type != GenericEvent || cookie.extension != *m_xinput2Opcode || !cookie.data) {
        return;
    }
    const auto keycode = quint32(static_cast<const XIRawEvent*>(cookie.data)->detail);
    if (cookie.evtype == XI_RawKeyPress) {
        keyPressed(keycode);
    } else if (cookie.evtype == XI_RawKeyRelease) {
        keyReleased(keycode);
    }
}

void X11ModifierKeyWatch::keyPressed(quint32 keycode)
{
    if (keycode != m_keycode) {
        m_combined = m_combined || m_held;
        return;
    }
    // A second press while it is down is a repeat, and must not forget what was
    // pressed with it.
    if (!m_held) {
        m_held = true;
        m_combined = false;
    }
}

void X11ModifierKeyWatch::keyReleased(quint32 keycode)
{
    if (keycode != m_keycode) {
        // Letting go of another modifier changes the modifiers; letting go of an ordinary
        // key pressed before does not.
        m_combined = m_combined || (m_held && m_mapping.isModifierKey(keycode));
        return;
    }
    if (!m_held) {
        return;
    }
    m_held = false;
    if (!m_combined) {
        emit activated();
    }
}
