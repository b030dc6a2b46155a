#pragma once

#include "platform/MovieWriter.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <functional>

typedef struct _GstCaps GstCaps;
typedef struct _GstElement GstElement;

// The movie written by a GStreamer pipeline: frames of the GstFrameSource through
// an H.264 encoder (High, 3 Mbit/s, a key frame at least every 50 frames) and PCM
// through FFmpeg's AAC encoder (32 kbit/s) into mp4mux, which writes fragments
// as it goes, each closed at a key frame: a process killed mid-way leaves a
// movie that plays up to its last fragment. Finishing rewrites it into a normal
// MPEG-4 file with its index at the end.
//
// The encoder is chosen once per movie, at open(): the GPU's through VA-API
// (vah264enc, else vaapih264enc) when the registry offers one and its pipeline
// reaches PLAYING, else x264, which is always required.
//
// Called from one thread at a time; the pipeline's own threads only set a flag.
class GstMovieWriter : public MovieWriter
{
public:
    // Whether the registry offers an element of this name.
    using Registry = std::function<bool(const QByteArray& element)>;

    // The encoders tried in order; x264enc is the last.
    static const QList<QByteArray>& encoders();

    // `registry` stands in for GStreamer's own in tests.
    explicit GstMovieWriter(Registry registry = {});
    ~GstMovieWriter() override;
    GstMovieWriter(const GstMovieWriter&) = delete;
    GstMovieWriter& operator=(const GstMovieWriter&) = delete;

    bool open(const QString& path, QSize pictureSize, QSize movieSize) override;
    bool isWriting() const override;
    bool appendVideo(const CapturedFrame& frame, std::chrono::nanoseconds time) override;
    bool appendAudio(const QByteArray& pcm, std::chrono::nanoseconds time) override;
    bool finish(std::chrono::milliseconds timeout) override;
    void cancel() override;
    // At least one fragment whole: it plays up to the end of the last one.
    bool holdsPlayablePart(const QString& path) const override;

    // The encoder of the open movie, or of the last one; empty before.
    const QByteArray& encoder() const { return m_encoder; }

private:
    struct Bus;

    bool openWith(const QByteArray& encoder, const QString& path, QSize pictureSize, QSize movieSize);

    Registry m_registry;
    QByteArray m_encoder;
    GstElement* m_pipeline = nullptr;
    GstElement* m_videoSource = nullptr;
    GstElement* m_audioSource = nullptr;
    GstCaps* m_videoCaps = nullptr;
    Bus* m_bus = nullptr;
};
