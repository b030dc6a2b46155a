#pragma once

#include "platform/AudioSourceDirectory.h"

#include <QByteArray>
#include <QList>

#include <optional>
#include <pulse/pulseaudio.h>

class PulseConnection;

// Synchronous questions to the sound server. Each needs the connection's lock
// held, off the loop thread, and a ready context; each is none when the server
// does not answer in time or refuses (the context's error then says why).
namespace PulseQueries {

struct ServerDefaults
{
    QByteArray sourceName;
    QByteArray sinkName;
};

std::optional<ServerDefaults> serverDefaults(PulseConnection& connection, pa_context* context);
std::optional<QList<AudioSourceInfo>> sources(PulseConnection& connection, pa_context* context);
std::optional<AudioSourceInfo> source(PulseConnection& connection, pa_context* context, const QByteArray& name);
// The name of the monitor source that carries what the sink plays.
std::optional<QByteArray> sinkMonitor(PulseConnection& connection, pa_context* context, const QByteArray& sinkName);

} // namespace PulseQueries
