/*
 * Feeds the microphone and the desktop's audio into one mixer, which is made with the object and
 * passes its result to the given output. Each start method makes a capture whose chunks go to the
 * mixer under their own source, and returns the outcome of starting it through failureOf. finish()
 * stops the captures before it finishes the mixer; the destructor only stops them.
 */
#include "meetings/capture/MeetingAudioInputs.h"

#include "audio/SystemAudioCapture.h"
#include "dictation/DictationAudioMixer.h"
#include "platform/StepFailure.h"

MeetingAudioInputs::MeetingAudioInputs(DictationPipeline& pipeline, DictationPipeline::MixerOutput output,
                                       DictationPipeline::MixerActivity activity)
    : m_pipeline(pipeline)
    , m_mixer(pipeline.makeMixer(std::move(output), std::move(activity)))
{
}

MeetingAudioInputs::~MeetingAudioInputs()
{
    if (m_microphone)
        m_microphone->stop();
    if (m_desktopAudio)
        m_desktopAudio->stop();
}

QCoro::Task<std::optional<QString>> MeetingAudioInputs::startDesktopAudio()
{
    const std::shared_ptr<DictationAudioMixer> mixer = m_mixer;
    const std::shared_ptr<SystemAudioCapture> capture = m_pipeline.makeSystemAudioCapture(
        [mixer](QByteArray pcm) { mixer->append(std::move(pcm), RealtimeAudioMixer::Source::system); });
    // Stored before the wait, so that finish() or the destructor can stop a capture that is still
    // starting. The local pointer keeps it alive until the wait ends.
    m_desktopAudio = capture;
    co_return co_await failureOf(capture->start());
}

QCoro::Task<std::optional<QString>> MeetingAudioInputs::startMicrophone(QString preferredInputUID,
                                                                        AudioCapture::LevelHandler onLevel)
{
    const std::shared_ptr<DictationAudioMixer> mixer = m_mixer;
    const std::shared_ptr<AudioCapture> capture = m_pipeline.makeMicrophoneCapture(
        [mixer](QByteArray pcm) { mixer->append(std::move(pcm), RealtimeAudioMixer::Source::microphone); },
        std::move(onLevel));
    m_microphone = capture;
    co_return co_await failureOf(capture->start(std::move(preferredInputUID)));
}

std::function<std::optional<std::chrono::nanoseconds>()> MeetingAudioInputs::streamOrigin() const
{
    // Holds the mixer itself, so the function still works after this object is gone.
    return [mixer = m_mixer] {
        return mixer->streamOrigin();
    };
}

QCoro::Task<> MeetingAudioInputs::finish()
{
    // Taking the pointer out first means a second finish() or the destructor does not stop the
    // capture again.
    if (const std::shared_ptr<AudioCapture> microphone = std::exchange(m_microphone, nullptr))
        microphone->stop();
    if (const std::shared_ptr<SystemAudioCapture> desktopAudio = std::exchange(m_desktopAudio, nullptr))
        desktopAudio->stop();
    // The last chunks go through to the output.
    const std::shared_ptr<DictationAudioMixer> mixer = m_mixer;
    co_await mixer->finish();
}
