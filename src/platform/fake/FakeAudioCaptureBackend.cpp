/*
 * Simulates recordings whose start, audio and end a test drives by hand. record() creates a
 * Channel shared by the backend and the returned Recording, and settles it at once unless its
 * outcome is pending, in which case finishStarts() or a stop does. Only a channel that settled
 * without error or stop is running, and deliver() and end() act on running channels alone. Audio
 * and end handlers are called directly, on the caller's thread.
 */
#include "platform/fake/FakeAudioCaptureBackend.h"

#include <QPromise>

// What the backend keeps of one recording; outlives it, so a stopped recording
// simply stops counting as running.
struct FakeAudioCaptureBackend::Channel
{
    QString sourceName;
    AudioRecordingHandler onAudio;
    AudioRecordingEndHandler onEnded;
    std::optional<AudioRecordingError> error;
    QPromise<void> promise;
    bool settled = false;
    bool running = false;
    bool stopped = false;

    // Resolves the start once; later calls change nothing, so stopping a started recording can't
    // finish its promise twice. A stop before the start settled suppresses the scripted error: the
    // future finishes normally, yet the recording never runs.
    void settle()
    {
        if (settled) {
            return;
        }
        settled = true;
        if (error && !stopped) {
            promise.setException(std::make_exception_ptr(*error));
        }
        // Set before finish(), so code that reacts to the finished future already sees the right
        // state.
        running = !error && !stopped;
        promise.finish();
    }
};

class FakeAudioCaptureBackend::Recording final : public AudioRecording
{
public:
    explicit Recording(std::shared_ptr<Channel> channel)
        : m_channel(std::move(channel))
        , m_future(m_channel->promise.future())
    {
    }
    ~Recording() override { stop(); }

    QFuture<void> started() const override { return m_future; }
    void stop() override
    {
        // Must precede settle(), which reads it; otherwise a pending start would come up running
        // after its stop.
        m_channel->stopped = true;
        m_channel->running = false;
        m_channel->settle();
    }

private:
    // Declared before m_future, whose initializer reads the promise through this member, the
    // constructor's parameter being moved from by then.
    std::shared_ptr<Channel> m_channel;
    QFuture<void> m_future;
};

std::unique_ptr<AudioRecording> FakeAudioCaptureBackend::recordSource(const QString& sourceName,
                                                                      AudioRecordingHandler onAudio,
                                                                      AudioRecordingEndHandler onEnded)
{
    return record(sourceName, std::move(onAudio), std::move(onEnded));
}

std::unique_ptr<AudioRecording> FakeAudioCaptureBackend::recordOutput(AudioRecordingHandler onAudio)
{
    return record(output, std::move(onAudio), {});
}

std::unique_ptr<AudioRecording> FakeAudioCaptureBackend::record(const QString& sourceName,
                                                                AudioRecordingHandler onAudio,
                                                                AudioRecordingEndHandler onEnded)
{
    requested.append(sourceName);
    // An unscripted source gets a default Outcome and starts at once. The error is copied into the
    // channel, so later edits to `outcomes` don't reach a pending start.
    const Outcome outcome = outcomes.value(sourceName);
    auto channel = std::make_shared<Channel>();
    channel->sourceName = sourceName;
    channel->onAudio = std::move(onAudio);
    channel->onEnded = std::move(onEnded);
    channel->error = outcome.error;
    channel->promise.start();
    if (!outcome.pending) {
        channel->settle();
    }
    m_channels.append(channel);
    return std::make_unique<Recording>(channel);
}

void FakeAudioCaptureBackend::finishStarts(const QString& sourceName)
{
    for (const auto& channel : m_channels) {
        if (channel->sourceName == sourceName) {
            channel->settle();
        }
    }
}

bool FakeAudioCaptureBackend::deliver(const QString& sourceName, const QByteArray& pcm)
{
    bool delivered = false;
    for (const auto& channel : m_channels) {
        if (channel->sourceName == sourceName && channel->running && channel->onAudio) {
            channel->onAudio(pcm);
            delivered = true;
        }
    }
    return delivered;
}

void FakeAudioCaptureBackend::end(const QString& sourceName)
{
    for (const auto& channel : m_channels) {
        if (channel->sourceName == sourceName && channel->running) {
            // Cleared before the handler runs, so a handler that asks running() no longer counts
            // this recording.
            channel->running = false;
            if (channel->onEnded) {
                channel->onEnded();
            }
        }
    }
}

int FakeAudioCaptureBackend::running(const QString& sourceName) const
{
    return int(std::count_if(m_channels.cbegin(), m_channels.cend(), [&](const auto& channel) {
        return channel->sourceName == sourceName && channel->running;
    }));
}
