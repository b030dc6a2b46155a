#pragma once

#include <QtGlobal>

#include <array>
#include <optional>
#include <vector>

class X11Display;

// The X server's keyboard as global shortcuts need it: which key a stored shortcut's key
// code names and which modifier bits stand for ⌃ ⌥ ⇧ ⌘ and Num Lock. A snapshot of the
// keymap and the modifier map at the time it was read.
class X11KeyMapping
{
public:
    // Reads the server's keymap. Without a server (a lost connection) it knows no keys
    // and no modifiers.
    static X11KeyMapping read(X11Display& display);

    // Whether the server numbers its keys as the kernel does (evdev code + 8).
    bool hasEvdevKeycodes() const { return m_evdevKeycodes; }

    // The X key code of a mac virtual key code: evdev + 8 on servers with evdev key codes,
    // otherwise the key that types the key's US keysym, lowest level first. Null when the
    // keyboard has no such key (fn, unknown codes).
    std::optional<quint32> keycode(quint32 macKeyCode) const;
    // The mac virtual key code of an X key code, the reverse of keycode(): the evdev table
    // on servers with evdev key codes, otherwise the key whose US keysym this key types at
    // its first level. Null for keys without one.
    std::optional<quint32> macKeyCode(quint32 keycode) const;
    // The keysym a key types at its first level; 0 for none.
    quint32 keysym(quint32 keycode) const;

    // The X modifier state for a Carbon mask: shift ShiftMask, control ControlMask, option
    // the bit holding Alt_L, command the bit holding Super_L. Null when option or command
    // is asked for and no modifier holds its key.
    std::optional<unsigned> xModifiers(quint32 carbonModifiers) const;
    // The Carbon mask of an X modifier state; lock bits and unnamed modifiers count for nothing.
    quint32 carbonModifiers(unsigned xState) const;
    // The modifier bit that holds Num Lock; 0 when none does.
    unsigned numLockMask() const;
    // Whether the key is bound to any modifier (shift, lock, control, Mod1 to Mod5).
    bool isModifierKey(quint32 keycode) const;

private:
    quint32 keysymAt(quint32 keycode, int level) const;
    // The lowest modifier bit one of whose keys types `keysym` at any level; 0 for none.
    unsigned modifierMaskHolding(quint32 keysym) const;
    std::optional<quint32> keycodeTyping(quint32 keysym) const;

    bool m_evdevKeycodes = false;
    int m_minKeycode = 0;
    int m_keysymsPerKeycode = 0;
    std::vector<quint32> m_keysyms; // m_keysymsPerKeycode per key, from m_minKeycode on
    std::array<std::vector<quint32>, 8> m_modifierKeycodes; // shift, lock, control, Mod1 … Mod5
};
