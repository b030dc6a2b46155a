#include "settings/SettingsWindowController.h"

#include "design/PlaceholderWindow.h"

using namespace Qt::StringLiterals;

SettingsWindowController::SettingsWindowController() = default;

SettingsWindowController::~SettingsWindowController() = default;

QWidget* SettingsWindowController::window()
{
    if (!m_window)
        m_window = std::make_unique<PlaceholderWindow>(u"Settings"_s);
    return m_window.get();
}
