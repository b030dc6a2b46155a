#pragma once

#include <QtGlobal>

// The modifier mask of a stored key combination. Stored shortcuts keep these bits (the
// ones the Carbon hot-key API used), so they are data here; backends translate them to
// their own modifiers.
namespace CarbonModifiers {

inline constexpr quint32 Command = 0x100;
inline constexpr quint32 Shift = 0x200;
inline constexpr quint32 Option = 0x800;
inline constexpr quint32 Control = 0x1000;

} // namespace CarbonModifiers
