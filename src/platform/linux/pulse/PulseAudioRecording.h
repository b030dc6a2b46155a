#pragma once

#include "platform/AudioCaptureBackend.h"

#include <QByteArray>
#include <QPromise>

#include <memory>
#include <pulse/pulseaudio.h>

class PulseConnection;

// One record stream at 16 kHz mono s16le. All of its state is guarded by the
// connection's lock: stop() takes it, the stream's callbacks run under it, so
// a stream that the server ends by itself cannot race a stop.
class PulseAudioRecording final : public AudioRecording
{
public:
    PulseAudioRecording(std::shared_ptr<PulseConnection> connection, AudioRecordingHandler onAudio);
    ~PulseAudioRecording() override;

    // Lock held: the recording cannot start at all.
    void fail(AudioRecordingError::Kind kind, int error);
    // Lock held, context ready: connects the stream to the device.
    void connect(pa_context* context, const QByteArray& device, const char* streamName);

    QFuture<void> started() const override { return m_future; }
    void stop() override;

private:
    static void onStateChanged(pa_stream* stream, void* self);
    static void onReadable(pa_stream* stream, size_t bytes, void* self);
    static void onStartTimedOut(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self);

    void release();
    void cancelStartTimer();
    void settle();
    void settle(AudioRecordingError::Kind kind, int error);

    std::shared_ptr<PulseConnection> m_connection;
    AudioRecordingHandler m_onAudio;
    QPromise<void> m_promise;
    QFuture<void> m_future;
    bool m_settled = false;
    QByteArray m_pending;
    pa_stream* m_stream = nullptr;
    pa_time_event* m_startTimer = nullptr;
};
