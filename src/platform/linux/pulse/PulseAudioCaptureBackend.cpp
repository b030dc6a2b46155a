/*
 * Turns each request into a PulseAudioRecording on the one shared connection. The recording is
 * returned before its stream is open, and a failed start is reported through the recording itself,
 * not by a null pointer here.
 */
#include "platform/linux/pulse/PulseAudioCaptureBackend.h"

#include "platform/linux/pulse/PulseAudioRecording.h"

PulseAudioCaptureBackend::PulseAudioCaptureBackend(std::shared_ptr<PulseConnection> connection)
    : m_connection(std::move(connection))
{
}

std::unique_ptr<AudioRecording> PulseAudioCaptureBackend::recordSource(const QString& sourceName,
                                                                       AudioRecordingHandler onAudio,
                                                                       AudioRecordingEndHandler onEnded)
{
    using Target = PulseAudioRecording::Target;
    // An empty name selects the default input, which the recording looks up itself; the name is
    // then unused.
    return std::make_unique<PulseAudioRecording>(m_connection,
                                                 sourceName.isEmpty() ? Target::DefaultInput : Target::NamedSource,
                                                 sourceName.toUtf8(), std::move(onAudio), std::move(onEnded));
}

std::unique_ptr<AudioRecording> PulseAudioCaptureBackend::recordOutput(AudioRecordingHandler onAudio)
{
    // No end handler is passed: an output recording that loses its stream waits for the next
    // default output instead of ending.
    return std::make_unique<PulseAudioRecording>(m_connection, PulseAudioRecording::Target::DefaultOutput, QByteArray(),
                                                 std::move(onAudio));
}
