#pragma once

#include "audio/AudioCapture.h"
#include "audio/RealtimeAudioMixer.h"
#include "audio/SystemAudioCapture.h"
#include "speech/RealtimeTranscriptionOptions.h"
#include "speech/SonioxRealtimeClient.h"
#include "speech/SonioxTemporaryCredential.h"

#include <QByteArray>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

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
    // For each mixed chunk, before its output: its running index and the source
    // that dominated it, if any. Called on the mixer's thread; must not block.
    using MixerActivity = std::function<void(qint64 index, std::optional<RealtimeAudioMixer::Source> dominant)>;

    virtual ~DictationPipeline() = default;

    // Throws with the text the user should see when no credential can be had.
    // `purpose` ("meeting") tells the token endpoint what the credential is for.
    virtual QCoro::Task<SonioxTemporaryCredential> mintCredential(std::optional<QString> purpose) = 0;
    virtual std::shared_ptr<DictationSpeechClient> makeSpeechClient(SonioxTemporaryCredential credential,
                                                                    RealtimeTranscriptionOptions options,
                                                                    SonioxRealtimeClient::Callbacks callbacks) = 0;
    // `activity` may be empty.
    virtual std::shared_ptr<DictationAudioMixer> makeMixer(MixerOutput output, MixerActivity activity) = 0;
    virtual std::shared_ptr<SystemAudioCapture> makeSystemAudioCapture(SystemAudioCapture::AudioHandler onAudio) = 0;
    virtual std::shared_ptr<AudioCapture> makeMicrophoneCapture(AudioCapture::AudioHandler onAudio,
                                                                AudioCapture::LevelHandler onLevel) = 0;
};
