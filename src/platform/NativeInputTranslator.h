#pragma once

#include <Qt>

#include <optional>

// Reads the toolkit's native key and mouse data in the terms stored shortcuts are written
// in: mac virtual key codes, the event's modifier-flags word (KeyDownEvent's bits) and mac
// button numbers (0 left, 1 right, 2 middle, 3 and up further buttons). Backends translate
// through the tables their hot keys use, so a recorded shortcut is the one they grab.
//
// It also notes, while asked to, the keys pressed that never reach this application: a
// global shortcut (ours or the desktop's) takes them before any window sees them.
class NativeInputTranslator
{
public:
    virtual ~NativeInputTranslator() = default;

    // The mac key code of the key a key event names by this native scan code; null for a
    // key that has none.
    virtual std::optional<quint16> macKeyCode(quint32 nativeScanCode) const = 0;
    // The kind bits (shift, control, option, command, Caps Lock) of a key event's native
    // modifier state; no per-key device bits.
    virtual quint64 modifierFlags(quint32 nativeModifiers) const = 0;
    // The mac button number of one toolkit mouse button; null for none or one beyond
    // what the window system numbers.
    virtual std::optional<int> buttonNumber(Qt::MouseButton button) const = 0;

    // Notes every key pressed on the desktop's keyboards from now until stopWatchingKeys(),
    // also those that go to another application or a global shortcut. Calls pair up: the
    // watch ends with the last stop.
    virtual void startWatchingKeys() = 0;
    virtual void stopWatchingKeys() = 0;
    // Whether, while watching, a key other than the one with this native scan code went
    // down from `from` to `to` (timestamps of key events that have reached the toolkit).
    // False when the keys cannot be watched.
    virtual bool otherKeyPressed(quint32 nativeScanCode, quint64 from, quint64 to) = 0;
};
