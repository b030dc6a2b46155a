/*
 * Records the default output through the backend and hands the owner's handler buffers of whole
 * samples; a std::exception while the recording starts becomes the one error kind Unavailable.
 */
#include "audio/SystemAudioCapture.h"

#include "audio/SystemAudioCaptureError.h"
#include "platform/AudioCaptureBackend.h"

#include <qcoro/qcorofuture.h>

SystemAudioCapture::SystemAudioCapture(AudioCaptureBackend& backend, AudioHandler onAudio, QObject* parent)
    : QObject(parent)
    , m_backend(backend)
    , m_onAudio(std::move(onAudio))
{
}

SystemAudioCapture::~SystemAudioCapture()
{
    stop();
}

QCoro::Task<> SystemAudioCapture::start()
{
    // A stop() that came first wins: the task completes without recording and without an error.
    if (m_stopped) {
        co_return;
    }
    // Holds a copy of the handler instead of `this`. An odd last byte is cut off: 641 bytes count
    // as 320 samples, so 640 go on.
    auto handOn = [onAudio = m_onAudio](QByteArray pcm) {
        const qsizetype count = pcm.size() / qsizetype(sizeof(qint16));
        if (count == 0 || !onAudio) {
            return;
        }
        pcm.truncate(count * qsizetype(sizeof(qint16)));
        onAudio(std::move(pcm));
    };
    // A gap is not reported: system audio stops arriving for a while, and the
    // mixer passes the microphone on alone.
    m_recording = m_backend.recordOutput(std::move(handOn));

    const QFuture<void> started = m_recording->started();
    bool failed = false;
    try {
        co_await started;
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed) {
        throw SystemAudioCaptureError(SystemAudioCaptureError::Unavailable);
    }
}

void SystemAudioCapture::stop()
{
    m_stopped = true;
    if (m_recording) {
        m_recording->stop();
    }
}
