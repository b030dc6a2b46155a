#pragma once

#include "platform/Scheduler.h"

#include <coroutine>
#include <memory>

// `co_await asyncSleep(scheduler, 50ms)` suspends the coroutine and resumes it from
// the scheduler's event loop once the delay has passed; the thread's other work goes
// on meanwhile. A coroutine destroyed while asleep is never resumed.
class AsyncSleep
{
public:
    AsyncSleep(Scheduler& scheduler, Scheduler::Duration delay)
        : m_scheduler(scheduler)
        , m_delay(delay)
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> coroutine)
    {
        m_wakeUp = m_scheduler.singleShot(m_delay, [coroutine] { coroutine.resume(); });
    }
    void await_resume() const noexcept { }

private:
    Scheduler& m_scheduler;
    Scheduler::Duration m_delay;
    // Owned by the suspended coroutine's frame: destroying the frame cancels the wake-up.
    std::unique_ptr<ScheduledTask> m_wakeUp;
};

inline AsyncSleep asyncSleep(Scheduler& scheduler, Scheduler::Duration delay)
{
    return AsyncSleep(scheduler, delay);
}
