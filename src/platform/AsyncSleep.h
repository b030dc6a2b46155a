#pragma once

#include "platform/Scheduler.h"

#include <algorithm>
#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

class AsyncSleep;

// Ends the sleeps handed to it before their time, as when the work that sleeps
// is being stopped. Outlives them, or is destroyed without waking them.
class SleepWaker
{
public:
    SleepWaker() = default;
    SleepWaker(const SleepWaker&) = delete;
    SleepWaker& operator=(const SleepWaker&) = delete;

    // Every sleep waiting on it now resumes from its scheduler's event loop,
    // never from inside this call.
    void wake();

private:
    friend class AsyncSleep;
    std::vector<AsyncSleep*> m_sleeps;
};

// `co_await asyncSleep(scheduler, 50ms)` suspends the coroutine and resumes it from
// the scheduler's event loop once the delay has passed; the thread's other work goes
// on meanwhile. A coroutine destroyed while asleep is never resumed. Given a waker,
// the sleep also ends when the waker is woken.
class AsyncSleep
{
public:
    AsyncSleep(Scheduler& scheduler, Scheduler::Duration delay, SleepWaker* waker = nullptr)
        : m_scheduler(scheduler)
        , m_delay(delay)
        , m_waker(waker)
    {
    }
    // Moved only before it suspends, as co_await may do; never once it waits.
    // The waker goes along: the object left behind may be destroyed only when
    // the coroutine ends, and the waker may be gone by then.
    AsyncSleep(AsyncSleep&& other) noexcept
        : m_scheduler(other.m_scheduler)
        , m_delay(other.m_delay)
        , m_waker(std::exchange(other.m_waker, nullptr))
    {
    }
    AsyncSleep& operator=(AsyncSleep&&) = delete;
    ~AsyncSleep() { leaveWaker(); }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> coroutine)
    {
        m_coroutine = coroutine;
        m_wakeUp = m_scheduler.singleShot(m_delay, [this] { resume(); });
        if (m_waker)
            m_waker->m_sleeps.push_back(this);
    }
    void await_resume() const noexcept { }

private:
    friend class SleepWaker;

    void resume()
    {
        leaveWaker();
        m_coroutine.resume();
    }
    void wakeEarly()
    {
        m_waker = nullptr;
        m_wakeUp = m_scheduler.singleShot(Scheduler::Duration::zero(), [this] { resume(); });
    }
    void leaveWaker()
    {
        if (!m_waker)
            return;
        std::erase(m_waker->m_sleeps, this);
        m_waker = nullptr;
    }

    Scheduler& m_scheduler;
    Scheduler::Duration m_delay;
    SleepWaker* m_waker;
    std::coroutine_handle<> m_coroutine;
    // Owned by the suspended coroutine's frame: destroying the frame cancels the wake-up.
    std::unique_ptr<ScheduledTask> m_wakeUp;
};

inline void SleepWaker::wake()
{
    for (AsyncSleep* sleep : std::exchange(m_sleeps, {}))
        sleep->wakeEarly();
}

inline AsyncSleep asyncSleep(Scheduler& scheduler, Scheduler::Duration delay, SleepWaker* waker = nullptr)
{
    return AsyncSleep(scheduler, delay, waker);
}
