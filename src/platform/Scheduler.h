#pragma once

#include <chrono>
#include <functional>
#include <memory>

// A pending single-shot or repeating callback. Destroying the handle cancels it,
// so an owner that goes away never gets called back.
class ScheduledTask
{
public:
    virtual ~ScheduledTask();

    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// Every delay, time-out and repeating timer goes through this port. Callbacks
// run on the thread that scheduled them, from its event loop.
class Scheduler
{
public:
    using Duration = std::chrono::milliseconds;
    using Callback = std::function<void()>;

    virtual ~Scheduler() = default;

    [[nodiscard]] virtual std::unique_ptr<ScheduledTask> singleShot(Duration delay, Callback callback) = 0;
    [[nodiscard]] virtual std::unique_ptr<ScheduledTask> repeating(Duration interval, Callback callback) = 0;
};
