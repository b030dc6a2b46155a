#include "onboarding/OnboardingWindowController.h"

#include "app/PlaceholderWindow.h"

using namespace Qt::StringLiterals;

namespace {

OnboardingWindowController* sharedController = nullptr;

} // namespace

const QString OnboardingWindowController::completedKey = u"onboarding.completed.v1"_s;

OnboardingWindowController::OnboardingWindowController() = default;

OnboardingWindowController::~OnboardingWindowController()
{
    if (sharedController == this)
        sharedController = nullptr;
}

OnboardingWindowController& OnboardingWindowController::shared()
{
    Q_ASSERT_X(sharedController, "OnboardingWindowController::shared",
               "the composition root has not registered the controller");
    return *sharedController;
}

void OnboardingWindowController::setShared(OnboardingWindowController* controller)
{
    sharedController = controller;
}

QWidget* OnboardingWindowController::window()
{
    if (!m_window)
        m_window = std::make_unique<PlaceholderWindow>(u"Onboarding"_s);
    return m_window.get();
}
