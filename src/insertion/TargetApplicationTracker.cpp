/*
 * Keeps one process id up to date from two sources, activation notices and a direct query at each
 * read, both filtered through consider().
 */
#include "insertion/TargetApplicationTracker.h"

TargetApplicationTracker::TargetApplicationTracker(WindowSystem& windows, QObject* parent)
    : QObject(parent)
    , m_windows(windows)
{
    consider(m_windows.frontmostApplication());
    // Queued, as the notice's own handling must finish first; the connection ends with us.
    connect(
        &m_windows, &WindowSystem::applicationActivated, this,
        [this](const RunningApplication& application) { consider(application); }, Qt::QueuedConnection);
}

void TargetApplicationTracker::consider(const std::optional<RunningApplication>& application)
{
    // The empty check comes first because the other two read the application's process id.
    if (!application || application->processId == m_windows.ownProcessId()
        || m_windows.isTerminated(application->processId)) {
        return;
    }
    m_lastExternalProcessID = application->processId;
}

std::optional<qint32> TargetApplicationTracker::currentTargetProcessID()
{
    // A queued notice may still be undelivered, so the front is asked directly.
    consider(m_windows.frontmostApplication());
    return m_lastExternalProcessID;
}
