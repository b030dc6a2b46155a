#pragma once

#include "platform/Scheduler.h"

// Schedules on QTimer in the calling thread's event loop.
class QtScheduler final : public Scheduler
{
public:
    std::unique_ptr<ScheduledTask> singleShot(Duration delay, Callback callback) override;
    std::unique_ptr<ScheduledTask> repeating(Duration interval, Callback callback) override;
};
