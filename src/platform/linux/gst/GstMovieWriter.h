#pragma once

#include "platform/MovieWriter.h"

#include <atomic>

typedef struct _GstCaps GstCaps;
typedef struct _GstElement GstElement;

// The movie written by a GStreamer pipeline: frames of the GstFrameSource through
// x264 (H.264 High, 3 Mbit/s, a key frame at least every 50 frames) and PCM
// through FFmpeg's AAC encoder (32 kbit/s) into mp4mux, which writes fragments
// as it goes, each closed at a key frame: a process killed mid-way leaves a
// movie that plays up to its last fragment. Finishing rewrites it into a normal
// MPEG-4 file with its index at the end.
//
// Called from one thread at a time; the pipeline's own threads only set a flag.
class GstMovieWriter : public MovieWriter
{
public:
    GstMovieWriter();
    ~GstMovieWriter() override;
    GstMovieWriter(const GstMovieWriter&) = delete;
    GstMovieWriter& operator=(const GstMovieWriter&) = delete;

    bool open(const QString& path, QSize pictureSize, QSize movieSize) override;
    bool isWriting() const override;
    bool appendVideo(const CapturedFrame& frame, std::chrono::nanoseconds time) override;
    bool appendAudio(const QByteArray& pcm, std::chrono::nanoseconds time) override;
    bool finish(std::chrono::milliseconds timeout) override;
    void cancel() override;

private:
    struct Bus;

    GstElement* m_pipeline = nullptr;
    GstElement* m_videoSource = nullptr;
    GstElement* m_audioSource = nullptr;
    GstCaps* m_videoCaps = nullptr;
    Bus* m_bus = nullptr;
};
