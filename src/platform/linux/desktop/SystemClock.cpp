/*
 * Reads wall time in UTC and steady time from its own epoch.
 */
#include "platform/linux/desktop/SystemClock.h"

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::chrono::nanoseconds SystemClock::monotonic() const
{
    return std::chrono::steady_clock::now().time_since_epoch();
}
