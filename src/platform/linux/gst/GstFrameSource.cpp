#include "platform/linux/gst/GstFrameSource.h"

#include "platform/linux/gst/GstPicture.h"
#include "platform/linux/gst/GstRuntime.h"
#include "platform/linux/gst/X11MonitorArea.h"

#include <QByteArray>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

// What GStreamer's threads call: the handlers and whether the failure was told.
// Handlers are set before the pipeline runs and dropped only once it has stopped.
struct GstFrameSource::Callbacks
{
    FrameHandler onFrame;
    FailureHandler onFailure;
    std::atomic<bool> ended {false};

    void fail()
    {
        if (!ended.exchange(true)) {
            onFailure();
        }
    }

    static GstFlowReturn newSample(GstAppSink* sink, gpointer data)
    {
        auto* self = static_cast<Callbacks*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) {
            return GST_FLOW_EOS;
        }
        const GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer)) {
            gst_sample_unref(sample);
            return GST_FLOW_OK;
        }
        // The buffer's running time plus the pipeline's base time is the time on
        // its clock, the system's monotonic clock (GStreamer's default).
        const std::chrono::nanoseconds captureTime(GST_BUFFER_PTS(buffer)
                                                   + gst_element_get_base_time(GST_ELEMENT(sink)));
        self->onFrame(CapturedFrame {std::make_shared<GstPicture>(sample), captureTime});
        return GST_FLOW_OK;
    }

    static GstBusSyncReply busMessage(GstBus*, GstMessage* message, gpointer data)
    {
        auto* self = static_cast<Callbacks*>(data);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR || GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
            self->fail();
        }
        // Nothing reads this bus: keeping messages would only pile them up.
        return GST_BUS_DROP;
    }
};

namespace {

// How long the capture may take to run before the start counts as failed.
constexpr GstClockTime startTimeout = 5 * GST_SECOND;

} // namespace

GstFrameSource::GstFrameSource() = default;

GstFrameSource::~GstFrameSource()
{
    stop();
}

std::optional<QRect> GstFrameSource::displayArea()
{
    return x11MonitorArea();
}

bool GstFrameSource::start(QRect area, FrameHandler onFrame, FailureHandler onFailure)
{
    if (m_pipeline || area.isEmpty() || !GstRuntime::ensureInitialised()) {
        return false;
    }
    // Only numbers go into the description. The end coordinates are inclusive.
    const QByteArray description =
        QByteArrayLiteral("ximagesrc name=source use-damage=false show-pointer=true")
        + " startx=" + QByteArray::number(area.x()) + " starty=" + QByteArray::number(area.y()) + " endx="
        + QByteArray::number(area.x() + area.width() - 1) + " endy=" + QByteArray::number(area.y() + area.height() - 1)
        + " ! video/x-raw,framerate=10/1 ! appsink name=sink max-buffers=2 drop=true sync=false";
    GstElement* pipeline = GstRuntime::parsePipeline(description);
    if (!pipeline) {
        return false;
    }
    m_pipeline = pipeline;
    // The frames' times are read against the system's monotonic clock, as the
    // meeting's sound is.
    GstClock* systemClock = gst_system_clock_obtain();
    gst_pipeline_use_clock(GST_PIPELINE(m_pipeline), systemClock);
    gst_object_unref(systemClock);
    m_callbacks = new Callbacks {std::move(onFrame), std::move(onFailure)};

    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, &Callbacks::busMessage, m_callbacks, nullptr);
    gst_object_unref(bus);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(m_pipeline), "sink");
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = &Callbacks::newSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, m_callbacks, nullptr);
    gst_object_unref(sink);

    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        stop();
        return false;
    }
    GstState state = GST_STATE_NULL;
    const GstStateChangeReturn reached = gst_element_get_state(m_pipeline, &state, nullptr, startTimeout);
    if (reached == GST_STATE_CHANGE_FAILURE || reached == GST_STATE_CHANGE_ASYNC || state != GST_STATE_PLAYING
        || m_callbacks->ended) {
        stop();
        return false;
    }
    return true;
}

void GstFrameSource::stop()
{
    if (!m_pipeline) {
        return;
    }
    // Stopping joins the streaming thread: no callback runs once it returns.
    m_callbacks->ended = true;
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
    delete m_callbacks;
    m_callbacks = nullptr;
}
