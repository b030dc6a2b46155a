#include "platform/linux/eds/CalendarOccurrences.h"

#include "platform/linux/eds/CalendarEventFromComponent.h"
#include "platform/linux/eds/EventDates.h"
#include "platform/linux/eds/GObjectRef.h"
#include "platform/linux/eds/RecurrenceBound.h"

#include <QDateTime>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <libecal/libecal.h>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcCalendar)

namespace {

// An occurrence's start as the event writes it, zone left out: a moved
// occurrence names the one it replaces by it (RECURRENCE-ID), in the zone of
// the event's own start.
QByteArray wallClock(ICalTime* time)
{
    gchar* text = i_cal_time_as_ical_string(time);
    QByteArray wall(text);
    g_free(text);
    if (wall.endsWith('Z')) {
        wall.chop(1);
    }
    return wall;
}

QByteArray recurrenceOf(ICalComponent* component)
{
    auto property =
        GObjectRef<ICalProperty>::adopt(i_cal_component_get_first_property(component, I_CAL_RECURRENCEID_PROPERTY));
    if (!property) {
        return {};
    }
    auto time = GObjectRef<ICalTime>::adopt(i_cal_component_get_recurrenceid(component));
    return time ? wallClock(time.get()) : QByteArray();
}

QByteArray spanText(time_t time)
{
    gchar* text = isodate_from_time_t(time);
    QByteArray span(text);
    g_free(text);
    return span;
}

struct Reading
{
    const QString* sourceUid;
    const QString* userAddress;
    // Of the component being expanded.
    qsizetype eventLimit = 0;
    QList<CalendarEvent> found;
    // Of each one found, as the event writes it.
    QList<QByteArray> starts;
    // The last component read, and what it read as.
    ICalComponent* readFrom = nullptr;
    CalendarEvent read;
};

gboolean readOccurrence(ICalComponent* component, ICalTime* start, ICalTime* end, gpointer data, GCancellable*,
                        GError**)
{
    auto* reading = static_cast<Reading*>(data);
    if (reading->found.size() >= reading->eventLimit) {
        return FALSE;
    }
    if (reading->readFrom != component) {
        reading->read = calendarEventFromComponent(component, start, end, *reading->sourceUid, *reading->userAddress);
        reading->readFrom = component;
    }
    reading->found.append(calendarEventAt(reading->read, start, end));
    reading->starts.append(wallClock(start));
    return reading->found.size() < reading->eventLimit;
}

// The event, or the moved occurrence, a component is.
QPair<QByteArray, QByteArray> versionOf(ICalComponent* component)
{
    return {QByteArray(i_cal_component_get_uid(component)), recurrenceOf(component)};
}

// The calendar's own search for the events that occur once in [from, to].
// Repeating ones are left to the caller: the calendar would expand each from
// its first start to see whether it occurs in the span.
QByteArray singleEventsIn(time_t from, time_t to)
{
    return "(and (not (has-recurrences?)) (occur-in-time-range? (make-time \"" + spanText(from) + "\") (make-time \""
           + spanText(to) + "\")))";
}

bool searchCalendar(ECalClient* client, const QString& sourceUid, const QByteArray& query, GSList*& components)
{
    GError* error = nullptr;
    if (e_cal_client_get_object_list_sync(client, query.constData(), &components, nullptr, &error)) {
        return true;
    }
    qCWarning(lcCalendar, "cannot read calendar %s: %s", qUtf8Printable(sourceUid), error ? error->message : "");
    g_clear_error(&error);
    return false;
}

} // namespace

void readCalendarOccurrences(ECalClient* client, const QString& sourceUid, const QString& userAddress, time_t from,
                             time_t to, bool repeating, OccurrenceSink& sink)
{
    // The calendar files floating times and dates as if they were UTC: those
    // on the local clock in the span are found in the span moved by the local
    // zone's distance from UTC.
    const time_t shift = QDateTime::fromSecsSinceEpoch(from).offsetFromUtc();
    QList<QByteArray> queries;
    if (repeating) {
        queries.append("(has-recurrences?)");
    } else {
        queries.append(singleEventsIn(from, to));
        if (shift != 0) {
            queries.append(singleEventsIn(from + shift, to + shift));
        }
    }
    QList<ICalComponent*> components;
    QSet<QPair<QByteArray, QByteArray>> found;
    for (const QByteArray& query : std::as_const(queries)) {
        GSList* list = nullptr;
        if (!searchCalendar(client, sourceUid, query, list)) {
            break;
        }
        for (GSList* entry = list; entry; entry = entry->next) {
            auto* component = static_cast<ICalComponent*>(entry->data);
            if (found.contains(versionOf(component))) {
                g_object_unref(component);
                continue;
            }
            found.insert(versionOf(component));
            components.append(component);
        }
        g_slist_free(list);
    }

    ICalTimezone* utc = i_cal_timezone_get_utc_timezone();
    const auto utcTime = [utc](time_t time) {
        return GObjectRef<ICalTime>::adopt(i_cal_time_new_from_timet_with_zone(time, FALSE, utc));
    };
    const auto spanStart = utcTime(from);
    const auto spanEnd = utcTime(to);
    // The expansion, too, reads a date as a day of UTC.
    const auto dateSpanStart = utcTime(from + shift);
    const auto dateSpanEnd = utcTime(to + shift);
    Reading reading {.sourceUid = &sourceUid,
                     .userAddress = &userAddress,
                     .eventLimit = 0,
                     .found = {},
                     .starts = {},
                     .readFrom = nullptr,
                     .read = {}};
    // What is to be read, and what expanding it costs. The repeating events
    // whose expansion starts nearest the span go first: when the query's steps
    // run out, those left unread are the farthest, not the calendar's last.
    struct Candidate
    {
        ICalComponent* component;
        EventVersion version;
        BoundRecurrence bound;
        time_t distance;
    };
    QList<Candidate> candidates;
    for (ICalComponent* component : std::as_const(components)) {
        EventVersion version = eventVersion(component);
        if (sink.skips(version)) {
            continue;
        }
        if (hasMalformedDates(component)) {
            sink.leftOut(version, CalendarReadRecord::Kind::Malformed);
            continue;
        }
        BoundRecurrence bound {GObjectRef<ICalComponent>::share(component), 1, from};
        if (repeating) {
            bound = boundRecurrence(component, client, from, to, shift);
            if (bound.steps > sink.maxStepsPerEvent()) {
                sink.leftOut(version, CalendarReadRecord::Kind::TooCostly);
                continue;
            }
        }
        const time_t distance = bound.expandFrom < from ? from - bound.expandFrom
                                : bound.expandFrom > to ? bound.expandFrom - to
                                                        : 0;
        candidates.append({component, std::move(version), std::move(bound), distance});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& one, const Candidate& other) { return one.distance < other.distance; });

    // Where the moved occurrences of the repeating events went, wherever
    // they went: one moved out of the span still takes its original's place.
    // Each is an instance of its event, so the calendar's list of repeating
    // events holds it. By UID, the starts of the originals.
    QHash<QByteArray, QSet<QByteArray>> moved;
    if (repeating) {
        for (ICalComponent* component : std::as_const(components)) {
            QByteArray recurrence = recurrenceOf(component);
            if (!recurrence.isEmpty()) {
                moved[QByteArray(i_cal_component_get_uid(component))].insert(std::move(recurrence));
            }
        }
    }
    for (const Candidate& candidate : std::as_const(candidates)) {
        if (sink.room() <= 0) {
            break;
        }
        ICalComponent* component = candidate.component;
        if (repeating) {
            // What is left of the query's budget goes to the events after it.
            if (!sink.takeSteps(candidate.bound.steps)) {
                sink.overBudget(candidate.version);
                continue;
            }
            sink.expansionStarts(candidate.version);
        }
        auto start = GObjectRef<ICalTime>::adopt(i_cal_component_get_dtstart(component));
        const bool dated = start && i_cal_time_is_date(start.get());
        reading.eventLimit = std::min(sink.room(), sink.roomPerEvent());
        reading.found.clear();
        reading.starts.clear();
        // A copy made for the last event may have had this one's address.
        reading.readFrom = nullptr;
        // A zone the event names is looked up in its calendar first, then among libical's own.
        e_cal_recur_generate_instances_sync(candidate.bound.component.get(), (dated ? dateSpanStart : spanStart).get(),
                                            (dated ? dateSpanEnd : spanEnd).get(), readOccurrence, &reading,
                                            e_cal_client_tzlookup_cb, client, e_cal_client_get_default_timezone(client),
                                            nullptr, nullptr);
        // The moved occurrence itself comes with the component that moved it.
        if (repeating && recurrenceOf(component).isEmpty()) {
            const QSet<QByteArray> starts = moved.value(QByteArray(i_cal_component_get_uid(component)));
            for (qsizetype index = reading.found.size() - 1; index >= 0 && !starts.isEmpty(); --index) {
                if (starts.contains(reading.starts.at(index))) {
                    reading.found.removeAt(index);
                }
            }
        }
        // Told as soon as read, before the expansion is said to end: what a
        // later event's deadline or the query's cuts off is only what was not
        // read yet, and a reader that follows reads on after this event.
        if (!reading.found.isEmpty()) {
            sink.occurrences(std::exchange(reading.found, {}));
        }
        if (repeating) {
            sink.expansionEnds(candidate.version);
        }
    }
    for (ICalComponent* component : std::as_const(components)) {
        g_object_unref(component);
    }
}
