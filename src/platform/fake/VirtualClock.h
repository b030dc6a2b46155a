#pragma once

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QDateTime>

#include <map>
#include <memory>

// Virtual time for tests: both clocks stand still until advance() moves them,
// firing every due callback in time order (ties in scheduling order) with the
// clocks set to its due time.
class VirtualClock final : public Clock, public Scheduler
{
public:
    explicit VirtualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC));
    ~VirtualClock() override;

    QDateTime now() const override;
    std::chrono::nanoseconds monotonic() const override;

    std::unique_ptr<ScheduledTask> singleShot(Duration delay, Callback callback) override;
    std::unique_ptr<ScheduledTask> repeating(Duration interval, Callback callback) override;

    void advance(std::chrono::milliseconds by);
    // Moves the wall clock alone, as when the user changes the system time.
    void setWallTime(const QDateTime& wall);
    int pendingCount() const;

private:
    struct Entry;
    class Task;

    std::chrono::milliseconds m_elapsed {0};
    QDateTime m_wallStart;
    quint64 m_nextSequence = 0;
    std::shared_ptr<std::map<std::pair<std::chrono::milliseconds, quint64>, std::shared_ptr<Entry>>> m_queue;
};
