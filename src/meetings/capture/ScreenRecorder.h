#pragma once

#include "platform/FrameSource.h"
#include "platform/MovieWriter.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

// Records the screen of a meeting into one MPEG-4 movie: the display at up to 10
// frames a second, with an audio track made of the PCM handed to appendAudio().
// Everything runs on a thread of the recorder's own; no call waits for it except
// by co_await, so the GUI and the audio thread never block on the encoders.
//
// Started once and stopped once. The recorder may be dropped while its stop() is
// still being awaited: the task keeps what it needs. Dropped unstopped, it stops
// capturing and leaves no file.
class ScreenRecorder
{
public:
    // Writes to `outputPath`, replacing whatever lies there once started.
    ScreenRecorder(QString outputPath, std::unique_ptr<FrameSource> source, std::unique_ptr<MovieWriter> writer);
    ~ScreenRecorder();
    ScreenRecorder(const ScreenRecorder&) = delete;
    ScreenRecorder& operator=(const ScreenRecorder&) = delete;

    const QString& outputPath() const { return m_outputPath; }

    // Ends once the capture runs. Throws ScreenRecorderError; a failed start
    // leaves no file.
    QCoro::Task<> start();
    // One chunk of 16 kHz mono signed 16-bit little-endian PCM, from any thread;
    // returns at once. Without `recordedAt`, audio before the first frame is
    // dropped, not held, and a chunk the writer cannot take is dropped and leaves
    // no gap. With it, the chunk is placed on the picture's clock: its first
    // sample was recorded at `recordedAt` on the monotonic clock; sound recorded
    // before the first frame is cut (sound that comes before the first frame
    // but was recorded after it waits for it), and a stretch without sound,
    // such as a chunk the writer cannot take, is silence, so the sound stays
    // in step with the picture.
    void appendAudio(QByteArray pcm, std::optional<std::chrono::nanoseconds> recordedAt = std::nullopt);
    // The meeting's sound has ended: the picture ends here too, so that the
    // movie's two tracks end together while stop() still waits on others.
    // Frames captured after `soundEndedAt` (on the monotonic clock), when
    // given, are left out, also those already on their way.
    // From any thread, after the last appendAudio(); returns at once.
    void endPicture(std::optional<std::chrono::nanoseconds> soundEndedAt = std::nullopt);
    // Ends the capture and completes the movie. Its path when a movie that
    // plays was written: completed, or, when the writer failed or was slow to
    // finish, up to its last whole fragment. Nothing, and no file, otherwise.
    // Never throws.
    QCoro::Task<std::optional<QString>> stop();

private:
    class Worker;

    QString m_outputPath;
    std::shared_ptr<Worker> m_worker;
};
