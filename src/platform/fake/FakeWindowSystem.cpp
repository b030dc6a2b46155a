/*
 * Keeps the desktop as plain tables keyed by process id and answers queries from them. activate()
 * only logs the request and then, at once or through the scheduler, goes the same way as a test
 * calling bringToFront(), which sets the front process and emits the signal.
 */
#include "platform/fake/FakeWindowSystem.h"

FakeWindowSystem::FakeWindowSystem(Scheduler& scheduler, qint32 ownProcessId, QObject* parent)
    : WindowSystem(parent)
    , m_scheduler(scheduler)
    , m_ownProcessId(ownProcessId)
{
}

void FakeWindowSystem::addApplication(const RunningApplication& application)
{
    m_applications.insert(application.processId, application);
    // Adding a process id again replaces its entry and marks it running.
    m_terminated.insert(application.processId, false);
}

void FakeWindowSystem::terminate(qint32 processId)
{
    m_terminated.insert(processId, true);
}

void FakeWindowSystem::bringToFront(std::optional<qint32> processId, bool announce)
{
    m_frontmost = processId;
    // An unknown process still becomes the front one, but there is no application to announce, and
    // frontmostApplication() then answers nothing.
    if (announce && processId && m_applications.contains(*processId)) {
        emit applicationActivated(m_applications.value(*processId));
    }
}

std::optional<RunningApplication> FakeWindowSystem::frontmostApplication()
{
    ++m_frontmostQueries;
    if (!m_frontmost || !m_applications.contains(*m_frontmost)) {
        return std::nullopt;
    }
    return m_applications.value(*m_frontmost);
}

std::optional<RunningApplication> FakeWindowSystem::runningApplication(qint32 processId)
{
    if (!m_applications.contains(processId)) {
        return std::nullopt;
    }
    return m_applications.value(processId);
}

bool FakeWindowSystem::isTerminated(qint32 processId) const
{
    // A process that was never added counts as terminated.
    return m_terminated.value(processId, true);
}

void FakeWindowSystem::activate(const RunningApplication& application)
{
    // Logged first, so requests that never bring the application forward are recorded too.
    m_activationRequests.append(application.processId);
    if (!m_activationDelay) {
        return;
    }
    const qint32 processId = application.processId;
    if (*m_activationDelay <= Scheduler::Duration::zero()) {
        bringToFront(processId);
        return;
    }
    // The handle is kept because a ScheduledTask such as VirtualClock's cancels when destroyed.
    // With a 100 ms delay there, a second request at 50 ms replaces the first, and only its
    // process comes forward, at 150 ms.
    m_pendingActivation = m_scheduler.singleShot(*m_activationDelay, [this, processId] { bringToFront(processId); });
}
