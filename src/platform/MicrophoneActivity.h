#pragma once

#include <QFuture>

// Whether another application records from the default microphone: what
// tells a call from a window left open. Level meters, the sound server's own
// loopback and echo-cancelling streams, paused streams and this process's own
// recording do not count, nor does a default input that only echoes an
// output. Synchronous: asks the sound server afresh and waits a bounded time;
// false when it cannot be asked.
class MicrophoneActivity
{
public:
    virtual ~MicrophoneActivity() = default;

    virtual bool defaultInputInUse() = 0;
    // The same question without waiting: the answer comes when the sound
    // server gives it, false when it cannot be asked in the bounded time.
    // For the GUI thread, which never waits on another process.
    virtual QFuture<bool> askDefaultInputInUse() { return QtFuture::makeReadyFuture(defaultInputInUse()); }
};
