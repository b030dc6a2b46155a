/*
 * Builds the window from a copy of the stored dependencies when window() is first called; callers
 * get a non-owning pointer, valid while the controller lives.
 */
#include "history/HistoryWindowController.h"

#include "design/WindowPlacement.h"

HistoryWindowController::HistoryWindowController(HistoryWindow::Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

HistoryWindowController::~HistoryWindowController() = default;

HistoryWindow* HistoryWindowController::window()
{
    if (!m_window) {
        m_window = std::make_unique<HistoryWindow>(m_dependencies);
        WindowPlacement::centre(*m_window);
    }
    return m_window.get();
}
