#pragma once

#include "platform/AudioCaptureBackend.h"

#include <functional>
#include <memory>

class PulseAudioRecording;
class PulseConnection;
struct pa_context;

// Record streams on the PulseAudio (or PipeWire) server. The server resamples
// and downmixes to 16 kHz mono itself. Must not be called from a libpulse
// callback.
class PulseAudioCaptureBackend final : public AudioCaptureBackend
{
public:
    explicit PulseAudioCaptureBackend(std::shared_ptr<PulseConnection> connection);

    std::unique_ptr<AudioRecording> recordSource(const QString& sourceName, AudioRecordingHandler onAudio) override;
    std::unique_ptr<AudioRecording> recordOutput(AudioRecordingHandler onAudio) override;
    // A monitor carries every stream the output plays, ours too.
    bool excludesOwnAudio() const override { return false; }

private:
    // Runs `start` with the server's context, under the mainloop lock; a missing server
    // fails the recording before.
    using RecordingStart = std::function<void(PulseAudioRecording&, pa_context*)>;
    std::unique_ptr<AudioRecording> record(AudioRecordingHandler onAudio, const RecordingStart& start);

    std::shared_ptr<PulseConnection> m_connection;
};
