#include "platform/linux/pulse/PulseAudioRecording.h"

#include "platform/linux/pulse/PulseConnection.h"

#include <cstring>
#include <utility>

namespace {

constexpr pa_sample_spec captureSpec {PA_SAMPLE_S16LE, 16000, 1};
// 683 samples, what a 2048-frame buffer at 48 kHz becomes at 16 kHz: the voice
// level's decay on the recording panel assumes a level at about that pace.
constexpr uint32_t fragmentBytes = 1366;

AudioRecordingError::Kind failureKind(int error)
{
    switch (error) {
    case PA_ERR_NOTSUPPORTED:
        return AudioRecordingError::FormatRejected;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
        return AudioRecordingError::ServerUnavailable;
    default:
        return AudioRecordingError::StreamFailed;
    }
}

} // namespace

PulseAudioRecording::PulseAudioRecording(std::shared_ptr<PulseConnection> connection, AudioRecordingHandler onAudio)
    : m_connection(std::move(connection))
    , m_onAudio(std::move(onAudio))
{
    m_promise.start();
    m_future = m_promise.future();
}

PulseAudioRecording::~PulseAudioRecording()
{
    stop();
}

void PulseAudioRecording::fail(AudioRecordingError::Kind kind, int error)
{
    release();
    settle(kind, error);
}

void PulseAudioRecording::connect(pa_context* context, const QByteArray& device, const char* streamName)
{
    m_stream = pa_stream_new(context, streamName, &captureSpec, nullptr);
    if (!m_stream) {
        fail(AudioRecordingError::FormatRejected, PulseConnection::lastError(context));
        return;
    }
    pa_stream_set_state_callback(m_stream, &onStateChanged, this);
    pa_stream_set_read_callback(m_stream, &onReadable, this);
    pa_buffer_attr attributes;
    std::memset(&attributes, 0xff, sizeof attributes);
    attributes.fragsize = fragmentBytes;
    // Never moved: a stream the server rescues from a vanished device could
    // land on another one, even on a monitor of the speakers.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(m_stream, device.constData(), &attributes, flags) < 0) {
        const int error = PulseConnection::lastError(context);
        fail(failureKind(error), error);
        return;
    }
    const auto timeout = std::chrono::microseconds(m_connection->timeout()).count();
    m_startTimer = pa_context_rttime_new(context, pa_rtclock_now() + pa_usec_t(timeout), &onStartTimedOut, this);
}

void PulseAudioRecording::stop()
{
    if (m_connection->isLoopThread()) {
        // Called from one of our own callbacks: the lock is already held.
        release();
        settle();
        return;
    }
    PulseConnection::Lock lock(*m_connection);
    release();
    settle();
}

void PulseAudioRecording::onStateChanged(pa_stream* stream, void* self)
{
    auto* recording = static_cast<PulseAudioRecording*>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        recording->cancelStartTimer();
        recording->settle();
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED: {
        const int error = PulseConnection::lastError(pa_stream_get_context(stream));
        // After the start the end is not reported: audio just stops coming.
        recording->release();
        recording->settle(failureKind(error), error);
        break;
    }
    default:
        break;
    }
}

void PulseAudioRecording::onReadable(pa_stream* stream, size_t, void* self)
{
    auto* recording = static_cast<PulseAudioRecording*>(self);
    QByteArray& pending = recording->m_pending;
    if (pending.isEmpty()) {
        pending.reserve(2 * qsizetype(fragmentBytes)); // one allocation per buffer
    }
    for (;;) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) {
            break;
        }
        // Null data with a length is a hole in the stream: nothing to hand on,
        // but it must still be dropped to get past it.
        if (data) {
            pending.append(static_cast<const char*>(data), qsizetype(bytes));
        }
        pa_stream_drop(stream);
    }
    // The server sends a fragment in pieces where its blocks end (1364 bytes,
    // then 2): joined up again, every buffer carries a fragment's worth or
    // more, and no level is taken over a sample or two.
    if (pending.size() >= qsizetype(fragmentBytes) && recording->m_onAudio) {
        recording->m_onAudio(std::exchange(pending, QByteArray()));
    }
}

void PulseAudioRecording::onStartTimedOut(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
{
    auto* recording = static_cast<PulseAudioRecording*>(self);
    if (!recording->m_settled) {
        recording->fail(AudioRecordingError::StreamFailed, PA_ERR_TIMEOUT);
    }
}

void PulseAudioRecording::release()
{
    cancelStartTimer();
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))) {
            pa_stream_disconnect(m_stream);
        }
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
}

void PulseAudioRecording::cancelStartTimer()
{
    if (m_startTimer) {
        // Also right for a timer that already fired: the loop frees it later.
        m_connection->api()->time_free(m_startTimer);
        m_startTimer = nullptr;
    }
}

void PulseAudioRecording::settle()
{
    if (m_settled) {
        return;
    }
    m_settled = true;
    m_promise.finish();
}

void PulseAudioRecording::settle(AudioRecordingError::Kind kind, int error)
{
    if (m_settled) {
        return;
    }
    m_settled = true;
    m_promise.setException(std::make_exception_ptr(AudioRecordingError(kind, QString::fromUtf8(pa_strerror(error)))));
    m_promise.finish();
}
