#include "platform/linux/gst/GstMovieWriter.h"

#include "platform/linux/gst/FragmentedMovie.h"
#include "platform/linux/gst/GstPicture.h"
#include "platform/linux/gst/GstRuntime.h"

#include <QFile>
#include <QLoggingCategory>

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

Q_LOGGING_CATEGORY(lcMovie, "tamso.movie")

namespace {

constexpr int sampleRate = 16000;
constexpr int bitrateKbps = 3000;
constexpr int keyFrameInterval = 50;
constexpr int bytesPerSample = 2;
// A frame waits for the encoder only while fewer than this many do.
constexpr guint64 maxQueuedFrames = 5;
// Audio waits for the muxer, which waits for the video encoder, up to this much; more is
// refused. On a busy machine the encoder falls seconds behind, and refused sound is lost
// from the movie: ten seconds of it are only 320 kB.
constexpr guint64 maxQueuedAudioBytes = 10 * sampleRate * bytesPerSample;

GstClockTime clockTime(std::chrono::nanoseconds time)
{
    return GstClockTime(time.count());
}

} // namespace

// The writer's bus, read by no loop: the pipeline's threads mark a failure here
// and keep only the messages finish() waits for.
struct GstMovieWriter::Bus
{
    std::atomic<bool> failed {false};

    static GstBusSyncReply message(GstBus*, GstMessage* message, gpointer data)
    {
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR:
            static_cast<Bus*>(data)->failed = true;
            return GST_BUS_PASS;
        case GST_MESSAGE_EOS:
            return GST_BUS_PASS;
        default:
            return GST_BUS_DROP;
        }
    }
};

namespace {

// The raw format each encoder takes and the encoder with the movie's rate and
// key frames; all deliver H.264 High.
QByteArray encoderStage(const QByteArray& encoder)
{
    const QByteArray bitrate = QByteArray::number(bitrateKbps);
    const QByteArray keyFrames = QByteArray::number(keyFrameInterval);
    if (encoder == "vah264enc")
        return "NV12 ! vah264enc bitrate=" + bitrate + " key-int-max=" + keyFrames + " ! h264parse";
    if (encoder == "vaapih264enc")
        return "NV12 ! vaapih264enc bitrate=" + bitrate + " keyframe-period=" + keyFrames + " ! h264parse";
    // x264 takes every core it finds; a meeting needs the rest. Two slices keep up
    // with 10 frames a second at 2560 × 1440 and cost less in all than four (49 % of
    // a core against 55 % for the whole recorder, measured with a moving window).
    constexpr int encoderThreads = 2;
    return "I420 ! x264enc bitrate=" + bitrate + " key-int-max=" + keyFrames
           + " speed-preset=veryfast tune=zerolatency threads=" + QByteArray::number(encoderThreads);
}

bool registryHas(const QByteArray& element)
{
    GstElementFactory* factory = gst_element_factory_find(element.constData());
    if (!factory)
        return false;
    gst_object_unref(factory);
    return true;
}

} // namespace

const QList<QByteArray>& GstMovieWriter::encoders()
{
    static const QList<QByteArray> all {"vah264enc", "vaapih264enc", "x264enc"};
    return all;
}

GstMovieWriter::GstMovieWriter(Registry registry)
    : m_registry(registry ? std::move(registry) : Registry(registryHas))
{
}

GstMovieWriter::~GstMovieWriter()
{
    cancel();
}

bool GstMovieWriter::open(const QString& path, QSize pictureSize, QSize movieSize)
{
    if (m_pipeline || pictureSize.isEmpty() || movieSize.isEmpty() || !GstRuntime::missingElements().isEmpty()) {
        return false;
    }
    for (const QByteArray& encoder : encoders()) {
        const bool last = encoder == encoders().constLast();
        // The GPU's encoders need the parser that hands their stream to the muxer.
        if (!last && (!m_registry(encoder) || !m_registry("h264parse")))
            continue;
        if (openWith(encoder, path, pictureSize, movieSize)) {
            m_encoder = encoder;
            qCInfo(lcMovie) << "movie encoder:" << encoder;
            return true;
        }
        if (last)
            return false;
        // A GPU encoder that is listed but cannot run here: the next one takes over.
        QFile::remove(path);
        qCInfo(lcMovie) << "movie encoder" << encoder << "does not run here";
    }
    return false;
}

bool GstMovieWriter::openWith(const QByteArray& encoder, const QString& path, QSize pictureSize, QSize movieSize)
{
    // Only numbers go into the description; the path is set as a property.
    const QByteArray description =
        QByteArrayLiteral("appsrc name=video format=time ! videoconvert ! videoscale add-borders=false")
        + " ! video/x-raw,pixel-aspect-ratio=1/1,width=" + QByteArray::number(movieSize.width())
        + ",height=" + QByteArray::number(movieSize.height()) + ",format=" + encoderStage(encoder)
        + " ! video/x-h264,profile=high"
          " ! mp4mux name=mux fragment-duration=2000 fragment-mode=first-moov-then-finalise"
          " ! filesink name=file"
          " appsrc name=audio format=time ! audioconvert ! avenc_aac bitrate=32000 ! mux.";
    GstElement* pipeline = GstRuntime::parsePipeline(description);
    if (!pipeline) {
        return false;
    }
    m_pipeline = pipeline;
    m_bus = new Bus;
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, &Bus::message, m_bus, nullptr);
    gst_object_unref(bus);

    GstElement* file = gst_bin_get_by_name(GST_BIN(m_pipeline), "file");
    g_object_set(file, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(file);

    m_videoSource = gst_bin_get_by_name(GST_BIN(m_pipeline), "video");
    m_videoCaps =
        gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, pictureSize.width(),
                            "height", G_TYPE_INT, pictureSize.height(), "framerate", GST_TYPE_FRACTION, 10, 1, nullptr);
    gst_app_src_set_caps(GST_APP_SRC(m_videoSource), m_videoCaps);

    m_audioSource = gst_bin_get_by_name(GST_BIN(m_pipeline), "audio");
    GstCaps* audioCaps =
        gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, sampleRate, "channels",
                            G_TYPE_INT, 1, "layout", G_TYPE_STRING, "interleaved", nullptr);
    gst_app_src_set_caps(GST_APP_SRC(m_audioSource), audioCaps);
    gst_caps_unref(audioCaps);
    // Our own check refuses audio first; appsrc must never block or signal.
    gst_app_src_set_max_bytes(GST_APP_SRC(m_audioSource), 4 * maxQueuedAudioBytes);

    // The file is created on the way to PLAYING: a folder that is missing or not
    // writable fails here.
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE || m_bus->failed) {
        cancel();
        return false;
    }
    return true;
}

bool GstMovieWriter::isWriting() const
{
    return m_pipeline && !m_bus->failed;
}

bool GstMovieWriter::appendVideo(const CapturedFrame& frame, std::chrono::nanoseconds time)
{
    const auto* picture = dynamic_cast<const GstPicture*>(frame.picture.get());
    if (!isWriting() || !picture) {
        return false;
    }
    GstBuffer* captured = gst_sample_get_buffer(picture->sample());
    const gsize frameBytes = captured ? gst_buffer_get_size(captured) : 0;
    if (frameBytes == 0
        || gst_app_src_get_current_level_bytes(GST_APP_SRC(m_videoSource)) >= maxQueuedFrames * frameBytes) {
        return false;
    }
    // The capture's caps say what the pixels are; the converter takes any.
    GstCaps* caps = gst_sample_get_caps(picture->sample());
    if (caps && !gst_caps_is_equal(caps, m_videoCaps)) {
        gst_caps_replace(&m_videoCaps, caps);
        gst_app_src_set_caps(GST_APP_SRC(m_videoSource), m_videoCaps);
    }
    // A new buffer over the same memory, stamped with the movie's time.
    GstBuffer* buffer = gst_buffer_copy(captured);
    GST_BUFFER_PTS(buffer) = clockTime(time);
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(buffer) = GST_CLOCK_TIME_NONE;
    return gst_app_src_push_buffer(GST_APP_SRC(m_videoSource), buffer) == GST_FLOW_OK;
}

bool GstMovieWriter::appendAudio(const QByteArray& pcm, std::chrono::nanoseconds time)
{
    if (!isWriting() || pcm.isEmpty() || pcm.size() % bytesPerSample != 0
        || gst_app_src_get_current_level_bytes(GST_APP_SRC(m_audioSource)) >= maxQueuedAudioBytes) {
        return false;
    }
    GstBuffer* buffer = gst_buffer_new_memdup(pcm.constData(), gsize(pcm.size()));
    GST_BUFFER_PTS(buffer) = clockTime(time);
    GST_BUFFER_DURATION(buffer) =
        gst_util_uint64_scale_int(guint64(pcm.size() / bytesPerSample), GST_SECOND, sampleRate);
    return gst_app_src_push_buffer(GST_APP_SRC(m_audioSource), buffer) == GST_FLOW_OK;
}

bool GstMovieWriter::finish(std::chrono::milliseconds timeout)
{
    if (!isWriting()) {
        cancel();
        return false;
    }
    gst_app_src_end_of_stream(GST_APP_SRC(m_videoSource));
    gst_app_src_end_of_stream(GST_APP_SRC(m_audioSource));
    GstBus* bus = gst_element_get_bus(m_pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, GstClockTime(timeout.count()) * GST_MSECOND,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    const bool complete = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS && !m_bus->failed;
    if (message) {
        gst_message_unref(message);
    }
    cancel();
    return complete;
}

void GstMovieWriter::cancel()
{
    if (!m_pipeline) {
        return;
    }
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_videoSource);
    gst_object_unref(m_audioSource);
    gst_caps_unref(m_videoCaps);
    gst_object_unref(m_pipeline);
    m_videoSource = nullptr;
    m_audioSource = nullptr;
    m_videoCaps = nullptr;
    m_pipeline = nullptr;
    delete m_bus;
    m_bus = nullptr;
}

bool GstMovieWriter::holdsPlayablePart(const QString& path) const
{
    return FragmentedMovie::holdsCompleteFragment(path);
}
