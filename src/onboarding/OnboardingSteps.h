#pragma once

#include <QString>

class DictationStatus;

// The pages of onboarding and the rules that move between them.
namespace OnboardingSteps {

inline constexpr int stepCount = 5;
// The permissions and shortcut page.
inline constexpr int macStep = 1;
// The live try-out's page.
inline constexpr int tryStep = 3;

// Every page is a column of items this far apart, this far from the window's
// sides and from the rules above and below it.
inline constexpr int pageSpacing = 18;
inline constexpr int pageInset = 24;

// The header's title and subtitle of `step`; any step past the last reads as the last.
QString stepTitle(int step);
QString stepSubtitle(int step);
// "1/5" … "5/5".
QString counter(int step);

// The footer's primary button, the first that applies.
enum class Primary {
    finishSetup,
    continueWithoutRealtimeTyping,
    continueOn,
};
Primary primary(int step, bool microphoneGranted, bool accessibilityGranted);

// Whether "Continue" may be pressed: the permissions page needs the microphone,
// and the try-out page waits while a dictation runs.
bool canContinue(int step, bool microphoneGranted, const DictationStatus& status);

} // namespace OnboardingSteps
