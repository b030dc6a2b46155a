#pragma once

#include <QStringView>

// The settings window's texts, exactly as the user sees them.
namespace SettingsTexts {

inline constexpr QStringView windowTitle = u"Tamso Rorev";
inline constexpr QStringView title = u"Settings";

inline constexpr QStringView dictationTab = u"Rorev";
inline constexpr QStringView meetingsTab = u"Meetings";
inline constexpr QStringView captureTab = u"Capture";
inline constexpr QStringView accountTab = u"Account";

inline constexpr QStringView ready = u"Ready";
inline constexpr QStringView signInRequired = u"Sign in required";
inline constexpr QStringView freeDictation = u"1 free dictation";

// %1: the version found; the whole line is shown in capitals.
inline constexpr QStringView updateAvailable = u"Update %1 available";

// The Rorev page.
inline constexpr QStringView shortcutSection = u"Shortcut";
inline constexpr QStringView shortcutLabel = u"Start or stop dictation";
inline constexpr QStringView shortcutHelp = u"Click it, then press the new combination. Escape cancels.";
inline constexpr QStringView autoInsertTitle = u"Type into the active app in real time";
inline constexpr QStringView autoInsertDetail = u"Words land in the focused field while you speak.";
inline constexpr QStringView accessibilityEnabled = u"Accessibility access enabled";
inline constexpr QStringView enableAccessibility = u"Enable Accessibility";
inline constexpr QStringView accessibilityHelp = u"Required only when Tamso types into another app.";

inline constexpr QStringView recordingSection = u"While recording";
inline constexpr QStringView caretGlowTitle = u"Mark the cursor while dictating";
inline constexpr QStringView caretGlowDetail =
    u"Tints the insertion point in the app you are writing into, so you can always see where the words are "
    u"landing. Some apps do not expose their cursor position; there the mark simply does not appear.";
inline constexpr QStringView musicLabel = u"Music while dictating";
inline constexpr QStringView musicPause = u"Pause";
inline constexpr QStringView musicLower = u"Turn down";
inline constexpr QStringView musicKeep = u"Keep playing";
inline constexpr QStringView musicPauseDescription =
    u"Music and Spotify pause when dictation starts and play again when it ends.";
inline constexpr QStringView musicLowerDescription = u"The player drops to a quarter of its volume while you speak "
                                                     u"and comes back up afterwards. Focus music stays on.";
inline constexpr QStringView musicKeepDescription = u"Your music is never touched.";
inline constexpr QStringView compactTitle = u"Compact recording panel";
inline constexpr QStringView compactDetail = u"Hides the live transcript strip. The panel keeps the status line and "
                                             u"the voice grid, and takes far less of the screen.";
inline constexpr QStringView panelPositionLabel = u"Panel position";
inline constexpr QStringView panelPositionHelp =
    u"Drag the panel while recording to move it - it settles onto the nearest of these six points.";

inline constexpr QStringView languageSection = u"Language";
inline constexpr QStringView languageLockTitle = u"Language lock";
inline constexpr QStringView languageLockOff = u"The selected language is a hint; speech may still switch languages.";
inline constexpr QStringView languageLockOn = u"Strongly restricts recognition to this language.";

inline constexpr QStringView microphoneSection = u"Microphone";
inline constexpr QStringView microphoneHelp = u"Speech access is managed securely by Tamso.";
inline constexpr QStringView refresh = u"Refresh";

} // namespace SettingsTexts
