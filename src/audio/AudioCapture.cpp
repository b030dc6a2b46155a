#include "audio/AudioCapture.h"

#include "audio/AudioCaptureError.h"
#include "audio/AudioLevel.h"
#include "platform/AudioCaptureBackend.h"
#include "platform/MicrophonePermission.h"

#include <QPointer>
#include <qcoro/qcorofuture.h>

AudioCapture::AudioCapture(MicrophonePermission& permission, AudioDeviceCatalog catalog, AudioCaptureBackend& backend,
                           AudioHandler onAudio, LevelHandler onLevel, QObject* parent)
    : QObject(parent)
    , m_permission(permission)
    , m_catalog(catalog)
    , m_backend(backend)
    , m_onAudio(std::move(onAudio))
    , m_onLevel(std::move(onLevel))
{
}

AudioCapture::~AudioCapture()
{
    stop();
}

QCoro::Task<> AudioCapture::start(QString preferredInputUID)
{
    QPointer<AudioCapture> self(this);
    const bool granted = co_await m_permission.requestAccess();
    if (!self || m_stopped) {
        co_return;
    }
    if (!granted) {
        throw AudioCaptureError(AudioCaptureError::MicrophoneDenied);
    }

    // A device that is no longer attached falls back to the default input
    // without a word: the pickers reset the setting when they next list.
    const bool chosen = !preferredInputUID.isEmpty() && m_catalog.deviceID(preferredInputUID).has_value();

    // Copies of the handlers rather than `this`: the sound server's thread
    // never touches the capture's state. Its stop() waits for that thread, so
    // the capture outlives every call made there.
    auto handOn = [onAudio = m_onAudio, onLevel = m_onLevel](QByteArray pcm) {
        const qsizetype count = pcm.size() / qsizetype(sizeof(qint16));
        if (count == 0) {
            return;
        }
        pcm.truncate(count * qsizetype(sizeof(qint16)));
        if (onLevel) {
            onLevel(AudioLevel::ofPcm16(pcm).value_or(0));
        }
        if (onAudio) {
            onAudio(std::move(pcm));
        }
    };
    // Reported from the capture's own thread, and only while it records.
    auto reportEnd = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_stopped) {
                    emit interrupted(AudioCaptureError(AudioCaptureError::SelectedMicrophoneUnavailable).description());
                }
            },
            Qt::QueuedConnection);
    };
    m_recording =
        m_backend.recordSource(chosen ? preferredInputUID : QString(), std::move(handOn), std::move(reportEnd));

    const QFuture<void> started = m_recording->started();
    try {
        co_await started;
    } catch (const AudioRecordingError& error) {
        switch (error.kind()) {
        case AudioRecordingError::FormatRejected:
            throw AudioCaptureError(AudioCaptureError::FormatUnavailable);
        case AudioRecordingError::StreamFailed:
            if (chosen) {
                throw AudioCaptureError(AudioCaptureError::SelectedMicrophoneUnavailable);
            }
            throw;
        case AudioRecordingError::NoSuchDevice:
            // No microphone at all: nothing to convert from, and the offer
            // to choose another is what helps.
            throw AudioCaptureError(AudioCaptureError::FormatUnavailable);
        case AudioRecordingError::ServerUnavailable:
            throw;
        }
        throw;
    }
}

void AudioCapture::stop()
{
    m_stopped = true;
    if (m_recording) {
        m_recording->stop();
    }
}
