/*
 * Creates the settings window on the first request and returns that same one afterwards; the
 * controller owns it, so callers must not delete the pointer.
 */
#include "settings/SettingsWindowController.h"

#include "design/WindowPlacement.h"
#include "settings/SettingsWindow.h"

SettingsWindowController::SettingsWindowController(SettingsView::Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

SettingsWindowController::~SettingsWindowController() = default;

SettingsWindow* SettingsWindowController::window()
{
    if (!m_window) {
        m_window = std::make_unique<SettingsWindow>(m_dependencies);
        WindowPlacement::centre(*m_window);
    }
    return m_window.get();
}
