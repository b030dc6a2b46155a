/*
 * Holds the panel's fixed wording as views of string literals, which allocate nothing until a
 * caller makes a QString of one.
 */
#pragma once

#include <QStringView>

// The recording panel's own texts.
namespace OverlayTexts {

inline constexpr QStringView ready = u"Ready";
inline constexpr QStringView connecting = u"Connecting";
inline constexpr QStringView listening = u"Listening";
inline constexpr QStringView finishing = u"Finishing";
inline constexpr QStringView subtitle = u"Find and save your next customer.";
inline constexpr QStringView transcriptPlaceholder = u"Speak naturally…";
inline constexpr QStringView copyHelp = u"Copy the full current transcript";
// Serves both as the first menu item and as the label when no microphone is saved.
inline constexpr QStringView systemDefault = u"System default";
inline constexpr QStringView selectedMicrophone = u"Selected microphone";
inline constexpr QStringView tryAgain = u"Try again";

} // namespace OverlayTexts
