#include "settings/SettingsWindowController.h"

#include "app/PlaceholderWindow.h"

using namespace Qt::StringLiterals;

namespace {

SettingsWindowController* sharedController = nullptr;

} // namespace

SettingsWindowController::SettingsWindowController() = default;

SettingsWindowController::~SettingsWindowController()
{
    if (sharedController == this)
        sharedController = nullptr;
}

SettingsWindowController& SettingsWindowController::shared()
{
    Q_ASSERT_X(sharedController, "SettingsWindowController::shared",
               "the composition root has not registered the controller");
    return *sharedController;
}

void SettingsWindowController::setShared(SettingsWindowController* controller)
{
    sharedController = controller;
}

QWidget* SettingsWindowController::window()
{
    if (!m_window)
        m_window = std::make_unique<PlaceholderWindow>(u"Settings"_s);
    return m_window.get();
}
