#pragma once

#include "onboarding/OnboardingSteps.h"

#include <QWidget>

class Clock;
class QRandomGenerator;
class Scheduler;
class TamsoButton;
class TamsoScrambleButton;

// The bottom of the onboarding window: "Back" from the second page on, and
// one primary button at the right: "Continue", "Continue without realtime
// typing" or, on the last page, "Finish setup".
class OnboardingFooter final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int footerHeight = 72;
    static constexpr int inset = 24;
    static constexpr int spacing = 10;

    OnboardingFooter(const Clock& clock, Scheduler& scheduler, QRandomGenerator& random, QWidget* parent = nullptr);

    // `enabled` holds for "Continue" only: the other two are always enabled.
    void showState(bool showsBack, OnboardingSteps::Primary primary, bool enabled);

    TamsoScrambleButton* backButton() const { return m_back; }
    // The primary button shown now.
    TamsoButton* primaryButton() const;
    TamsoButton* continueButton() const { return m_continue; }
    TamsoScrambleButton* continueWithoutButton() const { return m_continueWithout; }
    TamsoButton* finishButton() const { return m_finish; }

signals:
    void backClicked();
    // "Continue" or "Continue without realtime typing".
    void continueClicked();
    void finishClicked();

private:
    TamsoScrambleButton* m_back;
    TamsoButton* m_continue;
    TamsoScrambleButton* m_continueWithout;
    TamsoButton* m_finish;
};
