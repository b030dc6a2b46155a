#pragma once

#include "history/HistoryWindow.h"
#include "platform/SharedInstance.h"

#include <memory>

// The history window as the rest of the app reaches it: one window, made on
// first use, centred then and never again, kept for the process.
class HistoryWindowController : public SharedInstance<HistoryWindowController>
{
public:
    explicit HistoryWindowController(HistoryWindow::Dependencies dependencies);
    ~HistoryWindowController();
    Q_DISABLE_COPY_MOVE(HistoryWindowController)

    // Closing it only hides it.
    HistoryWindow* window();

private:
    HistoryWindow::Dependencies m_dependencies;
    std::unique_ptr<HistoryWindow> m_window;
};
