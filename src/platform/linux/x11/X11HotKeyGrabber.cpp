#include "platform/linux/x11/X11HotKeyGrabber.h"

#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11KeyComboGrab.h"
#include "platform/linux/x11/X11KeyMapping.h"
#include "platform/linux/x11/X11ModifierKeyWatch.h"
#include "platform/linux/x11/X11MouseButtonGrab.h"

#include <X11/XKBlib.h>

X11HotKeyGrabber::X11HotKeyGrabber(X11Display* display)
    : m_display(display)
{
    if (isUsable()) {
        // A held key then repeats as presses alone, without a release before each.
        Bool supported = False;
        XkbSetDetectableAutoRepeat(display->handle(), True, &supported);
    }
}

bool X11HotKeyGrabber::isUsable() const
{
    return m_display && !m_display->isLost();
}

HotKeyGrabber::Result X11HotKeyGrabber::grabKeyCombo(quint32 macKeyCode, quint32 carbonModifiers)
{
    if (!isUsable()) {
        return {nullptr, Refusal::Unavailable};
    }
    const X11KeyMapping mapping = X11KeyMapping::read(*m_display);
    const std::optional<quint32> keycode = mapping.keycode(macKeyCode);
    const std::optional<unsigned> modifiers = mapping.xModifiers(carbonModifiers);
    if (!keycode || !modifiers) {
        return {nullptr, Refusal::Unavailable};
    }
    auto grab = std::make_unique<X11KeyComboGrab>(*m_display, *keycode, *modifiers, mapping.numLockMask());
    if (!grab->isGrabbed()) {
        return {nullptr, Refusal::Unavailable};
    }
    return {std::move(grab)};
}

HotKeyGrabber::Result X11HotKeyGrabber::watchModifierKey(quint32 macKeyCode)
{
    if (!isUsable()) {
        return {nullptr, Refusal::Unavailable};
    }
    if (!m_display->xinput2Opcode()) {
        return {nullptr, Refusal::NoInputAccess};
    }
    X11KeyMapping mapping = X11KeyMapping::read(*m_display);
    const std::optional<quint32> keycode = mapping.keycode(macKeyCode);
    if (!keycode) {
        return {nullptr, Refusal::Unavailable};
    }
    auto watch = std::make_unique<X11ModifierKeyWatch>(*m_display, *keycode, std::move(mapping));
    if (!watch->isWatching()) {
        return {nullptr, Refusal::NoInputAccess};
    }
    return {std::move(watch)};
}

HotKeyGrabber::Result X11HotKeyGrabber::grabMouseButton(int buttonNumber)
{
    if (!isUsable()) {
        return {nullptr, Refusal::Unavailable};
    }
    // Like a lone modifier, a mouse button watches the desktop's input rather than one
    // key: both are offered only where that input can be watched.
    if (!m_display->xinput2Opcode()) {
        return {nullptr, Refusal::NoInputAccess};
    }
    const std::optional<unsigned> button = xButton(buttonNumber);
    if (!button) {
        // Taking the left or right button from every application would leave the desktop
        // without clicks: such a shortcut is accepted and never fires.
        return {std::make_unique<HotKeyGrab>()};
    }
    auto grab = std::make_unique<X11MouseButtonGrab>(*m_display, *button);
    if (!grab->isGrabbed()) {
        return {nullptr, Refusal::Unavailable};
    }
    return {std::move(grab)};
}

namespace {

constexpr int lastXButton = 255;
// Mac button 3 is X button 8: X gives 4 to 7 to the wheel and its tilt.
constexpr int extraButtonOffset = 5;

} // namespace

std::optional<unsigned> X11HotKeyGrabber::xButton(int buttonNumber)
{
    if (buttonNumber == 2) {
        return 2;
    }
    if (buttonNumber >= 3 && buttonNumber + extraButtonOffset <= lastXButton) {
        return unsigned(buttonNumber + extraButtonOffset);
    }
    return std::nullopt;
}

std::optional<int> X11HotKeyGrabber::buttonNumber(unsigned xButton)
{
    if (xButton == 2) {
        return 2;
    }
    if (xButton >= 3 + extraButtonOffset && xButton <= unsigned(lastXButton)) {
        return int(xButton) - extraButtonOffset;
    }
    return std::nullopt;
}
