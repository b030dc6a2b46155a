#pragma once

#include "meetings/capture/ScreenRecorderError.h"
#include "platform/FrameSource.h"
#include "platform/MovieWriter.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The state of one screen recording. It lives on the recorder's own thread and is
// touched only there: the frames, the audio chunks and the capture's failure are
// posted to it in the order they come, so the first frame, every append and the
// finishing of the file never race.
class ScreenRecorderSession : public QObject
{
public:
    ScreenRecorderSession(QString outputPath, std::unique_ptr<FrameSource> source, std::unique_ptr<MovieWriter> writer);
    ~ScreenRecorderSession() override;

    // Finds the display, creates the movie file and starts the capture; the
    // reason when one of them fails, and then no file is left. Acts once.
    std::optional<ScreenRecorderError::Kind> start();
    // Ends the capture and completes the movie; its path when one that plays
    // was written, also after a writer failure or a slow finish.
    std::optional<QString> stop();
    // Gives everything up, leaving no file: for a recorder dropped unstopped.
    void abandon();

    // Takes audio from any thread; returns at once. Without `recordedAt` (on
    // the monotonic clock) it follows the audio written before it.
    void postAudio(QByteArray pcm, std::optional<std::chrono::nanoseconds> recordedAt);
    // Ends the picture after the audio posted so far: frames still to come
    // are not captured, nor those captured after `at`, when given.
    void postEndOfPicture(std::optional<std::chrono::nanoseconds> at);

private:
    void postFrame(CapturedFrame frame);
    void postCaptureFailure();
    void writeFrame(const CapturedFrame& frame);
    void writeAudio(QByteArray pcm, std::optional<std::chrono::nanoseconds> recordedAt);
    void endCapture();
    void holdLastPictureUntilTheSoundEnds();
    bool prepareWriter(QSize pictureSize, QSize movieSize);
    void discardWriter();

    const QString m_outputPath;
    std::unique_ptr<FrameSource> m_source;
    std::unique_ptr<MovieWriter> m_writer;
    bool m_started = false;
    bool m_capturing = false;
    bool m_writerOpen = false;
    std::chrono::nanoseconds m_sessionStart {0};
    qint64 m_audioSamplesWritten = 0;
    // Where the sound written so far ends, from the movie's start.
    std::chrono::nanoseconds m_soundEnd {0};
    // The last picture written and its time, to hold it until the sound ends.
    std::optional<CapturedFrame> m_lastFrame;
    std::chrono::nanoseconds m_lastFrameTime {0};
    bool m_didStartSession = false;
    // Timed sound that came before the first frame, and its length.
    std::vector<std::pair<QByteArray, std::chrono::nanoseconds>> m_heldAudio;
    qint64 m_heldSamples = 0;
    bool m_isStopping = false;
    // Frames posted but not yet written. A recorder thread that falls behind
    // makes the capture drop frames instead of piling them up.
    std::atomic<int> m_framesInFlight {0};
    // Frames captured after this, on the monotonic clock, are left out.
    std::atomic<qint64> m_pictureEnd {std::numeric_limits<qint64>::max()};
};
