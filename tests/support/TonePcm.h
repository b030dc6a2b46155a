#pragma once

#include "meetings/capture/ScreenRecorder.h"

#include <QByteArray>
#include <QtEndian>

#include <chrono>
#include <cmath>
#include <ctime>
#include <numbers>
#include <stop_token>

// A 440 Hz tone in 20 ms chunks of 16 kHz mono PCM, handed to a recorder at the
// pace a microphone delivers it.
namespace TonePcm {

inline QByteArray chunk(qint64 firstSample)
{
    constexpr int samples = 320;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const double t = double(firstSample + i) / 16000;
        qToLittleEndian<qint16>(qint16(std::lround(8000 * std::sin(2 * std::numbers::pi * 440 * t))),
                                pcm.data() + 2 * i);
    }
    return pcm;
}

// Until `duration` has passed or a stop is requested.
inline void feed(ScreenRecorder& recorder, std::chrono::milliseconds duration, std::stop_token stop)
{
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (qint64 sample = 0; sample < duration.count() * 16 && !stop.stop_requested(); sample += 320) {
        recorder.appendAudio(chunk(sample));
        next.tv_nsec += 20'000'000;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}

} // namespace TonePcm
