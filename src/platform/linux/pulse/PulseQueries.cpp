/*
 * Wraps libpulse's introspection calls as queries that each give one optional value. A request
 * function starts an operation through Collected::ask(), libpulse's callbacks convert and collect
 * the entries, and the end of the operation passes them to the answer. The caller owns the
 * returned Pending: destroying it cancels the request without an answer, and a null one means that
 * nothing was started and no answer will come.
 */
#include "platform/linux/pulse/PulseQueries.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace PulseQueries {

Query::~Query()
{
    if (!m_operation) {
        return;
    }
    // Cleared before the cancel, which would otherwise report a state change to a query that is
    // being destroyed.
    pa_operation_set_state_callback(m_operation, nullptr, nullptr);
    if (pa_operation_get_state(m_operation) == PA_OPERATION_RUNNING) {
        // After this its callbacks never run, so what they fill may go.
        pa_operation_cancel(m_operation);
    }
    pa_operation_unref(m_operation);
}

bool Query::watch(pa_operation* operation)
{
    if (!operation) {
        return false;
    }
    m_operation = operation;
    pa_operation_set_state_callback(operation, &Query::stateChanged, this);
    return true;
}

void Query::stateChanged(pa_operation* operation, void* self)
{
    // An operation can also end as cancelled, for example when its context disconnects; the answer
    // then gets no value.
    const pa_operation_state_t state = pa_operation_get_state(operation);
    if (state != PA_OPERATION_RUNNING) {
        // The answer may drop this query: nothing of it is touched after.
        static_cast<Query*>(self)->ended(state == PA_OPERATION_DONE);
    }
}

namespace {

AudioSourceInfo sourceInfo(const pa_source_info& info)
{
    // The strings are copied because libpulse's structure is valid only during the callback. An
    // idle or suspended source counts as not running.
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
    // A null name becomes an empty array.
    return QByteArray(info.monitor_source_name);
}

// A whole decimal number, without sign or blanks, that fits a process id.
std::optional<qint64> processIdFrom(const char* text)
{
    if (!text) {
        return std::nullopt;
    }
    const QByteArray digits(text);
    if (digits.isEmpty() || digits.size() > 10
        || !std::all_of(digits.cbegin(), digits.cend(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // Ten digits always fit a qint64, so this cannot overflow. The range check still matters:
    // "4294967295" has ten digits but exceeds 2147483647, and "0" is refused too.
    const qint64 value = digits.toLongLong();
    if (value <= 0 || value > std::numeric_limits<qint32>::max()) {
        return std::nullopt;
    }
    return value;
}

SourceOutput sourceOutput(const pa_source_output_info& info)
{
    // The property list may be null. Without a usable process id the field stays empty, which
    // differs from every real id when compared.
    const char* peaks = info.proplist ? pa_proplist_gets(info.proplist, "resample.peaks") : nullptr;
    return SourceOutput {
        .source = info.source,
        .hasClient = info.client != PA_INVALID_INDEX,
        .corked = info.corked != 0,
        // PulseAudio names the resampler; PipeWire sets a property.
        .peakDetect = (info.resample_method && qstrcmp(info.resample_method, "peaks") == 0)
                      || (peaks && qstrcmp(peaks, "true") == 0),
        .processId =
            processIdFrom(info.proplist ? pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID) : nullptr),
    };
}

ServerDefaults defaults(const pa_server_info& info)
{
    // A default the server does not report becomes an empty name, which source() and sinkMonitor()
    // turn down.
    return ServerDefaults {QByteArray(info.default_source_name), QByteArray(info.default_sink_name)};
}

// Collects the entries of one answer; a negative eol is the server's refusal.
// A list answers with all it got; a single item answers none when it got none.
template<typename Info, auto convert, bool isList>
class Collected final : public Query
{
public:
    using Entry = decltype(convert(std::declval<const Info&>()));
    using Value = std::conditional_t<isList, QList<Entry>, Entry>;

    static Pending ask(Answer<Value> answer, const std::function<pa_operation*(void* self)>& start)
    {
        // The query is on the heap before the request starts because libpulse keeps its address as
        // user data for the callbacks.
        auto query = std::unique_ptr<Collected>(new Collected(std::move(answer)));
        if (!query->watch(start(query.get()))) {
            return nullptr;
        }
        return query;
    }

    // The shape of a list answer.
    static void collect(pa_context*, const Info* info, int eol, void* self)
    {
        static_cast<Collected*>(self)->add(info, eol);
    }
    // The shape of the server's one-off answer.
    static void collectOne(pa_context*, const Info* info, void* self) { static_cast<Collected*>(self)->add(info, 0); }

private:
    explicit Collected(Answer<Value> answer)
        : m_answer(std::move(answer))
    {
    }

    void add(const Info* info, int eol)
    {
        // For a source found by name, the entry comes with eol 0 and is kept, then a positive eol
        // with no entry is ignored. An unknown name brings a negative eol, so the answer is empty.
        if (eol < 0) {
            m_refused = true;
        } else if (eol == 0 && info) {
            m_entries.append(convert(*info));
        }
    }

    void ended(bool completed) override
    {
        std::optional<Value> value;
        // An empty list is still a value, so a caller can tell "no sources" from a refusal. A
        // single item without an entry gives no value.
        if (completed && !m_refused) {
            if constexpr (isList) {
                value = std::move(m_entries);
            } else if (!m_entries.isEmpty()) {
                value = std::move(m_entries.first());
            }
        }
        // The answer may drop this query.
        std::exchange(m_answer, {})(std::move(value));
    }

    Answer<Value> m_answer;
    QList<Entry> m_entries;
    // Kept apart from the operation's state, since a refused request can still end as done.
    bool m_refused = false;
};

} // namespace

Pending serverDefaults(pa_context* context, Answer<ServerDefaults> answer)
{
    using Asked = Collected<pa_server_info, &defaults, false>;
    return Asked::ask(std::move(answer),
                      [&](void* self) { return pa_context_get_server_info(context, &Asked::collectOne, self); });
}

Pending sources(pa_context* context, Answer<QList<AudioSourceInfo>> answer)
{
    using Asked = Collected<pa_source_info, &sourceInfo, true>;
    return Asked::ask(std::move(answer),
                      [&](void* self) { return pa_context_get_source_info_list(context, &Asked::collect, self); });
}

Pending source(pa_context* context, const QByteArray& name, Answer<AudioSourceInfo> answer)
{
    using Asked = Collected<pa_source_info, &sourceInfo, false>;
    // The answer is not called for an empty name, so callers must check the returned pointer.
    if (name.isEmpty()) {
        return nullptr;
    }
    // Capturing by reference is enough because ask() calls this before it returns.
    return Asked::ask(std::move(answer), [&](void* self) {
        return pa_context_get_source_info_by_name(context, name.constData(), &Asked::collect, self);
    });
}

Pending sinkMonitor(pa_context* context, const QByteArray& sinkName, Answer<QByteArray> answer)
{
    using Asked = Collected<pa_sink_info, &monitorName, false>;
    if (sinkName.isEmpty()) {
        return nullptr;
    }
    return Asked::ask(std::move(answer), [&](void* self) {
        return pa_context_get_sink_info_by_name(context, sinkName.constData(), &Asked::collect, self);
    });
}

Pending sourceOutputs(pa_context* context, Answer<QList<SourceOutput>> answer)
{
    using Asked = Collected<pa_source_output_info, &sourceOutput, true>;
    // Entries are converted as they arrive, and the answer runs once, after the last one.
    return Asked::ask(std::move(answer), [&](void* self) {
        return pa_context_get_source_output_info_list(context, &Asked::collect, self);
    });
}

} // namespace PulseQueries
