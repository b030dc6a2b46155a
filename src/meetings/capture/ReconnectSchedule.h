#pragma once

#include <algorithm>
#include <chrono>

// When a lost speech session of a meeting is tried again: six quick attempts
// in a row, after 1, 2, 4, 8, 8 and 8 s, then one every 30 s for as long as
// the recording runs. A session opened again starts the count afresh.
namespace ReconnectSchedule {

inline constexpr int quickAttempts = 6;
inline constexpr std::chrono::seconds slowInterval {30};

// Attempts are counted from 1 since the loss.
constexpr bool isQuick(int attempt)
{
    return attempt <= quickAttempts;
}

constexpr std::chrono::seconds delayBefore(int attempt)
{
    return isQuick(attempt) ? std::chrono::seconds(std::min(1 << std::min(attempt - 1, 3), 8)) : slowInterval;
}

} // namespace ReconnectSchedule
