#include "platform/linux/pulse/PulseQueries.h"

#include "platform/linux/pulse/PulseConnection.h"

#include <utility>

namespace PulseQueries {

namespace {

AudioSourceInfo sourceInfo(const pa_source_info& info)
{
    return AudioSourceInfo {
        .index = info.index,
        .name = QString::fromUtf8(info.name),
        .description = QString::fromUtf8(info.description),
        .isMonitor = info.monitor_of_sink != PA_INVALID_INDEX,
        .isRunning = info.state == PA_SOURCE_RUNNING,
    };
}

QByteArray monitorName(const pa_sink_info& info)
{
    return QByteArray(info.monitor_source_name);
}

// Collects the entries of a list answer; a negative eol is the server's refusal.
template<typename Info, auto convert>
struct ListAnswer
{
    QList<decltype(convert(std::declval<const Info&>()))> entries;
    bool refused = false;

    static void collect(pa_context*, const Info* info, int eol, void* userdata)
    {
        auto* answer = static_cast<ListAnswer*>(userdata);
        if (eol < 0) {
            answer->refused = true;
        } else if (eol == 0 && info) {
            answer->entries.append(convert(*info));
        }
    }
};

using SourceAnswer = ListAnswer<pa_source_info, &sourceInfo>;
using MonitorAnswer = ListAnswer<pa_sink_info, &monitorName>;

} // namespace

std::optional<ServerDefaults> serverDefaults(PulseConnection& connection, pa_context* context)
{
    std::optional<ServerDefaults> defaults;
    const bool answered = connection.finish(pa_context_get_server_info(
        context,
        [](pa_context*, const pa_server_info* info, void* userdata) {
            if (info) {
                *static_cast<std::optional<ServerDefaults>*>(userdata) =
                    ServerDefaults {QByteArray(info->default_source_name), QByteArray(info->default_sink_name)};
            }
        },
        &defaults));
    return answered ? defaults : std::nullopt;
}

std::optional<QList<AudioSourceInfo>> sources(PulseConnection& connection, pa_context* context)
{
    using Answer = SourceAnswer;
    Answer answer;
    if (!connection.finish(pa_context_get_source_info_list(context, &Answer::collect, &answer)) || answer.refused) {
        return std::nullopt;
    }
    return answer.entries;
}

std::optional<AudioSourceInfo> source(PulseConnection& connection, pa_context* context, const QByteArray& name)
{
    using Answer = SourceAnswer;
    Answer answer;
    if (name.isEmpty()
        || !connection.finish(pa_context_get_source_info_by_name(context, name.constData(), &Answer::collect, &answer))
        || answer.refused || answer.entries.isEmpty()) {
        return std::nullopt;
    }
    return answer.entries.first();
}

std::optional<QByteArray> sinkMonitor(PulseConnection& connection, pa_context* context, const QByteArray& sinkName)
{
    using Answer = MonitorAnswer;
    Answer answer;
    if (sinkName.isEmpty()
        || !connection.finish(
            pa_context_get_sink_info_by_name(context, sinkName.constData(), &Answer::collect, &answer))
        || answer.refused || answer.entries.isEmpty() || answer.entries.first().isEmpty()) {
        return std::nullopt;
    }
    return answer.entries.first();
}

} // namespace PulseQueries
