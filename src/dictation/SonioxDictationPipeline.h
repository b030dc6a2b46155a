#pragma once

#include "dictation/DictationPipeline.h"
#include "speech/SpeechCredentialSources.h"
#include "speech/SpeechServiceConfiguration.h"

class AudioCaptureBackend;
class AudioSourceDirectory;
class MicrophonePermission;
class QNetworkAccessManager;
class Clock;
class Scheduler;
class SpeechIoThread;

// The application's dictation pipeline: credentials from the token endpoint or
// the vendor, the realtime client and the mixer on the "speech-io" thread, and
// the sound server's captures.
class SonioxDictationPipeline final : public DictationPipeline
{
public:
    struct Parts
    {
        SpeechCredentialSources credentialSources;
        SpeechServiceConfiguration configuration;
        // Lives on the GUI thread, where credentials are minted.
        QNetworkAccessManager& network;
        SpeechIoThread& speechIo;
        // Times the client's and the mixer's deadlines on the "speech-io" thread,
        // and the credential's on the GUI thread: it serves the thread that asks.
        Scheduler& speechIoScheduler;
        // Read on the "speech-io" thread: tells the mixer when a source paused.
        const Clock& speechIoClock;
        MicrophonePermission& microphonePermission;
        AudioSourceDirectory& audioSources;
        AudioCaptureBackend& captureBackend;
    };

    explicit SonioxDictationPipeline(Parts parts);

    QCoro::Task<SonioxTemporaryCredential> mintCredential(std::optional<QString> purpose) override;
    std::shared_ptr<DictationSpeechClient> makeSpeechClient(SonioxTemporaryCredential credential,
                                                            RealtimeTranscriptionOptions options,
                                                            SonioxRealtimeClient::Callbacks callbacks) override;
    std::shared_ptr<DictationAudioMixer> makeMixer(MixerOutput output, MixerActivity activity) override;
    std::shared_ptr<SystemAudioCapture> makeSystemAudioCapture(SystemAudioCapture::AudioHandler onAudio) override;
    std::shared_ptr<AudioCapture> makeMicrophoneCapture(AudioCapture::AudioHandler onAudio,
                                                        AudioCapture::LevelHandler onLevel) override;

private:
    Parts m_parts;
};
