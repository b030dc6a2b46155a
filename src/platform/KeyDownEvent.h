#pragma once

#include <QtGlobal>

// A key press in the terms the stored shortcut is written in: the mac virtual key code
// of the key and the event's modifier-flags word. Backends fill it from their own events
// through their key tables.
struct KeyDownEvent
{
    // Bits of `modifierFlags`, one per kind of modifier, set while either key of that
    // kind is down. The word may carry further bits (per-key device bits among them).
    static constexpr quint64 CapsLockFlag = 0x10000;
    static constexpr quint64 ShiftFlag = 0x20000;
    static constexpr quint64 ControlFlag = 0x40000;
    static constexpr quint64 OptionFlag = 0x80000;
    static constexpr quint64 CommandFlag = 0x100000;
    static constexpr quint64 FunctionFlag = 0x800000;

    quint16 keyCode = 0;
    quint64 modifierFlags = 0;
};
