#pragma once

#include "platform/TamsoError.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>

// Why a recording could not start. The description is the sound server's own
// text for the problem.
class AudioRecordingError : public TamsoError
{
public:
    enum Kind {
        ServerUnavailable, // no sound server, or it did not answer
        NoSuchDevice, // nothing to record from (no default input, no output)
        StreamFailed, // the server refused the stream or it never started
        FormatRejected, // the server cannot deliver the sample format asked for
    };

    AudioRecordingError(Kind kind, QString description);

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Takes what a recording captured: 16 kHz mono signed 16-bit little-endian
// PCM. Runs on the thread that runs the sound server's loop, one buffer at a
// time and in capture order; it must hand the buffer on and return at once:
// never block, never wait for another thread.
using AudioRecordingHandler = std::function<void(QByteArray pcm)>;
// Told, on the same thread and at most once, that the server ended a started
// recording by itself (its device went away, or the server did): nothing
// more comes.
using AudioRecordingEndHandler = std::function<void()>;

// One running record stream. Destroying it stops it.
class AudioRecording
{
public:
    virtual ~AudioRecording() = default;

    // Finishes once the stream delivers, or holds an AudioRecordingError when
    // it cannot. A stop before that finishes it without error.
    virtual QFuture<void> started() const = 0;
    // Idempotent; once it returns the handler is not called any more.
    virtual void stop() = 0;
};

// Opens record streams on the sound server. Every stream delivers 16 kHz mono
// signed 16-bit PCM: the server converts whatever the device gives.
class AudioCaptureBackend
{
public:
    virtual ~AudioCaptureBackend() = default;

    // Records from the named source; an empty name means the default input,
    // which is never a monitor: when the server's default source is one, there
    // is no default input and the recording fails with NoSuchDevice. The
    // recording stays on that source: when it goes away, `onEnded` is told.
    virtual std::unique_ptr<AudioRecording> recordSource(const QString& sourceName, AudioRecordingHandler onAudio,
                                                         AudioRecordingEndHandler onEnded) = 0;
    // Records what the default output plays, and follows the default: when
    // the server's default output changes (also because the old one went
    // away), the recording moves to the new one; never to an input. Left
    // without any output after its start, it waits, silent, for the next one.
    virtual std::unique_ptr<AudioRecording> recordOutput(AudioRecordingHandler onAudio) = 0;
    // Whether output recordings leave out this process's own sounds.
    virtual bool excludesOwnAudio() const = 0;
};
