#pragma once

#include <QByteArray>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AudioCaptureBackend;
class AudioRecording;

// What the desktop plays through its default output, recorded for one
// dictation or meeting: started once, stopped once, then dropped. It follows
// the default output: when the user picks another one (or plugs in headphones
// that become the default), the recording moves there. It includes this
// application's own sounds: an output's monitor carries every stream.
//
// The handler runs on the thread of the sound server's loop (the speech-io
// thread), one buffer at a time and in capture order, and must not block: the
// owner posts each buffer on as one queued call to the mixer there.
class SystemAudioCapture : public QObject
{
    Q_OBJECT

public:
    // 16 kHz mono signed 16-bit little-endian PCM.
    using AudioHandler = std::function<void(QByteArray pcm)>;

    SystemAudioCapture(AudioCaptureBackend& backend, AudioHandler onAudio, QObject* parent = nullptr);
    ~SystemAudioCapture() override;

    // Resolves once audio flows; throws only SystemAudioCaptureError. Left
    // without any output later, audio simply stops arriving until there is one.
    QCoro::Task<> start();
    // Idempotent, never throws; once it returns the handler is not called again.
    void stop();

private:
    AudioCaptureBackend& m_backend;
    AudioHandler m_onAudio;
    std::unique_ptr<AudioRecording> m_recording;
    bool m_stopped = false;
};
