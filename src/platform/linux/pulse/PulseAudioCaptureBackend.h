#pragma once

#include "platform/AudioCaptureBackend.h"

#include <memory>

class PulseConnection;

// Record streams on the PulseAudio (or PipeWire) server. The server resamples
// and downmixes to 16 kHz mono itself. Any thread may ask; the handlers run on
// the connection's loop thread.
class PulseAudioCaptureBackend final : public AudioCaptureBackend
{
public:
    explicit PulseAudioCaptureBackend(std::shared_ptr<PulseConnection> connection);

    std::unique_ptr<AudioRecording> recordSource(const QString& sourceName, AudioRecordingHandler onAudio,
                                                 AudioRecordingEndHandler onEnded) override;
    std::unique_ptr<AudioRecording> recordOutput(AudioRecordingHandler onAudio) override;
    // A monitor carries every stream the output plays, ours too.
    bool excludesOwnAudio() const override { return false; }

private:
    std::shared_ptr<PulseConnection> m_connection;
};
