#pragma once

#include <QWidget>

#include <memory>

// The history window as the rest of the app reaches it. That window is not built yet: a
// placeholder titled "History" stands in for it.
class HistoryWindowController
{
public:
    HistoryWindowController();
    ~HistoryWindowController();
    Q_DISABLE_COPY_MOVE(HistoryWindowController)

    // The instance the composition root registered.
    static HistoryWindowController& shared();
    static void setShared(HistoryWindowController* controller);

    // Made on first use and kept for the process: closing it only hides it.
    QWidget* window();

private:
    std::unique_ptr<QWidget> m_window;
};
