#pragma once

#include "audio/AudioDeviceCatalog.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AudioCaptureBackend;
class AudioRecording;
class MicrophonePermission;

// One microphone recording for one dictation or meeting: started once,
// stopped once, then dropped.
//
// The handlers run on the thread of the sound server's loop (the speech-io
// thread), one buffer at a time and in capture order, the level of a buffer
// before its audio. They must not block: the owner posts each buffer on as
// one queued call (audio to its actor on that thread, levels to the GUI
// thread), which keeps a source's buffers in order.
class AudioCapture : public QObject
{
    Q_OBJECT

public:
    // 16 kHz mono signed 16-bit little-endian PCM, whole samples.
    using AudioHandler = std::function<void(QByteArray pcm)>;
    // The buffer's voice level in 0...1.
    using LevelHandler = std::function<void(double level)>;

    AudioCapture(MicrophonePermission& permission, AudioDeviceCatalog catalog, AudioCaptureBackend& backend,
                 AudioHandler onAudio, LevelHandler onLevel, QObject* parent = nullptr);
    ~AudioCapture() override;

    // Asks for microphone access, then records from the device whose uid is
    // given, or from the default input when it is empty or no longer listed.
    // Resolves once audio flows. Throws AudioCaptureError, or the sound
    // server's own error (an AudioRecordingError) when there is no server or
    // nothing to record from. A stop() meanwhile makes it return quietly.
    QCoro::Task<> start(QString preferredInputUID);
    // Idempotent, never throws; once it returns no handler is called again,
    // and interrupted() is not emitted any more.
    void stop();

Q_SIGNALS:
    // The microphone went away after the start (unplugged, or the sound
    // server quit): nothing more comes. Emitted once, with the text to show,
    // which offers another microphone.
    void interrupted(const QString& description);

private:
    MicrophonePermission& m_permission;
    AudioDeviceCatalog m_catalog;
    AudioCaptureBackend& m_backend;
    AudioHandler m_onAudio;
    LevelHandler m_onLevel;
    std::unique_ptr<AudioRecording> m_recording;
    bool m_stopped = false;
};
