/*
 * Examines a movie in three separate passes and gathers the results in one MovieProbe. GStreamer's
 * discoverer supplies the streams and their formats, a demuxing pipeline supplies the times and
 * sample counts of the video and audio tracks, and a walk over the box headers supplies the file's
 * layout. A pass that finds nothing leaves its fields at their defaults, so callers check playable
 * and the optional spans first. The span collectors are filled on GStreamer's streaming threads
 * and read once the pipeline has stopped.
 */
#include "MovieProbe.h"

#include <QFile>
#include <QUrl>
#include <QtEndian>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <mutex>

namespace {

void discover(const QString& path, MovieProbe& probe)
{
    GstDiscoverer* discoverer = gst_discoverer_new(10 * GST_SECOND, nullptr);
    // The discoverer wants a URI, not a path: a space in the file name becomes %20 here.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri.constData(), nullptr);
    // An info can come back even when discovery failed or timed out, so the result counts as well
    // as the pointer.
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
        probe.playable = true;
        GList* videos = gst_discoverer_info_get_video_streams(info);
        for (GList* item = videos; item; item = item->next) {
            auto* stream = GST_DISCOVERER_VIDEO_INFO(item->data);
            MovieProbe::Video video;
            GstCaps* caps = gst_discoverer_stream_info_get_caps(GST_DISCOVERER_STREAM_INFO(stream));
            // The name and profile strings belong to the caps, so they are copied into QStrings
            // before the caps are released. A missing profile gives a null QString.
            const GstStructure* structure = gst_caps_get_structure(caps, 0);
            video.codec = QString::fromUtf8(gst_structure_get_name(structure));
            video.profile = QString::fromUtf8(gst_structure_get_string(structure, "profile"));
            gst_caps_unref(caps);
            video.width = int(gst_discoverer_video_info_get_width(stream));
            video.height = int(gst_discoverer_video_info_get_height(stream));
            probe.video.append(video);
        }
        gst_discoverer_stream_info_list_free(videos);
        GList* audios = gst_discoverer_info_get_audio_streams(info);
        for (GList* item = audios; item; item = item->next) {
            auto* stream = GST_DISCOVERER_AUDIO_INFO(item->data);
            MovieProbe::Audio audio;
            GstCaps* caps = gst_discoverer_stream_info_get_caps(GST_DISCOVERER_STREAM_INFO(stream));
            const GstStructure* structure = gst_caps_get_structure(caps, 0);
            audio.codec = QString::fromUtf8(gst_structure_get_name(structure));
            // mpegVersion keeps its 0 when the caps have no such field.
            gst_structure_get_int(structure, "mpegversion", &audio.mpegVersion);
            gst_caps_unref(caps);
            audio.sampleRate = int(gst_discoverer_audio_info_get_sample_rate(stream));
            audio.channels = int(gst_discoverer_audio_info_get_channels(stream));
            probe.audio.append(audio);
        }
        gst_discoverer_stream_info_list_free(audios);
    }
    if (info) {
        gst_discoverer_info_unref(info);
    }
    g_object_unref(discoverer);
}

struct SpanCollector
{
    std::mutex mutex;
    std::optional<MovieProbe::Span> span;

    // Called on the sink's streaming thread when a sample arrives; data is the collector of that
    // track.
    static GstFlowReturn newSample(GstAppSink* sink, gpointer data)
    {
        auto* self = static_cast<SpanCollector*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        // No sample means the stream has ended or the sink is being stopped.
        if (!sample) {
            return GST_FLOW_EOS;
        }
        const GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (GST_BUFFER_PTS_IS_VALID(buffer)) {
            // A buffer stamped 1.0 s with a duration of 0.1 s covers 1.0 to 1.1; one without a
            // duration counts as an instant.
            const double start = double(GST_BUFFER_PTS(buffer)) / GST_SECOND;
            const double end =
                start + (GST_BUFFER_DURATION_IS_VALID(buffer) ? double(GST_BUFFER_DURATION(buffer)) / GST_SECOND : 0);
            const std::lock_guard lock(self->mutex);
            // The first sample sets both ends with a count of 0, and the lines below then count it
            // like the rest.
            if (!self->span) {
                self->span = MovieProbe::Span {start, end, 0};
            }
            // Minimum and maximum, not first and last: frames can arrive in decoding order, which
            // may differ from the order of their times.
            self->span->start = std::min(self->span->start, start);
            self->span->end = std::max(self->span->end, end);
            ++self->span->samples;
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
};

// Demuxes the whole file (without decoding) and notes each track's first and last times.
void demux(const QString& path, MovieProbe& probe)
{
    // The queues give each track its own thread, so one sink waiting for data does not hold up the
    // demuxer for the other. With sync=false samples pass as fast as they are read, not at playing
    // speed.
    GstElement* pipeline = gst_parse_launch("filesrc name=file ! qtdemux name=demux"
                                            " demux.video_0 ! queue ! appsink name=video sync=false"
                                            " demux.audio_0 ! queue ! appsink name=audio sync=false",
                                            nullptr);
    GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline), "file");
    g_object_set(file, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(file);
    SpanCollector video;
    SpanCollector audio;
    for (auto [name, collector] : {std::pair {"video", &video}, std::pair {"audio", &audio}}) {
        GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), name);
        GstAppSinkCallbacks callbacks {};
        callbacks.new_sample = &SpanCollector::newSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, collector, nullptr);
        gst_object_unref(sink);
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // An error, the end of the stream and the timeout all lead on: the spans then hold whatever
    // was seen until that moment.
    GstMessage* message =
        gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (message) {
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    // This stops the streaming threads, so the spans can be read below without the mutex and no
    // callback reaches a collector that has gone out of scope.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    probe.videoSpan = video.span;
    probe.audioSpan = audio.span;
}

} // namespace

MovieProbe MovieProbe::of(const QString& path)
{
    gst_init(nullptr, nullptr);
    MovieProbe probe;
    discover(path, probe);
    demux(path, probe);
    probe.topLevelBoxes = topLevelBoxesOf(path);
    return probe;
}

// Hops from header to header without reading the contents: a 24-byte box at 0 puts the next header
// at 24. A box is listed once its first eight bytes can be read.
QByteArrayList MovieProbe::topLevelBoxesOf(const QString& path)
{
    QFile file(path);
    QByteArrayList boxes;
    if (!file.open(QIODevice::ReadOnly)) {
        return boxes;
    }
    const qint64 size = file.size();
    qint64 at = 0;
    while (at + 8 <= size) {
        file.seek(at);
        const QByteArray header = file.read(16);
        if (header.size() < 8) {
            break;
        }
        quint64 length = qFromBigEndian<quint32>(header.constData());
        boxes.append(header.mid(4, 4));
        // A size of 1 means the real size follows the type as 64 bits, and 0 means the box runs to
        // the end of the file. If the 64-bit field is cut off, the length stays 1 and ends the
        // walk below.
        if (length == 1 && header.size() == 16) {
            length = qFromBigEndian<quint64>(header.constData() + 8);
        } else if (length == 0) {
            length = quint64(size - at);
        }
        // A box cannot be smaller than its own header, and a length of 0 would keep the walk in
        // place forever.
        if (length < 8) {
            boxes.append("<broken>");
            break;
        }
        at += qint64(length);
    }
    return boxes;
}
