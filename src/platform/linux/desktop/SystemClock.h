/*
 * Wall time can be set back; monotonic time never runs backwards.
 */
#pragma once

#include "platform/Clock.h"

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    std::chrono::nanoseconds monotonic() const override;
};
