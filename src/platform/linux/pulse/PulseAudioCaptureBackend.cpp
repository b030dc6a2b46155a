#include "platform/linux/pulse/PulseAudioCaptureBackend.h"

#include "platform/linux/pulse/PulseAudioRecording.h"
#include "platform/linux/pulse/PulseConnection.h"
#include "platform/linux/pulse/PulseQueries.h"

PulseAudioCaptureBackend::PulseAudioCaptureBackend(std::shared_ptr<PulseConnection> connection)
    : m_connection(std::move(connection))
{
}

std::unique_ptr<AudioRecording> PulseAudioCaptureBackend::record(AudioRecordingHandler onAudio,
                                                                 const RecordingStart& start)
{
    auto recording = std::make_unique<PulseAudioRecording>(m_connection, std::move(onAudio));
    if (m_connection->isLoopThread()) {
        recording->fail(AudioRecordingError::ServerUnavailable, PA_ERR_BADSTATE);
        return recording;
    }
    PulseConnection::Lock lock(*m_connection);
    int error = PA_OK;
    pa_context* context = m_connection->context(&error);
    if (!context) {
        recording->fail(AudioRecordingError::ServerUnavailable, error);
        return recording;
    }
    start(*recording, context);
    return recording;
}

std::unique_ptr<AudioRecording> PulseAudioCaptureBackend::recordSource(const QString& sourceName,
                                                                       AudioRecordingHandler onAudio)
{
    return record(std::move(onAudio), [&](PulseAudioRecording& recording, pa_context* context) {
        QByteArray device = sourceName.toUtf8();
        if (device.isEmpty()) {
            // Asked by name rather than left to the server: with no microphone
            // attached its default source is a monitor, and the "microphone"
            // would record the speakers.
            const auto defaults = PulseQueries::serverDefaults(*m_connection, context);
            if (!defaults) {
                recording.fail(AudioRecordingError::ServerUnavailable, PulseConnection::lastError(context));
                return;
            }
            const auto source = PulseQueries::source(*m_connection, context, defaults->sourceName);
            if (!source || source->isMonitor) {
                recording.fail(AudioRecordingError::NoSuchDevice, PA_ERR_NOENTITY);
                return;
            }
            device = source->name.toUtf8();
        }
        recording.connect(context, device, "Microphone");
    });
}

std::unique_ptr<AudioRecording> PulseAudioCaptureBackend::recordOutput(AudioRecordingHandler onAudio)
{
    return record(std::move(onAudio), [&](PulseAudioRecording& recording, pa_context* context) {
        const auto defaults = PulseQueries::serverDefaults(*m_connection, context);
        if (!defaults) {
            recording.fail(AudioRecordingError::ServerUnavailable, PulseConnection::lastError(context));
            return;
        }
        const auto monitor = PulseQueries::sinkMonitor(*m_connection, context, defaults->sinkName);
        if (!monitor) {
            recording.fail(AudioRecordingError::NoSuchDevice, PA_ERR_NOENTITY);
            return;
        }
        recording.connect(context, *monitor, "System audio");
    });
}
