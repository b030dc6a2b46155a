#pragma once

#include <QStringList>

// GStreamer for the whole process: initialised once, on first use.
namespace GstRuntime {

// Initialises GStreamer when it is not yet; false when it cannot be.
bool ensureInitialised();
// The element factories the screen capture and the movie writer build their
// pipelines from that are not installed. Plugins load only at run time, so a
// missing package shows here, not at build time.
QStringList missingElements();

} // namespace GstRuntime
