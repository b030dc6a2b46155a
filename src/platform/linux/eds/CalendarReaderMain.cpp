// The calendar reader: one query of the app's calendar reading, in a process
// of its own. The expansion of repeating events runs in libical and the
// calendar factory's library, which nothing can stop once started; the app
// kills this process instead when its time is up, so nothing of it keeps
// running. The request comes on standard input, the records of what was read
// go to standard output as they are read (see CalendarReadRecord).
#include "platform/linux/eds/CalendarOccurrences.h"
#include "platform/linux/eds/CalendarReadRecord.h"
#include "platform/linux/eds/EventDates.h"
#include "platform/linux/eds/GObjectRef.h"

#include <QByteArray>
#include <QDateTime>
#include <QLoggingCategory>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <libecal/libecal.h>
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
    const std::optional<QByteArray> data = readRequest();
    const std::optional<CalendarReadRequest> request = data ? CalendarReadRequest::decoded(*data) : std::nullopt;
    if (!request) {
        // An app of another version, or a request past what is read.
        qCWarning(lcCalendar, "the calendar reader cannot read its request (%lld bytes)",
                  data ? qint64(data->size()) : -1LL);
        return CalendarReadRequest::refusedStatus;
    }

    GError* error = nullptr;
    auto registry = GObjectRef<ESourceRegistry>::adopt(e_source_registry_new_sync(nullptr, &error));
    if (!registry) {
        qCWarning(lcCalendar, "no calendar service: %s", error ? error->message : "");
        g_clear_error(&error);
        return 4;
    }
    QList<std::pair<GObjectRef<ECalClient>, QString>> calendars;
    for (const QString& uid : request->sourceUids) {
        auto source = GObjectRef<ESource>::adopt(e_source_registry_ref_source(registry.get(), qUtf8Printable(uid)));
        if (!source) {
            continue;
        }
        // Not waiting for a remote calendar to come online: its cache answers meanwhile.
        auto client = GObjectRef<ECalClient>::adopt(E_CAL_CLIENT(e_cal_client_connect_sync(
            source.get(), E_CAL_CLIENT_SOURCE_TYPE_EVENTS, static_cast<guint32>(-1), nullptr, &error)));
        if (!client) {
            qCWarning(lcCalendar, "cannot open calendar %s: %s", qUtf8Printable(uid), error ? error->message : "");
            g_clear_error(&error);
            continue;
        }
        e_cal_client_set_default_timezone(client.get(), localZone());
        calendars.append({std::move(client), uid});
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
