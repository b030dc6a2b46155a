#pragma once

#include <QByteArray>
#include <qcoro/qcorotask.h>

// One dictation's realtime speech session as the dictation controller drives
// it. Its reports arrive through the callbacks it was made with.
class DictationSpeechClient
{
public:
    virtual ~DictationSpeechClient() = default;

    // Connects and sends the session's configuration. Throws when the
    // connection cannot be made.
    virtual QCoro::Task<> start() = 0;
    // One chunk of 16 kHz mono s16le audio. Any thread; the chunks one thread
    // hands in are sent in that order.
    virtual void sendAudio(const QByteArray& chunk) = 0;
    // Ends the audio and returns once the service's last results arrived or the
    // wait ran out. Never throws.
    virtual QCoro::Task<> finish() = 0;
    // Closes the session at once; nothing is reported afterwards. Idempotent.
    virtual void cancel() = 0;
};
