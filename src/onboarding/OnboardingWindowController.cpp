#include "onboarding/OnboardingWindowController.h"

#include "design/PlaceholderWindow.h"

using namespace Qt::StringLiterals;

const QString OnboardingWindowController::completedKey = u"onboarding.completed.v1"_s;

OnboardingWindowController::OnboardingWindowController() = default;

OnboardingWindowController::~OnboardingWindowController() = default;

QWidget* OnboardingWindowController::window()
{
    if (!m_window)
        m_window = std::make_unique<PlaceholderWindow>(u"Onboarding"_s);
    return m_window.get();
}
