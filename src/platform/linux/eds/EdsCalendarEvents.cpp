/*
 * Keeps the list of calendars that open through Evolution Data Server, and answers a span of time
 * by handing their identifiers to a reader process run through CalendarQuery. A connect goes from
 * reconnect() to the registry, then to one asynchronous call per enabled calendar, and ends in
 * finish(), which swaps in the new list, sets the status and emits connectEnded. Each connect
 * raises m_generation, and an answer that carries an older number is dropped. One query runs at a
 * time, and the digests of events left out go along with the next request so that its reader skips
 * them.
 */
#include "platform/linux/eds/EdsCalendarEvents.h"

#include "platform/linux/eds/CalendarConnect.h"
#include "platform/linux/eds/CalendarQuery.h"
#include "platform/linux/eds/GObjectRef.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorosignal.h>

#include <libecal/libecal.h>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcCalendar)

struct EdsCalendarEvents::Calendar
{
    // Null when the calendar did not open, which calendarConnected() tests. A request carries only
    // the identifier, as the reader opens its own clients.
    GObjectRef<ECalClient> client;
    QString sourceUid;
};

// What an asynchronous call of one connect needs when it answers: the answer
// of a connect that was followed by another, or of a destroyed object, is
// dropped.
struct EdsCalendarEvents::Pending
{
    QPointer<EdsCalendarEvents> target;
    quint64 generation = 0;
    std::size_t slot = 0;
    QString sourceUid;

    // The target is tested first: the pointer is null once the object is destroyed, and its
    // generation cannot be read then.
    EdsCalendarEvents* current() const
    {
        return target && target->m_generation == generation ? target.data() : nullptr;
    }
};

namespace {

using Calendars = std::vector<std::shared_ptr<const EdsCalendarEvents::Calendar>>;

// Takes over the string and frees it. Null gives an empty text.
QString takeText(gchar* utf8)
{
    QString text = QString::fromUtf8(utf8).trimmed();
    g_free(utf8);
    return text;
}

using Answer = std::optional<QList<CalendarEvent>>;

} // namespace

// With one second to answer, CalendarReaders allows each reader 1 + 2 = 3 seconds of processor
// time.
EdsCalendarEvents::EdsCalendarEvents(QObject* parent)
    : EdsCalendarEvents(std::chrono::seconds(1), defaultReaderPath(), parent)
{
}

EdsCalendarEvents::EdsCalendarEvents(std::chrono::milliseconds answerWithin, QString readerPath, QObject* parent)
    : QObject(parent)
    , m_answerWithin(answerWithin)
    , m_readers(std::move(readerPath), answerWithin)
    , m_calendars(std::make_shared<const Calendars>())
{
    reconnect();
}

EdsCalendarEvents::~EdsCalendarEvents()
{
    // The reader goes with its query.
    delete std::exchange(m_query, nullptr);
    if (m_cancellable) {
        // Calls still under way may answer after this object is gone; their Pending then finds no
        // target.
        g_cancellable_cancel(m_cancellable);
        g_object_unref(m_cancellable);
    }
    if (m_registry) {
        // The handlers hold a bare pointer to this object, and the registry may outlive the
        // reference dropped here.
        g_signal_handlers_disconnect_by_data(m_registry, this);
        g_object_unref(m_registry);
    }
}

CalendarAuthorization EdsCalendarEvents::authorizationStatus()
{
    return m_status;
}

QCoro::Task<bool> EdsCalendarEvents::requestAccess()
{
    const QPointer<EdsCalendarEvents> self(this);
    reconnect();
    // reconnect() may have ended already, when the registry is there but has no enabled calendar.
    // Waiting then would miss the signal, which was emitted before.
    if (m_connecting) {
        co_await qCoro(this, &EdsCalendarEvents::connectEnded);
    }
    co_return self && self->m_status == CalendarAuthorization::FullAccess;
}

QFuture<std::optional<QList<CalendarEvent>>> EdsCalendarEvents::events(const QDateTime& from, const QDateTime& to)
{
    // A call made while a query runs shares its answer, which covers the span the first caller
    // asked for.
    if (m_query) {
        return m_query->answer();
    }
    // No calendars or an invalid time gives an empty list at once, not the missing value the
    // answer type also allows.
    if (m_calendars->empty() || !from.isValid() || !to.isValid()) {
        return QtFuture::makeReadyFuture(Answer(QList<CalendarEvent>()));
    }
    m_queried = true;
    CalendarReadRequest request;
    request.from = from.toSecsSinceEpoch();
    request.to = to.toSecsSinceEpoch();
    // The reader falls back on this address for a calendar that tells none of its own.
    request.identityAddress = identityAddress();
    for (const auto& calendar : *m_calendars) {
        request.sourceUids.append(calendar->sourceUid);
    }
    request.skipped = m_leftOut.values();
    request.maxOccurrences = qint32(maxOccurrences);
    request.maxOccurrencesPerEvent = qint32(maxOccurrencesPerEvent);
    request.expansionSteps = maxQueryExpansionSteps;
    request.expansionStepsPerEvent = maxExpansionSteps;
    m_query = new CalendarQuery(m_readers, std::move(request), m_answerWithin, m_answerWithin / eventShareOfTime, this);
    connect(m_query, &CalendarQuery::leftOut, this, &EdsCalendarEvents::leftOut);
    connect(m_query, &CalendarQuery::overBudget, this, &EdsCalendarEvents::overBudget);
    // Whatever the reader could not read, the next request asks without the
    // events left out: the app is never left without answers for good.
    connect(m_query, &CalendarQuery::refused, this, [this] { m_leftOut.clear(); });
    connect(m_query, &CalendarQuery::finished, this, [this] {
        // Not from inside its own signal.
        std::exchange(m_query, nullptr)->deleteLater();
        m_readers.startAhead();
    });
    return m_query->answer();
}

QString EdsCalendarEvents::defaultReaderPath()
{
    const QDir bin(QCoreApplication::applicationDirPath());
    // An app in /usr/bin looks under /usr/libexec. Nothing here checks that the reader exists.
    return QFileInfo(bin.filePath(u"../libexec/tamso-rorev/tamso-calendar-reader"_s)).absoluteFilePath();
}

void EdsCalendarEvents::leftOut(const EventVersion& version, CalendarReadRecord::Kind why)
{
    if (!m_leftOut.insert(EventDigest::of(version))) {
        return;
    }
    // Said once per version of the event: the calendar is read again every minute.
    const char* reason = why == CalendarReadRecord::Kind::Malformed   ? "its dates are malformed"
                         : why == CalendarReadRecord::Kind::TooCostly ? "it repeats too often to read"
                                                                      : "reading it took too long";
    qCWarning(lcCalendar, "an event is left out until it changes, %s: %s", reason,
              qUtf8Printable(version.uid.left(200)));
}

void EdsCalendarEvents::overBudget(const EventVersion& version)
{
    // Remembered only to warn once per version: unlike m_leftOut this is not sent as skipped, so a
    // later query may still read the event.
    if (m_overBudget.insert(EventDigest::of(version))) {
        qCWarning(lcCalendar, "a repeating event is not read, the query's budget went to events nearer now: %s",
                  qUtf8Printable(version.uid.left(200)));
    }
}

void EdsCalendarEvents::reconnect()
{
    // Raised before anything is cancelled or started, so that whatever an earlier connect still
    // answers no longer matches.
    ++m_generation;
    m_connecting = true;
    if (m_cancellable) {
        g_cancellable_cancel(m_cancellable);
        g_object_unref(m_cancellable);
    }
    m_cancellable = g_cancellable_new();
    // A registry once obtained is kept, and its signals stay connected; only the calendars are
    // opened again.
    if (m_registry) {
        connectCalendars();
        return;
    }
    e_source_registry_new(
        m_cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            // Frees the Pending on every path, also when the answer is dropped. A registry that
            // comes too late is released by its GObjectRef in the same way.
            const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            GError* error = nullptr;
            auto registry = GObjectRef<ESourceRegistry>::adopt(e_source_registry_new_finish(result, &error));
            EdsCalendarEvents* self = pending->current();
            if (!registry && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
                qCWarning(lcCalendar, "no calendar service: %s", error ? error->message : "");
            }
            g_clear_error(&error);
            if (self) {
                self->registryReady(registry.release());
            }
        },
        new Pending {this, m_generation, 0, {}});
}

void EdsCalendarEvents::reconnectSoon()
{
    if (m_reconnectQueued) {
        return;
    }
    // The registry tells of each source on its own: one connect follows them all.
    m_reconnectQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_reconnectQueued = false;
            reconnect();
        },
        Qt::QueuedConnection);
}

void EdsCalendarEvents::registryReady(ESourceRegistry* registry)
{
    // Without a registry the connect still ends, with no calendars and the status Restricted.
    // m_registry stays null, so the next reconnect() asks for it again.
    if (!registry) {
        m_slots.clear();
        finish();
        return;
    }
    m_registry = registry;
    const auto follow = +[](ESourceRegistry*, ESource* source, gpointer data) {
        if (e_source_has_extension(source, E_SOURCE_EXTENSION_CALENDAR)) {
            static_cast<EdsCalendarEvents*>(data)->reconnectSoon();
        }
    };
    for (const char* signal : {"source-added", "source-removed", "source-enabled", "source-disabled"}) {
        g_signal_connect(m_registry, signal, G_CALLBACK(follow), this);
    }
    connectCalendars();
}

void EdsCalendarEvents::connectCalendars()
{
    GList* sources = e_source_registry_list_enabled(m_registry, E_SOURCE_EXTENSION_CALENDAR);
    // One slot per calendar keeps the registry's order, whichever answers first. With three
    // calendars of which the second fails, the slots end as first, null, third, and finish() keeps
    // two.
    m_slots.assign(g_list_length(sources), nullptr);
    m_unanswered = m_slots.size();
    std::size_t slot = 0;
    for (GList* entry = sources; entry; entry = entry->next, ++slot) {
        auto* source = E_SOURCE(entry->data);
        // A calendar added a moment ago may be new to the calendar factory yet:
        // it is read once the factory knows it.
        const Pending pending {this, m_generation, slot, QString::fromUtf8(e_source_get_uid(source))};
        connectCalendar(source, m_cancellable, [pending](EClient* connected, const GError* error) {
            // Adopted before the generation is looked at, so a client that answers an earlier
            // connect is released rather than kept.
            auto client = GObjectRef<EClient>::adopt(connected);
            if (!client && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
                qCWarning(lcCalendar, "cannot open calendar %s: %s", qUtf8Printable(pending.sourceUid),
                          error ? error->message : "");
            }
            if (EdsCalendarEvents* self = pending.current()) {
                self->calendarConnected(
                    pending.slot,
                    Calendar {GObjectRef<ECalClient>::adopt(E_CAL_CLIENT(client.release())), pending.sourceUid});
            }
        });
    }
    g_list_free_full(sources, g_object_unref);
    // With no calendar nothing would answer, and connectEnded would never come.
    if (m_slots.empty()) {
        finish();
    }
}

void EdsCalendarEvents::calendarConnected(std::size_t slot, Calendar calendar)
{
    // Failures count as well; otherwise one calendar that does not open would keep the connect
    // from ending.
    --m_unanswered;
    if (calendar.client) {
        m_slots[slot] = std::make_shared<const Calendar>(std::move(calendar));
    }
    if (m_unanswered == 0) {
        finish();
    }
}

// Queries read the calendars of the last connect that ended, until the next ends.
void EdsCalendarEvents::finish()
{
    Calendars calendars;
    for (const auto& calendar : m_slots) {
        if (calendar) {
            calendars.push_back(calendar);
        }
    }
    // The list is replaced whole, never changed in place. A running query has its own copy of the
    // identifiers.
    m_calendars = std::make_shared<const Calendars>(std::move(calendars));
    m_status = m_calendars->empty() ? CalendarAuthorization::Restricted : CalendarAuthorization::FullAccess;
    m_slots.clear();
    // One waiting opened the calendars of before.
    m_readers.dropAhead();
    // A reader waits ahead only once events have been asked for, and only when there are calendars
    // to read.
    if (m_queried && !m_calendars->empty()) {
        m_readers.startAhead();
    }
    // Cleared before the signal: a listener may call reconnect() from it, which sets the flag
    // again.
    m_connecting = false;
    Q_EMIT connectEnded();
}

QString EdsCalendarEvents::identityAddress() const
{
    if (!m_registry) {
        return {};
    }
    auto identity = GObjectRef<ESource>::adopt(e_source_registry_ref_default_mail_identity(m_registry));
    if (!identity || !e_source_has_extension(identity.get(), E_SOURCE_EXTENSION_MAIL_IDENTITY)) {
        return {};
    }
    auto* extension =
        static_cast<ESourceMailIdentity*>(e_source_get_extension(identity.get(), E_SOURCE_EXTENSION_MAIL_IDENTITY));
    return takeText(e_source_mail_identity_dup_address(extension));
}
