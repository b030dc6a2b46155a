#pragma once

#include "platform/SharedInstance.h"

#include <QWidget>

#include <memory>

// The history window as the rest of the app reaches it. That window is not built yet: a
// placeholder titled "History" stands in for it.
class HistoryWindowController : public SharedInstance<HistoryWindowController>
{
public:
    HistoryWindowController();
    ~HistoryWindowController();
    Q_DISABLE_COPY_MOVE(HistoryWindowController)

    // Made on first use and kept for the process: closing it only hides it.
    QWidget* window();

private:
    std::unique_ptr<QWidget> m_window;
};
