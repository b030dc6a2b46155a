/*
 * Keeps onboarding's dependencies until window() is first called, then builds the one window from
 * a copy of them and hands out that same window on later calls.
 */
#include "onboarding/OnboardingWindowController.h"

#include "design/WindowPlacement.h"
#include "onboarding/OnboardingWindow.h"

using namespace Qt::StringLiterals;

const QString OnboardingWindowController::completedKey = u"onboarding.completed.v1"_s;

OnboardingWindowController::OnboardingWindowController(OnboardingView::Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

OnboardingWindowController::~OnboardingWindowController() = default;

OnboardingWindow* OnboardingWindowController::window()
{
    if (!m_window) {
        m_window = std::make_unique<OnboardingWindow>(m_dependencies);
        // Only a newly made window is centred here; later calls leave its position alone.
        WindowPlacement::centre(*m_window);
    }
    return m_window.get();
}
