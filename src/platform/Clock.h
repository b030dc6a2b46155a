#pragma once

#include <QDateTime>

#include <chrono>

// Wall time for what is stored or shown, monotonic time for measuring
// intervals. Injected everywhere so tests can run on virtual time.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    virtual std::chrono::nanoseconds monotonic() const = 0;
};
