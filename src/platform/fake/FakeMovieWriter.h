#pragma once

#include "platform/MovieWriter.h"

#include <QList>

#include <mutex>
#include <optional>

// A movie writer that keeps what it was given. It creates a small file at the
// path it opens, as a real writer would, and scripts refusals and failures.
class FakeMovieWriter : public MovieWriter
{
public:
    struct Opening
    {
        QString path;
        QSize pictureSize;
        QSize movieSize;
    };
    struct AudioChunk
    {
        QByteArray pcm;
        std::chrono::nanoseconds time;
    };

    // Whether open() succeeds (given a path where a file can be created).
    void setOpenSucceeds(bool succeeds);
    // The audio append of that number (counting every call from 0) is refused.
    void refuseAudioCall(int index);
    // The writer fails, as an encoder error would make it, once it has taken
    // `count` frames.
    void failAfterFrames(int count);
    // Whether finish() completes the movie.
    void setFinishSucceeds(bool succeeds);

    QList<Opening> openings() const;
    QList<std::chrono::nanoseconds> videoTimes() const;
    QList<AudioChunk> audioChunks() const;
    bool finished() const;
    bool cancelled() const;

    bool open(const QString& path, QSize pictureSize, QSize movieSize) override;
    bool isWriting() const override;
    bool appendVideo(const CapturedFrame& frame, std::chrono::nanoseconds time) override;
    bool appendAudio(const QByteArray& pcm, std::chrono::nanoseconds time) override;
    bool finish(std::chrono::milliseconds timeout) override;
    void cancel() override;
    // Its file plays once it took a frame.
    bool holdsPlayablePart(const QString& path) const override;

private:
    mutable std::mutex m_mutex;
    bool m_openSucceeds = true;
    QList<int> m_refusedAudioCalls;
    int m_audioCalls = 0;
    std::optional<int> m_framesBeforeFailure;
    bool m_failed = false;
    bool m_finishSucceeds = true;
    bool m_open = false;
    bool m_finished = false;
    bool m_cancelled = false;
    QList<Opening> m_openings;
    QList<std::chrono::nanoseconds> m_videoTimes;
    QList<AudioChunk> m_audioChunks;
};
