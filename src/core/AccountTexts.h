#pragma once

#include <QStringView>

// The account link's own texts, exactly as the user sees them.
namespace AccountTexts {

inline constexpr QStringView opening = u"Opening Tamso\u2026";
inline constexpr QStringView couldNotOpen = u"Could not open Tamso sign-in.";
inline constexpr QStringView cancelled = u"Connection cancelled.";
inline constexpr QStringView notCompleted = u"Tamso account connection did not complete.";

} // namespace AccountTexts
