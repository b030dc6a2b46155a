#pragma once

#include "audio/RealtimeAudioMixer.h"

#include <QByteArray>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// One dictation's mixer of microphone and system audio as the dictation
// controller drives it; the mixed chunks go to the output it was made with.
class DictationAudioMixer
{
public:
    virtual ~DictationAudioMixer() = default;

    // One capture delivery. Any thread; each source calls from its one capture
    // thread, which keeps its deliveries in order.
    virtual void append(QByteArray pcm, RealtimeAudioMixer::Source source) = 0;
    // Returns once everything appended so far went to the output. Never throws.
    virtual QCoro::Task<> finish() = 0;
    // When the first sample of the mixed stream was recorded, on the monotonic
    // clock; chunk i began i × 20 ms later. Unknown before the first delivery
    // and for a mixer that keeps no clock. Any thread.
    virtual std::optional<std::chrono::nanoseconds> streamOrigin() const = 0;
};
