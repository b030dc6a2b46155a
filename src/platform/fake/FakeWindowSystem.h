#pragma once

#include "platform/Scheduler.h"
#include "platform/WindowSystem.h"

#include <QHash>
#include <QList>

#include <memory>

// A scripted desktop: applications the test adds, one of them in front, and
// activations that succeed at once, after a delay on the test's scheduler, or never.
class FakeWindowSystem final : public WindowSystem
{
    Q_OBJECT

public:
    explicit FakeWindowSystem(Scheduler& scheduler, qint32 ownProcessId = 1, QObject* parent = nullptr);

    void addApplication(const RunningApplication& application);
    // The process ends: it stays listed but counts as terminated.
    void terminate(qint32 processId);
    // The user brings an application forward (nothing: no window in front). Emits
    // applicationActivated unless `announce` is false, as on a desktop without notices.
    void bringToFront(std::optional<qint32> processId, bool announce = true);
    // How activate() behaves: nothing = the application never comes forward.
    void setActivationDelay(std::optional<Scheduler::Duration> delay) { m_activationDelay = delay; }

    QList<qint32> activationRequests() const { return m_activationRequests; }
    int frontmostQueries() const { return m_frontmostQueries; }

    // Where the front application's window lies, while one is in front.
    std::optional<QRect> frontWindowFrame;

    qint32 ownProcessId() const override { return m_ownProcessId; }
    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<QRect> frontmostWindowFrame() override { return m_frontmost ? frontWindowFrame : std::nullopt; }
    std::optional<RunningApplication> runningApplication(qint32 processId) override;
    bool isTerminated(qint32 processId) const override;
    void activate(const RunningApplication& application) override;

private:
    Scheduler& m_scheduler;
    qint32 m_ownProcessId;
    QHash<qint32, RunningApplication> m_applications;
    QHash<qint32, bool> m_terminated;
    std::optional<qint32> m_frontmost;
    std::optional<Scheduler::Duration> m_activationDelay = Scheduler::Duration::zero();
    QList<qint32> m_activationRequests;
    int m_frontmostQueries = 0;
    std::unique_ptr<ScheduledTask> m_pendingActivation;
};
