#pragma once

#include <QByteArrayList>
#include <QString>

#include <optional>

// What a movie file holds, as a player would find it: GStreamer's discoverer for
// the streams, the demuxer for the times of their first and last samples, and
// the file's top-level boxes.
struct MovieProbe
{
    struct Video
    {
        QString codec; // caps name, "video/x-h264"
        QString profile;
        int width = 0;
        int height = 0;
    };
    struct Audio
    {
        QString codec; // caps name, "audio/mpeg"
        int mpegVersion = 0;
        int sampleRate = 0;
        int channels = 0;
    };
    struct Span
    {
        double start = 0; // seconds
        double end = 0;
        int samples = 0;
    };

    bool playable = false; // the discoverer read it without error
    QList<Video> video;
    QList<Audio> audio;
    std::optional<Span> videoSpan;
    std::optional<Span> audioSpan;
    QByteArrayList topLevelBoxes;

    static MovieProbe of(const QString& path);
    // The top-level boxes only, read from their headers: cheap enough to poll a file
    // that is still being written (a box not yet whole is left out).
    static QByteArrayList topLevelBoxesOf(const QString& path);
};
