#pragma once

#include "platform/SharedInstance.h"

#include <QString>
#include <QWidget>

#include <memory>

// The first-run onboarding window as the rest of the app reaches it. That window is not built yet: a
// placeholder titled "Onboarding" stands in for it.
class OnboardingWindowController : public SharedInstance<OnboardingWindowController>
{
public:
    OnboardingWindowController();
    ~OnboardingWindowController();
    Q_DISABLE_COPY_MOVE(OnboardingWindowController)

    // The user-defaults Boolean that onboarding's finishing action sets; absent
    // reads as false, and then the first start shows this window.
    static const QString completedKey;

    // Made on first use and kept for the process: closing it only hides it.
    QWidget* window();

private:
    std::unique_ptr<QWidget> m_window;
};
