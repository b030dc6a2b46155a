#include "history/HistoryWindowController.h"

#include "design/PlaceholderWindow.h"

using namespace Qt::StringLiterals;

HistoryWindowController::HistoryWindowController() = default;

HistoryWindowController::~HistoryWindowController() = default;

QWidget* HistoryWindowController::window()
{
    if (!m_window)
        m_window = std::make_unique<PlaceholderWindow>(u"History"_s);
    return m_window.get();
}
