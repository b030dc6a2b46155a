#pragma once

#include "platform/AudioSourceDirectory.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <pulse/pulseaudio.h>

// Questions to the sound server, asked on the loop thread with a ready
// context. Each hands its answer to a callback on that thread, once: none
// when the server refused or the context died first. Dropping the returned
// query cancels it without a call. A null query was refused at once, and its
// callback is never called.
namespace PulseQueries {

// One running question; owns its libpulse operation.
class Query
{
public:
    virtual ~Query();

protected:
    Query() = default;
    // Takes the operation's reference; false when there is none.
    bool watch(pa_operation* operation);
    // The operation is over: completed, or cancelled by the server or the context.
    virtual void ended(bool completed) = 0;

private:
    static void stateChanged(pa_operation* operation, void* self);

    pa_operation* m_operation = nullptr;
};

using Pending = std::unique_ptr<Query>;

template<typename Value>
using Answer = std::function<void(std::optional<Value>)>;

struct ServerDefaults
{
    QByteArray sourceName;
    QByteArray sinkName;
};

[[nodiscard]] Pending serverDefaults(pa_context* context, Answer<ServerDefaults> answer);
[[nodiscard]] Pending sources(pa_context* context, Answer<QList<AudioSourceInfo>> answer);
[[nodiscard]] Pending source(pa_context* context, const QByteArray& name, Answer<AudioSourceInfo> answer);
// The name of the monitor source that carries what the sink plays.
[[nodiscard]] Pending sinkMonitor(pa_context* context, const QByteArray& sinkName, Answer<QByteArray> answer);

// One stream recording from a source.
struct SourceOutput
{
    quint32 source = PA_INVALID_INDEX;
    // Streams that a module opens for itself (loopback, echo cancelling) have
    // no client.
    bool hasClient = false;
    bool corked = false;
    // A level meter: the server hands it peaks, not audio.
    bool peakDetect = false;
    // The recording process as its client states it, when it does.
    std::optional<qint64> processId;
};

[[nodiscard]] Pending sourceOutputs(pa_context* context, Answer<QList<SourceOutput>> answer);

} // namespace PulseQueries
