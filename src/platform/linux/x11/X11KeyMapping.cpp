/*
 * Translates between mac key codes with Carbon modifiers and X keycodes with X modifier bits,
 * using a copy of the server's keyboard tables. read() fetches the keysym table, the modifier map
 * and the keycode naming once; the lookups then work on that copy without asking the server, so a
 * later layout change needs a new read(). Under evdev naming, keys are matched by keycode through
 * MacKeyCodes; otherwise they are matched by the keysym they type. Modifiers other than Shift and
 * Control are found by which modifier bit holds a key with the right keysym.
 */
#include "platform/linux/x11/X11KeyMapping.h"

#include "platform/CarbonModifiers.h"
#include "platform/linux/x11/MacKeyCodes.h"
#include "platform/linux/x11/X11Display.h"

#include <QByteArray>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

// Decides by the name of the server's XKB keycodes component. Any failure counts as not evdev,
// which sends key lookups through keysyms instead.
bool keycodesAreEvdev(Display* display)
{
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (!keyboard) {
        return false;
    }
    bool evdev = false;
    // "evdev+aliases(qwerty)" on Xorg with evdev or libinput, Xwayland and Xvfb.
    if (XkbGetNames(display, XkbKeycodesNameMask, keyboard) == Success && keyboard->names
        && keyboard->names->keycodes != 0) {
        if (char* name = XGetAtomName(display, keyboard->names->keycodes)) {
            evdev = QByteArray(name).startsWith("evdev");
            XFree(name);
        }
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return evdev;
}

} // namespace

X11KeyMapping X11KeyMapping::read(X11Display& display)
{
    X11KeyMapping mapping;
    if (display.isLost()) {
        return mapping;
    }
    Display* x = display.handle();
    int minKeycode = 0;
    int maxKeycode = 0;
    XDisplayKeycodes(x, &minKeycode, &maxKeycode);
    int perKeycode = 0;
    if (KeySym* keysyms = XGetKeyboardMapping(x, KeyCode(minKeycode), maxKeycode - minKeycode + 1, &perKeycode)) {
        mapping.m_minKeycode = minKeycode;
        mapping.m_keysymsPerKeycode = perKeycode;
        // One row of perKeycode keysyms for each keycode, starting at minKeycode: keycodes 8 to
        // 255 with 7 keysyms each give 248 * 7 = 1736 entries.
        mapping.m_keysyms.assign(keysyms, keysyms + std::size_t(maxKeycode - minKeycode + 1) * perKeycode);
        XFree(keysyms);
    }
    if (XModifierKeymap* modifiers = XGetModifierMapping(x)) {
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < modifiers->max_keypermod; ++i) {
                // Rows of the modifier map have a fixed width; unused places hold keycode 0 and
                // are skipped.
                if (const KeyCode keycode = modifiers->modifiermap[modifier * modifiers->max_keypermod + i]) {
                    mapping.m_modifierKeycodes[modifier].push_back(keycode);
                }
            }
        }
        XFreeModifiermap(modifiers);
    }
    mapping.m_evdevKeycodes = keycodesAreEvdev(x);
    // The round trips read whatever else the server sent into Xlib's queue, where the
    // socket notifier no longer sees it.
    QMetaObject::invokeMethod(&display, &X11Display::dispatchPending, Qt::QueuedConnection);
    return mapping;
}

std::optional<quint32> X11KeyMapping::keycode(quint32 macKeyCode) const
{
    if (m_evdevKeycodes) {
        return MacKeyCodes::xKeycodeForMacKey(macKeyCode);
    }
    const std::optional<quint32> keysym = MacKeyCodes::usKeysymForMacKey(macKeyCode);
    return keysym ? keycodeTyping(*keysym) : std::nullopt;
}

std::optional<quint32> X11KeyMapping::macKeyCode(quint32 keycode) const
{
    if (m_evdevKeycodes) {
        return MacKeyCodes::macKeyForXKeycode(keycode);
    }
    return MacKeyCodes::macKeyForUsKeysym(keysym(keycode));
}

quint32 X11KeyMapping::keysym(quint32 keycode) const
{
    return keysymAt(keycode, 0);
}

quint32 X11KeyMapping::keysymAt(quint32 keycode, int level) const
{
    // A keycode below the first would wrap around in the unsigned subtraction below, so it is
    // turned away here.
    if (level < 0 || level >= m_keysymsPerKeycode || keycode < quint32(m_minKeycode)) {
        return XKB_KEY_NoSymbol;
    }
    // With first keycode 8 and 7 keysyms per keycode, keycode 38 at level 1 is at (38 - 8) * 7 + 1
    // = 211.
    const std::size_t index = std::size_t(keycode - m_minKeycode) * std::size_t(m_keysymsPerKeycode) + level;
    return index < m_keysyms.size() ? m_keysyms[index] : XKB_KEY_NoSymbol;
}

// Null means that Option or Command was asked for but no modifier holds its key, so the caller can
// refuse rather than grab a combination with fewer modifiers; 0 is a valid answer for no
// modifiers. With Alt_L on Mod1 (bit 3), Shift and Option give 1 | 8 = 9.
std::optional<unsigned> X11KeyMapping::xModifiers(quint32 carbonModifiers) const
{
    unsigned state = 0;
    if (carbonModifiers & CarbonModifiers::Shift) {
        state |= ShiftMask;
    }
    if (carbonModifiers & CarbonModifiers::Control) {
        state |= ControlMask;
    }
    for (const auto& [carbon, keysym] : {std::pair {CarbonModifiers::Option, quint32(XKB_KEY_Alt_L)},
                                         std::pair {CarbonModifiers::Command, quint32(XKB_KEY_Super_L)}}) {
        if (carbonModifiers & carbon) {
            const unsigned mask = modifierMaskHolding(keysym);
            if (mask == 0) {
                return std::nullopt;
            }
            state |= mask;
        }
    }
    return state;
}

// Lock and button bits have no counterpart and are dropped. If Alt_L and Super_L sit on the same
// modifier, its bit reports both Option and Command.
quint32 X11KeyMapping::carbonModifiers(unsigned xState) const
{
    quint32 carbon = 0;
    if (xState & ShiftMask) {
        carbon |= CarbonModifiers::Shift;
    }
    if (xState & ControlMask) {
        carbon |= CarbonModifiers::Control;
    }
    if (const unsigned option = modifierMaskHolding(XKB_KEY_Alt_L); option != 0 && (xState & option)) {
        carbon |= CarbonModifiers::Option;
    }
    if (const unsigned command = modifierMaskHolding(XKB_KEY_Super_L); command != 0 && (xState & command)) {
        carbon |= CarbonModifiers::Command;
    }
    return carbon;
}

unsigned X11KeyMapping::numLockMask() const
{
    return modifierMaskHolding(XKB_KEY_Num_Lock);
}

bool X11KeyMapping::isModifierKey(quint32 keycode) const
{
    for (const std::vector<quint32>& keycodes : m_modifierKeycodes) {
        if (std::find(keycodes.cbegin(), keycodes.cend(), keycode) != keycodes.cend()) {
            return true;
        }
    }
    return false;
}

// The position in the modifier map is the bit in an event's state: Num_Lock on Mod2, index 4,
// gives 1 << 4 = 16. Every level is searched, so a keysym reached only with Shift counts too. The
// lowest modifier wins, and 0 means that none holds the keysym.
unsigned X11KeyMapping::modifierMaskHolding(quint32 keysym) const
{
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (const quint32 keycode : m_modifierKeycodes[modifier]) {
            for (int level = 0; level < m_keysymsPerKeycode; ++level) {
                if (keysymAt(keycode, level) == keysym) {
                    return 1u << modifier;
                }
            }
        }
    }
    return 0;
}

std::optional<quint32> X11KeyMapping::keycodeTyping(quint32 keysym) const
{
    // Rows in the table, with a guard against dividing by zero when no keysyms were read: 1736 / 7
    // = 248 keys, so the search runs from keycode 8 to 255.
    const quint32 keys = m_keysymsPerKeycode == 0 ? 0 : quint32(m_keysyms.size()) / m_keysymsPerKeycode;
    // A lower level wins: "less" is the first level of the key beside left shift, while
    // the comma key has it shifted.
    for (int level = 0; level < m_keysymsPerKeycode; ++level) {
        // Within one level the lowest keycode wins when several keys type the same keysym.
        for (quint32 keycode = m_minKeycode; keycode < m_minKeycode + keys; ++keycode) {
            if (keysymAt(keycode, level) == keysym) {
                return keycode;
            }
        }
    }
    return std::nullopt;
}
