/*
 * Starts GStreamer once per process, looks up the needed element factories and turns descriptions
 * into pipelines. parsePipeline() does not initialise anything itself, so ensureInitialised() has
 * to succeed first.
 */
#include "platform/linux/gst/GstRuntime.h"

#include <gst/gst.h>
#include <mutex>

namespace GstRuntime {

bool ensureInitialised()
{
    static std::once_flag once;
    static bool initialised = false;
    // Concurrent first callers wait here for one attempt; a failed one is remembered, not retried.
    std::call_once(once, [] { initialised = gst_init_check(nullptr, nullptr, nullptr); });
    return initialised;
}

QStringList missingElements()
{
    static constexpr const char* required[] = {
        "ximagesrc",    "appsink",   "appsrc", "videoconvert", "videoscale", "x264enc",
        "audioconvert", "avenc_aac", "mp4mux", "filesink",     "capsfilter",
    };
    const bool initialised = ensureInitialised();
    QStringList missing;
    for (const char* name : required) {
        // Without a working GStreamer no lookup is made and every name is reported missing.
        GstElementFactory* factory = initialised ? gst_element_factory_find(name) : nullptr;
        if (factory) {
            gst_object_unref(factory);
        } else {
            missing.append(QString::fromLatin1(name));
        }
    }
    return missing;
}

GstElement* parsePipeline(const QByteArray& description)
{
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.constData(), &error);
    // The parser can return an element and still set an error, so the error decides.
    if (error) {
        g_error_free(error);
        if (pipeline) {
            gst_object_unref(pipeline);
        }
        return nullptr;
    }
    return pipeline;
}

} // namespace GstRuntime
