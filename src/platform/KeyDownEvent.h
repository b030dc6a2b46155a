#pragma once

#include "platform/CarbonModifiers.h"

#include <QtGlobal>

#include <array>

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

    // The kinds of modifier a key combination keeps: each flag and the Carbon mask bit it
    // stands for in the stored shortcut.
    struct CombinationModifier
    {
        quint64 flag;
        quint32 carbonMask;
    };
    static constexpr std::array<CombinationModifier, 4> combinationModifiers {{
        {ControlFlag, CarbonModifiers::Control},
        {OptionFlag, CarbonModifiers::Option},
        {ShiftFlag, CarbonModifiers::Shift},
        {CommandFlag, CarbonModifiers::Command},
    }};

    quint16 keyCode = 0;
    quint64 modifierFlags = 0;
};
