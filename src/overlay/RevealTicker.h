#pragma once

#include "platform/Scheduler.h"

#include <QDateTime>

#include <functional>
#include <memory>

class Clock;

// The frames of a floating card's reveal or hide: `frame` runs at once and
// then every 16 ms until the reveal that began at `revealStart` has run its
// course. Between reveals nothing ticks.
class RevealTicker
{
public:
    static constexpr Scheduler::Duration interval {16};

    RevealTicker(const Clock& clock, Scheduler& scheduler, std::function<void()> frame);
    ~RevealTicker();

    void follow(const QDateTime& revealStart);
    bool isTicking() const;

private:
    const Clock& m_clock;
    Scheduler& m_scheduler;
    std::function<void()> m_frame;
    std::unique_ptr<ScheduledTask> m_ticks;
};
