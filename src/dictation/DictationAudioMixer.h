#pragma once

#include "audio/RealtimeAudioMixer.h"

#include <QByteArray>
#include <qcoro/qcorotask.h>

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
};
