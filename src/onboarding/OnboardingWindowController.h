#pragma once

#include "onboarding/OnboardingView.h"
#include "platform/SharedInstance.h"

#include <QString>

#include <memory>

class OnboardingWindow;

// The first-run onboarding window as the rest of the app reaches it: one
// window, made on first use, centred then, and kept for the process. Whoever
// shows it centres it again and brings it to the front (WindowPlacement); it
// shows the page the user left.
class OnboardingWindowController : public SharedInstance<OnboardingWindowController>
{
public:
    explicit OnboardingWindowController(OnboardingView::Dependencies dependencies);
    ~OnboardingWindowController();
    Q_DISABLE_COPY_MOVE(OnboardingWindowController)

    // The user-defaults Boolean that onboarding's finishing action sets; absent
    // reads as false, and then the first start shows this window.
    static const QString completedKey;

    // Closing it only hides it.
    OnboardingWindow* window();

private:
    OnboardingView::Dependencies m_dependencies;
    std::unique_ptr<OnboardingWindow> m_window;
};
