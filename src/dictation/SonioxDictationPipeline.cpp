/*
 * Builds the working parts of a dictation from the services kept in m_parts: a credential, a
 * speech client, an audio mixer and the two captures. The client and the mixer are actors made
 * through SpeechIoThread, and two small adapters fit them to the interfaces the dictation works
 * with. The adapters pass calls straight on and turn the actors' QFutures into QCoro tasks. Mixed
 * audio travels the other way, out through the handler given to makeMixer. The services held by
 * reference must outlive the pipeline.
 */
#include "dictation/SonioxDictationPipeline.h"

#include "audio/AudioDeviceCatalog.h"
#include "audio/SpeechIoThread.h"
#include "dictation/DictationAudioMixer.h"
#include "dictation/DictationSpeechClient.h"
#include "speech/SonioxCredentialProvider.h"

#include <qcoro/qcorofuture.h>

namespace {

// The realtime client on the "speech-io" thread. Dropping the last reference
// deletes it there, after the calls already queued to it.
class RealtimeSpeechClient final : public DictationSpeechClient
{
public:
    explicit RealtimeSpeechClient(ActorPtr<SonioxRealtimeClient> client)
        : m_client(std::move(client))
    {
    }

    // The client's start() is called right here, before any waiting begins; the task only follows
    // the future it returned. finish() works the same way.
    QCoro::Task<> start() override { return awaitFuture(m_client->start()); }
    void sendAudio(const QByteArray& chunk) override { m_client->sendAudio(chunk); }
    QCoro::Task<> finish() override { return awaitFuture(m_client->finish()); }
    void cancel() override { m_client->cancel(); }

private:
    // Takes the future by value, so that the coroutine's frame holds its own copy while suspended;
    // a reference would point to the caller's temporary, gone by then.
    static QCoro::Task<> awaitFuture(QFuture<void> future) { co_await future; }

    ActorPtr<SonioxRealtimeClient> m_client;
};

class RealtimeMixer final : public DictationAudioMixer
{
public:
    // The activity handler may be empty, which leaves the signal unconnected. The mixer is both
    // sender and context of the connection, so the handler goes when the mixer does.
    RealtimeMixer(SpeechIoThread& speechIo, const Clock& clock, Scheduler& scheduler,
                  DictationPipeline::MixerOutput output, DictationPipeline::MixerActivity activity)
        : m_mixer(speechIo.make<RealtimeAudioMixer>(clock, scheduler, [output = std::move(output)](QByteArray chunk) {
            return hand(output, std::move(chunk));
        }))
    {
        // Direct: the report stays on the mixer's thread, ahead of its chunk.
        if (activity)
            QObject::connect(m_mixer.get(), &RealtimeAudioMixer::activity, m_mixer.get(), std::move(activity),
                             Qt::DirectConnection);
    }

    void append(QByteArray pcm, RealtimeAudioMixer::Source source) override { m_mixer->append(std::move(pcm), source); }
    QCoro::Task<> finish() override { return awaitFuture(m_mixer->finish()); }
    std::optional<std::chrono::nanoseconds> streamOrigin() const override { return m_mixer->streamOrigin(); }

private:
    // The speech client queues the chunk itself: nothing to wait for.
    static QCoro::Task<> hand(const DictationPipeline::MixerOutput& output, QByteArray chunk)
    {
        // QCoro tasks start at once and this one has no suspension point, so the reference to the
        // handler inside the mixer's lambda is used only during the call. An await added before
        // this line would need the handler by value.
        output(chunk);
        co_return;
    }
    static QCoro::Task<> awaitFuture(QFuture<void> future) { co_await future; }

    ActorPtr<RealtimeAudioMixer> m_mixer;
};

} // namespace

SonioxDictationPipeline::SonioxDictationPipeline(Parts parts)
    : m_parts(std::move(parts))
{
}

QCoro::Task<SonioxTemporaryCredential> SonioxDictationPipeline::mintCredential(std::optional<QString> purpose)
{
    // The provider reads the region and the endpoint as they are now.
    const SonioxCredentialProvider provider(m_parts.credentialSources, m_parts.configuration, m_parts.network,
                                            m_parts.speechIoScheduler, std::move(purpose));
    return provider.mint();
}

std::shared_ptr<DictationSpeechClient>
SonioxDictationPipeline::makeSpeechClient(SonioxTemporaryCredential credential, RealtimeTranscriptionOptions options,
                                          SonioxRealtimeClient::Callbacks callbacks)
{
    // Credential, options and callbacks move into the actor; the scheduler and the model come from
    // the pipeline's own parts, so a caller chooses neither.
    return std::make_shared<RealtimeSpeechClient>(
        m_parts.speechIo.make<SonioxRealtimeClient>(std::move(credential), std::move(options), std::move(callbacks),
                                                    m_parts.speechIoScheduler, m_parts.configuration.model));
}

std::shared_ptr<DictationAudioMixer> SonioxDictationPipeline::makeMixer(MixerOutput output, MixerActivity activity)
{
    return std::make_shared<RealtimeMixer>(m_parts.speechIo, m_parts.speechIoClock, m_parts.speechIoScheduler,
                                           std::move(output), std::move(activity));
}

std::shared_ptr<SystemAudioCapture>
SonioxDictationPipeline::makeSystemAudioCapture(SystemAudioCapture::AudioHandler onAudio)
{
    return std::make_shared<SystemAudioCapture>(m_parts.captureBackend, std::move(onAudio));
}

std::shared_ptr<AudioCapture> SonioxDictationPipeline::makeMicrophoneCapture(AudioCapture::AudioHandler onAudio,
                                                                             AudioCapture::LevelHandler onLevel)
{
    // Each capture gets its own catalog over the shared source directory, while the backend is the
    // one the system audio capture uses too.
    return std::make_shared<AudioCapture>(m_parts.microphonePermission, AudioDeviceCatalog(m_parts.audioSources),
                                          m_parts.captureBackend, std::move(onAudio), std::move(onLevel));
}
