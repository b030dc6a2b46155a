#pragma once

#include <QByteArray>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AudioCaptureBackend;
class AudioRecording;

// What the desktop plays through its default output, recorded for one
// dictation or meeting: started once, stopped once, then dropped. It includes
// this application's own sounds: an output's monitor carries every stream.
//
// The handler runs on the sound server's thread, one buffer at a time and in
// capture order, and must not block: the owner posts each buffer on as one
// queued call to the mixer on the speech-io thread.
class SystemAudioCapture : public QObject
{
    Q_OBJECT

public:
    // 16 kHz mono signed 16-bit little-endian PCM.
    using AudioHandler = std::function<void(QByteArray pcm)>;

    SystemAudioCapture(AudioCaptureBackend& backend, AudioHandler onAudio, QObject* parent = nullptr);
    ~SystemAudioCapture() override;

    // Resolves once audio flows; throws only SystemAudioCaptureError. When the
    // output goes away later, audio simply stops arriving.
    QCoro::Task<> start();
    // Idempotent, never throws; once it returns the handler is not called again.
    void stop();

private:
    AudioCaptureBackend& m_backend;
    AudioHandler m_onAudio;
    std::unique_ptr<AudioRecording> m_recording;
    bool m_stopped = false;
};
