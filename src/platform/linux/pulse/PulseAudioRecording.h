#pragma once

#include "platform/AudioCaptureBackend.h"
#include "platform/linux/pulse/PulseQueries.h"

#include <QByteArray>
#include <QPromise>

#include <memory>
#include <pulse/pulseaudio.h>

class PulseConnection;

// One record stream at 16 kHz mono s16le. It is made on any thread; all of
// its libpulse work, its handlers and stop() run on the connection's loop
// thread, so a stream that the server ends by itself cannot race a stop.
class PulseAudioRecording final : public AudioRecording
{
public:
    // What it records from.
    enum class Target {
        NamedSource, // the source given by name
        DefaultInput, // the server's default source, unless that is a monitor
        DefaultOutput, // the monitor of the server's default sink, following it
    };

    PulseAudioRecording(std::shared_ptr<PulseConnection> connection, Target target, QByteArray sourceName,
                        AudioRecordingHandler onAudio, AudioRecordingEndHandler onEnded = {});
    ~PulseAudioRecording() override;

    QFuture<void> started() const override { return m_future; }
    void stop() override;

private:
    // All on the loop thread.
    void begin();
    void connected(pa_context* context, int error);
    void findDefaultInput(pa_context* context);
    void followDefaultOutput(pa_context* context);
    void openStream(pa_context* context, const QByteArray& device);
    void streamRefused(AudioRecordingError::Kind kind, int error);
    void streamStateChanged();
    void release();
    void releaseStream();
    void fail(AudioRecordingError::Kind kind, int error);
    void settle();
    void settle(AudioRecordingError::Kind kind, int error);

    static void onStateChanged(pa_stream* stream, void* self);
    static void onReadable(pa_stream* stream, size_t bytes, void* self);
    static void onStartTimedOut(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self);

    const std::shared_ptr<PulseConnection> m_connection;
    const Target m_target;
    const QByteArray m_sourceName;
    const AudioRecordingHandler m_onAudio;
    const AudioRecordingEndHandler m_onEnded;
    QPromise<void> m_promise;
    QFuture<void> m_future;
    // Work posted to the loop thread checks it before it touches this object.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_settled = false;
    bool m_stopped = false;
    PulseQueries::Pending m_query;
    QByteArray m_pending;
    pa_stream* m_stream = nullptr;
    // The default sink whose monitor the stream records.
    QByteArray m_followedSink;
    int m_serverListener = 0;
    pa_time_event* m_startTimer = nullptr;
};
