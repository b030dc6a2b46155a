/*
 * Answers from the step number and the state passed in: a page's texts, its counter, its primary
 * button and whether that may be pressed. Nothing is stored here, so callers ask again whenever a
 * permission or the dictation changes.
 */
#include "onboarding/OnboardingSteps.h"

#include "core/DictationStatus.h"
#include "onboarding/OnboardingTexts.h"

namespace OnboardingSteps {

QString stepTitle(int step)
{
    // Step 4 has no case of its own and takes the default.
    switch (step) {
    case 0:
        return OnboardingTexts::welcomeTitle.toString();
    case macStep:
        return OnboardingTexts::macTitle.toString();
    case 2:
        return OnboardingTexts::accountTitle.toString();
    case tryStep:
        return OnboardingTexts::tryTitle.toString();
    default:
        return OnboardingTexts::meetingsTitle.toString();
    }
}

QString stepSubtitle(int step)
{
    switch (step) {
    case 0:
        return OnboardingTexts::welcomeSubtitle.toString();
    case macStep:
        return OnboardingTexts::macSubtitle.toString();
    case 2:
        return OnboardingTexts::accountSubtitle.toString();
    case tryStep:
        return OnboardingTexts::trySubtitle.toString();
    default:
        return OnboardingTexts::meetingsSubtitle.toString();
    }
}

QString counter(int step)
{
    // Steps count from 0 but the reader sees them from 1: step 1 gives "2/5".
    return QString::number(step + 1) + u'/' + QString::number(stepCount);
}

Primary primary(int step, bool microphoneGranted, bool accessibilityGranted)
{
    if (step == stepCount - 1)
        return Primary::finishSetup;
    // Without the microphone this falls through to the plain button, which canContinue() then
    // keeps disabled.
    if (step == macStep && microphoneGranted && !accessibilityGranted)
        return Primary::continueWithoutRealtimeTyping;
    return Primary::continueOn;
}

bool canContinue(int step, bool microphoneGranted, const DictationStatus& status)
{
    if (step == macStep)
        return microphoneGranted;
    if (step == tryStep)
        return !status.isActive();
    return true;
}

} // namespace OnboardingSteps
