// The calendar reader: one query of the app's calendar reading, in a process
// of its own. The expansion of repeating events runs in libical and the
// calendar factory's library, which nothing can stop once started; the app
// kills this process instead when its time is up, so nothing of it keeps
// running. The request comes on standard input, the records of what was read
// go to standard output as they are read (see CalendarReadRecord). The app
// may start it ahead of its query: it reaches the calendars first, then waits
// for the request.
#include "platform/linux/eds/CalendarOccurrences.h"
#include "platform/linux/eds/CalendarReadRecord.h"
#include "platform/linux/eds/EventDates.h"
#include "platform/linux/eds/GObjectRef.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <libecal/libecal.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcCalendar)

namespace {

// The request is small: addresses, identifiers and the versions left out.
constexpr qsizetype maxRequestSize = 16 * 1024 * 1024;

bool writeAll(const QByteArray& data)
{
    const char* next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, next, size_t(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

std::optional<QByteArray> readRequest()
{
    QByteArray data;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            return std::nullopt;
        }
        if (read == 0) {
            return data;
        }
        if (data.size() + read > maxRequestSize) {
            return std::nullopt;
        }
        data.append(buffer, read);
    }
}

QString calendarAddress(ECalClient* client)
{
    gchar* value = nullptr;
    if (!e_client_get_backend_property_sync(E_CLIENT(client), E_CAL_BACKEND_PROPERTY_CAL_EMAIL_ADDRESS, &value, nullptr,
                                            nullptr)) {
        return {};
    }
    QString address = QString::fromUtf8(value).trimmed();
    g_free(value);
    return address;
}

// A calendar opened before the request came; the factory that served it may
// have gone since.
struct OpenCalendar
{
    GObjectRef<ECalClient> client;
    bool died = false;
};

// Says why a calendar did not open when `uid` is given.
GObjectRef<ECalClient> openCalendar(ESource* source, const char* uid)
{
    GError* error = nullptr;
    // Not waiting for a remote calendar to come online: its cache answers meanwhile.
    auto client = GObjectRef<ECalClient>::adopt(E_CAL_CLIENT(
        e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, static_cast<guint32>(-1), nullptr, &error)));
    if (!client) {
        if (uid) {
            qCWarning(lcCalendar, "cannot open calendar %s: %s", uid, error ? error->message : "");
        }
        g_clear_error(&error);
        return {};
    }
    e_cal_client_set_default_timezone(client.get(), localZone());
    return client;
}

class RecordWriter final : public OccurrenceSink
{
public:
    explicit RecordWriter(const CalendarReadRequest& request)
        : m_request(request)
        , m_skipped(request.skipped.cbegin(), request.skipped.cend())
        , m_stepsLeft(request.expansionSteps)
    {
    }

    qsizetype room() const override { return m_request.maxOccurrences - m_told; }
    qsizetype roomPerEvent() const override { return m_request.maxOccurrencesPerEvent; }
    bool skips(const EventVersion& version) const override { return m_skipped.contains(EventDigest::of(version)); }
    bool takeSteps(double steps) override
    {
        if (steps > m_stepsLeft) {
            return false;
        }
        m_stepsLeft -= steps;
        return true;
    }
    double maxStepsPerEvent() const override { return m_request.expansionStepsPerEvent; }

    void occurrences(QList<CalendarEvent> occurrences) override
    {
        m_told += occurrences.size();
        write({CalendarReadRecord::Kind::Occurrences, {}, std::move(occurrences)});
    }
    void leftOut(const EventVersion& version, CalendarReadRecord::Kind why) override { write({why, version, {}}); }
    void expansionStarts(const EventVersion& version) override
    {
        write({CalendarReadRecord::Kind::ExpansionStarts, version, {}});
    }
    void expansionEnds(const EventVersion& version) override
    {
        write({CalendarReadRecord::Kind::ExpansionEnds, version, {}});
    }
    void overBudget(const EventVersion& version) override
    {
        write({CalendarReadRecord::Kind::OverBudget, version, {}});
    }
    void tell(CalendarReadRecord::Kind kind) { write({kind, {}, {}}); }

private:
    void write(const CalendarReadRecord& record)
    {
        // The app has gone or stopped listening: nothing is left to do.
        if (!writeAll(record.framed())) {
            ::_exit(3);
        }
    }

    const CalendarReadRequest& m_request;
    QSet<EventDigest> m_skipped;
    double m_stepsLeft;
    qsizetype m_told = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // Whatever ends the app ends this too; an app that ended before this was
    // set (a moment after the start) is no longer the parent, whoever took
    // this process in (init, or a session's own reaper).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    bool parentRead = false;
    bool limitRead = false;
    const qint64 parent = argc == 3 ? QByteArray(argv[1]).toLongLong(&parentRead) : 0;
    const qint64 cpuSeconds = argc == 3 ? QByteArray(argv[2]).toLongLong(&limitRead) : 0;
    if (!parentRead || parent != ::getppid()) {
        return 1;
    }
    // Should the app be stopped without ending, the expansion still ends.
    if (limitRead && cpuSeconds > 0) {
        const rlimit limit {rlim_t(cpuSeconds), rlim_t(cpuSeconds)};
        ::setrlimit(RLIMIT_CPU, &limit);
    }
    std::signal(SIGPIPE, SIG_IGN);
    if (!writeAll(CalendarReadRecord::streamHeader())) {
        return 3;
    }

    GError* error = nullptr;
    auto registry = GObjectRef<ESourceRegistry>::adopt(e_source_registry_new_sync(nullptr, &error));
    if (!registry) {
        qCWarning(lcCalendar, "no calendar service: %s", error ? error->message : "");
        g_clear_error(&error);
        return 4;
    }
    // The calendars the app reads are those the registry has enabled.
    QHash<QString, std::shared_ptr<OpenCalendar>> opened;
    GList* sources = e_source_registry_list_enabled(registry.get(), E_SOURCE_EXTENSION_CALENDAR);
    for (GList* entry = sources; entry; entry = entry->next) {
        auto* source = E_SOURCE(entry->data);
        // One that does not open now is tried again, and told, if the request names it.
        if (auto client = openCalendar(source, nullptr)) {
            auto calendar = std::make_shared<OpenCalendar>(OpenCalendar {std::move(client), false});
            g_signal_connect(calendar->client.get(), "backend-died", G_CALLBACK(+[](EClient*, gpointer data) {
                                 static_cast<OpenCalendar*>(data)->died = true;
                             }),
                             calendar.get());
            opened.insert(QString::fromUtf8(e_source_get_uid(source)), std::move(calendar));
        }
    }
    g_list_free_full(sources, g_object_unref);

    const std::optional<QByteArray> data = readRequest();
    const std::optional<CalendarReadRequest> request = data ? CalendarReadRequest::decoded(*data) : std::nullopt;
    if (!request) {
        // An app of another version, or a request past what is read.
        qCWarning(lcCalendar, "the calendar reader cannot read its request (%lld bytes)",
                  data ? qint64(data->size()) : -1LL);
        return CalendarReadRequest::refusedStatus;
    }
    // What the calendar services told while this waited: a factory gone, a
    // calendar added.
    while (g_main_context_iteration(nullptr, FALSE)) { }
    QList<std::pair<GObjectRef<ECalClient>, QString>> calendars;
    for (const QString& uid : request->sourceUids) {
        const std::shared_ptr<OpenCalendar> calendar = opened.value(uid);
        if (calendar && !calendar->died) {
            calendars.append({calendar->client, uid});
            continue;
        }
        auto source = GObjectRef<ESource>::adopt(e_source_registry_ref_source(registry.get(), qUtf8Printable(uid)));
        if (!source) {
            continue;
        }
        if (auto client = openCalendar(source.get(), qUtf8Printable(uid))) {
            calendars.append({std::move(client), uid});
        }
    }

    RecordWriter writer(*request);
    QList<QString> addresses;
    for (const auto& [client, uid] : std::as_const(calendars)) {
        QString address = calendarAddress(client.get());
        addresses.append(address.isEmpty() ? request->identityAddress : address);
    }
    // The events that occur once first: no repeating one holds them up.
    if (request->readSingles) {
        for (qsizetype index = 0; index < calendars.size(); ++index) {
            readCalendarOccurrences(calendars[index].first.get(), calendars[index].second, addresses[index],
                                    time_t(request->from), time_t(request->to), false, writer);
        }
        writer.tell(CalendarReadRecord::Kind::SinglesRead);
    }
    for (qsizetype index = 0; index < calendars.size(); ++index) {
        readCalendarOccurrences(calendars[index].first.get(), calendars[index].second, addresses[index],
                                time_t(request->from), time_t(request->to), true, writer);
    }
    writer.tell(CalendarReadRecord::Kind::Done);
    return 0;
}
