#pragma once

#include "core/LinuxDesktopTexts.h"

#include <QStringView>

// The onboarding window's texts, as the user sees them.
namespace OnboardingTexts {

inline constexpr QStringView windowTitle = u"Welcome to Tamso Rorev";

// Each page's title and subtitle in the header, by step.
inline constexpr QStringView welcomeTitle = u"The world's most accurate";
inline constexpr QStringView welcomeSubtitle =
    u"Realtime transcription with sub-200 ms streaming, built for Nordic work.";
inline constexpr QStringView macTitle = LinuxDesktopTexts::setUpTitle.onLinux;
inline constexpr QStringView macSubtitle = u"Two permissions and one shortcut.";
inline constexpr QStringView accountTitle = u"Keep Tamso Rorev free";
inline constexpr QStringView accountSubtitle =
    u"Your Tamso account connects the app to you and protects the speech service from abuse.";
inline constexpr QStringView tryTitle = u"Try it in your language";
inline constexpr QStringView trySubtitle = u"Pick your language, then say the sentence.";
inline constexpr QStringView meetingsTitle = u"It sits in your meetings";
inline constexpr QStringView meetingsSubtitle =
    u"Tamso offers to listen when a call starts, and writes the notes afterwards.";

// The footer.
inline constexpr QStringView back = u"Back";
inline constexpr QStringView continueOn = u"Continue";
inline constexpr QStringView continueWithoutRealtimeTyping = u"Continue without realtime typing";
inline constexpr QStringView finishSetup = u"Finish setup";

// The permissions page.
inline constexpr QStringView microphone = u"Microphone";
inline constexpr QStringView microphoneDetail = u"Used only while Rorev or a meeting recording is running.";
inline constexpr QStringView accessibility = u"Accessibility";
inline constexpr QStringView accessibilityDetail =
    u"Lets Tamso type into the app beneath your cursor - the whole point of realtime.";
inline constexpr QStringView allow = u"Allow";
inline constexpr QStringView allowed = u"Allowed";
inline constexpr QStringView withoutAccessibility =
    u"Without Accessibility, Tamso cannot type for you. It will only copy the text to the clipboard after you stop.";
inline constexpr QStringView shortcut = u"Shortcut";
inline constexpr QStringView shortcutHelp = LinuxDesktopTexts::shortcutHelp.onLinux;
inline constexpr QStringView openAccessibilitySettings = u"Open Accessibility settings";
inline constexpr QStringView checkAgain = u"Check again";
inline constexpr QStringView restart = u"Restart Tamso";

} // namespace OnboardingTexts
