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

const char* streamName(PulseAudioRecording::Target target)
{
    return target == PulseAudioRecording::Target::DefaultOutput ? "System audio" : "Microphone";
}

} // namespace

PulseAudioRecording::PulseAudioRecording(std::shared_ptr<PulseConnection> connection, Target target,
                                         QByteArray sourceName, AudioRecordingHandler onAudio,
                                         AudioRecordingEndHandler onEnded)
    : m_connection(std::move(connection))
    , m_target(target)
    , m_sourceName(std::move(sourceName))
    , m_onAudio(std::move(onAudio))
    , m_onEnded(std::move(onEnded))
{
    m_promise.start();
    m_future = m_promise.future();
    m_connection->post([this, alive = std::weak_ptr(m_alive)] {
        if (!alive.expired()) {
            begin();
        }
    });
}

PulseAudioRecording::~PulseAudioRecording()
{
    stop();
}

void PulseAudioRecording::stop()
{
    m_connection->run([this] {
        m_stopped = true;
        m_alive.reset();
        release();
        settle();
    });
}

void PulseAudioRecording::begin()
{
    if (m_stopped) {
        return;
    }
    m_connection->whenConnected([this, alive = std::weak_ptr(m_alive)](pa_context* context, int error) {
        if (!alive.expired()) {
            connected(context, error);
        }
    });
}

void PulseAudioRecording::connected(pa_context* context, int error)
{
    if (!context) {
        fail(AudioRecordingError::ServerUnavailable, error);
        return;
    }
    // From here on the server answers, or the start gives up in time.
    m_startTimer = m_connection->startTimer(&onStartTimedOut, this);
    switch (m_target) {
    case Target::NamedSource:
        openStream(context, m_sourceName);
        break;
    case Target::DefaultInput:
        findDefaultInput(context);
        break;
    case Target::DefaultOutput:
        m_serverListener =
            m_connection->addServerListener([this](pa_context* changed) { followDefaultOutput(changed); });
        followDefaultOutput(context);
        break;
    }
}

void PulseAudioRecording::findDefaultInput(pa_context* context)
{
    // Asked by name rather than left to the server: with no microphone
    // attached its default source is a monitor, and the "microphone" would
    // record the speakers.
    m_query = PulseQueries::serverDefaults(context, [this, context](auto defaults) {
        if (!defaults) {
            fail(AudioRecordingError::ServerUnavailable, PulseConnection::lastError(context));
            return;
        }
        m_query = PulseQueries::source(context, defaults->sourceName, [this, context](auto source) {
            if (!source || source->isMonitor) {
                fail(AudioRecordingError::NoSuchDevice, PA_ERR_NOENTITY);
                return;
            }
            openStream(context, source->name.toUtf8());
        });
        if (!m_query) {
            fail(AudioRecordingError::NoSuchDevice, PA_ERR_NOENTITY);
        }
    });
    if (!m_query) {
        fail(AudioRecordingError::ServerUnavailable, PulseConnection::lastError(context));
    }
}

void PulseAudioRecording::followDefaultOutput(pa_context* context)
{
    // Only a start fails; once recording, a question the server does not
    // answer leaves the stream where it is, and the next change asks again.
    const auto failStart = [this](AudioRecordingError::Kind kind, int error) {
        if (!m_settled) {
            fail(kind, error);
        }
    };
    m_query = PulseQueries::serverDefaults(context, [this, context, failStart](auto defaults) {
        if (!defaults) {
            failStart(AudioRecordingError::ServerUnavailable, PulseConnection::lastError(context));
            return;
        }
        if (m_stream && defaults->sinkName == m_followedSink) {
            return;
        }
        const QByteArray sink = defaults->sinkName;
        m_query = PulseQueries::sinkMonitor(context, sink, [this, context, sink, failStart](auto monitor) {
            if (!monitor || monitor->isEmpty()) {
                failStart(AudioRecordingError::NoSuchDevice, PA_ERR_NOENTITY);
                return;
            }
            m_followedSink = sink;
            openStream(context, *monitor);
        });
        if (!m_query) {
            failStart(AudioRecordingError::NoSuchDevice, PA_ERR_NOENTITY);
        }
    });
    if (!m_query) {
        failStart(AudioRecordingError::ServerUnavailable, PulseConnection::lastError(context));
    }
}

void PulseAudioRecording::openStream(pa_context* context, const QByteArray& device)
{
    releaseStream();
    m_stream = pa_stream_new(context, streamName(m_target), &captureSpec, nullptr);
    if (!m_stream) {
        streamRefused(AudioRecordingError::FormatRejected, PulseConnection::lastError(context));
        return;
    }
    pa_stream_set_state_callback(m_stream, &onStateChanged, this);
    pa_stream_set_read_callback(m_stream, &onReadable, this);
    pa_buffer_attr attributes;
    std::memset(&attributes, 0xff, sizeof attributes);
    attributes.fragsize = fragmentBytes;
    // Never moved by the server: a stream it rescues from a vanished device
    // could land on another one, even on a monitor of the speakers. The
    // output recording moves itself.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(m_stream, device.constData(), &attributes, flags) < 0) {
        const int error = PulseConnection::lastError(context);
        streamRefused(failureKind(error), error);
    }
}

void PulseAudioRecording::streamRefused(AudioRecordingError::Kind kind, int error)
{
    // Only a start fails: the output recording, once moving, waits for the
    // server's next default output.
    if (m_settled) {
        releaseStream();
    } else {
        fail(kind, error);
    }
}

void PulseAudioRecording::onStateChanged(pa_stream*, void* self)
{
    static_cast<PulseAudioRecording*>(self)->streamStateChanged();
}

void PulseAudioRecording::streamStateChanged()
{
    switch (pa_stream_get_state(m_stream)) {
    case PA_STREAM_READY:
        m_connection->cancelTimer(m_startTimer);
        settle();
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED: {
        const int error = PulseConnection::lastError(pa_stream_get_context(m_stream));
        if (!m_settled) {
            fail(failureKind(error), error);
            break;
        }
        releaseStream();
        // The output recording waits for the server's next default output;
        // a source that went away is gone.
        if (m_target != Target::DefaultOutput) {
            release();
            if (m_onEnded) {
                m_onEnded();
            }
        }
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
    // May run inside the answer of this very query: nothing of it is used after.
    m_query.reset();
    if (m_serverListener) {
        m_connection->removeServerListener(std::exchange(m_serverListener, 0));
    }
    m_connection->cancelTimer(m_startTimer);
    releaseStream();
}

void PulseAudioRecording::releaseStream()
{
    if (!m_stream) {
        return;
    }
    pa_stream* stream = std::exchange(m_stream, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        pa_stream_disconnect(stream);
    }
    pa_stream_unref(stream);
    m_pending.clear();
}

void PulseAudioRecording::fail(AudioRecordingError::Kind kind, int error)
{
    release();
    settle(kind, error);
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
