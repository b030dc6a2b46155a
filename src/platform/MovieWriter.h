#pragma once

#include "platform/FrameSource.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <chrono>

// Encodes pictures and 16 kHz mono signed 16-bit little-endian PCM into one
// MPEG-4 movie: H.264 video and AAC audio. Times are from the start of the
// movie. No call ever waits for the encoders except `finish`: what the writer
// cannot take at once it refuses, and the caller drops it.
class MovieWriter
{
public:
    virtual ~MovieWriter() = default;

    // Creates the movie file at `path` for pictures of `pictureSize`, encoded at
    // `movieSize`. False when the file or an encoder cannot be made; whatever
    // was made is then given up (the caller removes the file).
    virtual bool open(const QString& path, QSize pictureSize, QSize movieSize) = 0;
    // True while nothing has failed since `open`.
    virtual bool isWriting() const = 0;
    // Queues one frame at `time`. False when it was dropped: too many frames
    // waiting for the encoder, a picture of another backend, or a failed writer.
    virtual bool appendVideo(const CapturedFrame& frame, std::chrono::nanoseconds time) = 0;
    // Queues whole samples (an even number of bytes) starting at `time`. False
    // when refused: two seconds of audio already waiting, or a failed writer.
    virtual bool appendAudio(const QByteArray& pcm, std::chrono::nanoseconds time) = 0;
    // Ends both tracks and waits, at most `timeout`, for the file to be complete.
    // True when it is: a normal movie any player opens.
    virtual bool finish(std::chrono::milliseconds timeout) = 0;
    // Abandons the movie at once. The file stays where it is, for the caller.
    virtual void cancel() = 0;
    // Whether the file at `path`, left by a writer that failed or did not
    // finish in time, still holds a part a player opens.
    virtual bool holdsPlayablePart(const QString& path) const = 0;
};
