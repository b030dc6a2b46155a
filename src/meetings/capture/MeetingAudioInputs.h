#pragma once

#include "audio/AudioCapture.h"
#include "dictation/DictationPipeline.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DictationAudioMixer;
class SystemAudioCapture;

// The two sides of a meeting's sound, mixed into one stream: the desktop's
// audio, where the call is heard, and the microphone. Each is captured through
// the pipeline and appended to one mixer, whose chunks go to the output it was
// made with, on the mixer's thread. Made at a start, finished at its end. GUI
// thread.
class MeetingAudioInputs
{
public:
    MeetingAudioInputs(DictationPipeline& pipeline, DictationPipeline::MixerOutput output,
                       DictationPipeline::MixerActivity activity);
    // Stops the captures that still run; the mixer goes with its last owner.
    ~MeetingAudioInputs();
    MeetingAudioInputs(const MeetingAudioInputs&) = delete;
    MeetingAudioInputs& operator=(const MeetingAudioInputs&) = delete;

    // Starts capturing the desktop's audio: what failed, or nothing.
    QCoro::Task<std::optional<QString>> startDesktopAudio();
    // Starts the microphone, preferably the input `preferredInputUID`: what
    // failed, or nothing. Its smoothed level goes to `onLevel`, from its own thread.
    QCoro::Task<std::optional<QString>> startMicrophone(QString preferredInputUID, AudioCapture::LevelHandler onLevel);
    // Stops both captures and returns once what they gave went through the mixer.
    QCoro::Task<> finish();
    // When the mixed stream's first sample was recorded, if known yet; the
    // function may be called on any thread and keeps the mixer alive.
    std::function<std::optional<std::chrono::nanoseconds>()> streamOrigin() const;

private:
    DictationPipeline& m_pipeline;
    std::shared_ptr<DictationAudioMixer> m_mixer;
    std::shared_ptr<SystemAudioCapture> m_desktopAudio;
    std::shared_ptr<AudioCapture> m_microphone;
};
