#pragma once

#include <QByteArray>
#include <QStringList>

typedef struct _GstElement GstElement;

// GStreamer for the whole process: initialised once, on first use.
namespace GstRuntime {

// Initialises GStreamer when it is not yet; false when it cannot be.
bool ensureInitialised();
// The element factories the screen capture and the movie writer build their
// pipelines from that are not installed. Plugins load only at run time, so a
// missing package shows here, not at build time.
QStringList missingElements();
// The pipeline a description builds, or null when it does not parse whole
// (a pipeline that parsed only in part is released).
GstElement* parsePipeline(const QByteArray& description);

} // namespace GstRuntime
