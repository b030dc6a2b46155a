#pragma once

#include "audio/AudioCapture.h"
#include "audio/SystemAudioCapture.h"
#include "speech/RealtimeTranscriptionOptions.h"
#include "speech/SonioxRealtimeClient.h"
#include "speech/SonioxTemporaryCredential.h"

#include <QByteArray>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class DictationAudioMixer;
class DictationSpeechClient;

// Makes the parts of one dictation that reach outside the process: the
// temporary speech credential, the speech session, the captures and the mixer.
// The dictation controller asks for fresh ones at every start and drops them at
// its end.
class DictationPipeline
{
public:
    // Takes one mixed chunk; called on the mixer's thread.
    using MixerOutput = std::function<void(const QByteArray& chunk)>;

    virtual ~DictationPipeline() = default;

    // Throws with the text the user should see when no credential can be had.
    virtual QCoro::Task<SonioxTemporaryCredential> mintCredential() = 0;
    virtual std::shared_ptr<DictationSpeechClient> makeSpeechClient(SonioxTemporaryCredential credential,
                                                                    RealtimeTranscriptionOptions options,
                                                                    SonioxRealtimeClient::Callbacks callbacks) = 0;
    virtual std::shared_ptr<DictationAudioMixer> makeMixer(MixerOutput output) = 0;
    virtual std::shared_ptr<SystemAudioCapture> makeSystemAudioCapture(SystemAudioCapture::AudioHandler onAudio) = 0;
    virtual std::shared_ptr<AudioCapture> makeMicrophoneCapture(AudioCapture::AudioHandler onAudio,
                                                                AudioCapture::LevelHandler onLevel) = 0;
};
