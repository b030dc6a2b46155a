/*
 * Turns an iCalendar component into a CalendarEvent. The caller passes the start and end
 * separately, while the other fields come from the component, the source's uid and the user's
 * address. Helpers cut texts to maxCalendarTextLength and report a missing optional property as
 * nullopt. calendarEventAt reuses a finished event for other times without reading the component
 * again.
 */
#include "platform/linux/eds/CalendarEventFromComponent.h"

#include "platform/linux/eds/ComponentProperties.h"
#include "platform/linux/eds/GObjectRef.h"

#include <QDate>
#include <QStringList>
#include <QTime>

// libecal's umbrella header is how libical-glib's API is meant to be reached.
#include <libecal/libecal.h>

using namespace Qt::StringLiterals;

namespace {

// The limit counts UTF-16 units. If it were 5 and a surrogate pair sat at indexes 4 and 5, the cut
// would move back to 4 and drop the pair whole.
QString bounded(QString text)
{
    if (text.size() <= maxCalendarTextLength) {
        return text;
    }
    qsizetype length = maxCalendarTextLength;
    // Never keep half of a surrogate pair.
    if (text.at(length - 1).isHighSurrogate()) {
        --length;
    }
    text.truncate(length);
    return text;
}

QString boundedText(const char* utf8)
{
    return bounded(QString::fromUtf8(utf8));
}

// Keeps a missing property (null) apart from an empty one, which gives an empty string.
std::optional<QString> optionalText(const char* utf8)
{
    if (!utf8) {
        return std::nullopt;
    }
    return boundedText(utf8);
}

// A DATE is the start of that day here; a floating time is read on the local
// clock; a time in a zone or in UTC is that instant.
std::optional<QDateTime> dateTimeOf(ICalTime* time)
{
    if (!time || i_cal_time_is_null_time(time) || !i_cal_time_is_valid_time(time)) {
        return std::nullopt;
    }
    gint year = 0;
    gint month = 0;
    gint day = 0;
    i_cal_time_get_date(time, &year, &month, &day);
    const QDate date(year, month, day);
    // Tested before UTC and zones because a DATE has no time of day to convert. startOfDay also
    // copes with days whose local midnight is skipped by a clock change.
    if (i_cal_time_is_date(time)) {
        return date.startOfDay();
    }
    if (i_cal_time_is_utc(time)) {
        return QDateTime::fromSecsSinceEpoch(i_cal_time_as_timet(time), Qt::UTC);
    }
    if (ICalTimezone* zone = i_cal_time_get_timezone(time)) {
        return QDateTime::fromSecsSinceEpoch(i_cal_time_as_timet_with_zone(time, zone), Qt::UTC);
    }
    gint hour = 0;
    gint minute = 0;
    gint second = 0;
    i_cal_time_get_time(time, &hour, &minute, &second);
    // Without a zone the fields are taken as local time, so the instant depends on the machine's
    // time zone.
    return QDateTime(date, QTime(hour, minute, second));
}

CalendarEvent::Participation participationOf(ICalProperty* attendee)
{
    auto partstat =
        GObjectRef<ICalParameter>::adopt(i_cal_property_get_first_parameter(attendee, I_CAL_PARTSTAT_PARAMETER));
    // An attendee without an answer has not answered yet.
    if (!partstat) {
        return CalendarEvent::Participation::Pending;
    }
    switch (i_cal_parameter_get_partstat(partstat.get())) {
    case I_CAL_PARTSTAT_NEEDSACTION:
        return CalendarEvent::Participation::Pending;
    case I_CAL_PARTSTAT_ACCEPTED:
        return CalendarEvent::Participation::Accepted;
    case I_CAL_PARTSTAT_DECLINED:
        return CalendarEvent::Participation::Declined;
    case I_CAL_PARTSTAT_TENTATIVE:
        return CalendarEvent::Participation::Tentative;
    // Other answers, such as a delegated invitation, have no counterpart here.
    default:
        return CalendarEvent::Participation::Unknown;
    }
}

// Finds the user among the attendees by address, ignoring case and a "mailto:" prefix. The first
// match decides, even if its answer maps to Unknown; without an address or a match the result is
// Unknown too.
CalendarEvent::Participation userParticipation(ICalComponent* component, const QString& userAddress)
{
    std::optional<CalendarEvent::Participation> found;
    if (userAddress.isEmpty()) {
        return CalendarEvent::Participation::Unknown;
    }
    forEachProperty(component, I_CAL_ATTENDEE_PROPERTY, [&](ICalProperty* attendee) {
        if (found) {
            return;
        }
        QString address = QString::fromUtf8(i_cal_property_get_attendee(attendee)).trimmed();
        if (address.startsWith(u"mailto:"_s, Qt::CaseInsensitive)) {
            address.remove(0, 7);
        }
        if (address.compare(userAddress, Qt::CaseInsensitive) == 0) {
            found = participationOf(attendee);
        }
    });
    return found.value_or(CalendarEvent::Participation::Unknown);
}

// Takes the first matching property that has an X-TITLE parameter. One without it leaves the title
// unset, so a later property can still supply it.
std::optional<QString> structuredLocationTitle(ICalComponent* component)
{
    std::optional<QString> title;
    forEachProperty(component, I_CAL_X_PROPERTY, [&](ICalProperty* property) {
        const char* name = i_cal_property_get_x_name(property);
        if (title || !name || g_ascii_strcasecmp(name, "X-APPLE-STRUCTURED-LOCATION") != 0) {
            return;
        }
        if (gchar* value = i_cal_property_get_parameter_as_string(property, "X-TITLE")) {
            // The title is a copy, so the string from libical-glib can be freed right after.
            title = boundedText(value);
            g_free(value);
        }
    });
    return title;
}

// Joins all descriptions with newlines, as a component may hold several. Each piece is bounded by
// itself and the joined text once more, since the pieces together can exceed the limit.
std::optional<QString> notes(ICalComponent* component)
{
    QStringList descriptions;
    qsizetype length = 0;
    forEachProperty(component, I_CAL_DESCRIPTION_PROPERTY, [&](ICalProperty* property) {
        // What the bound would cut anyway is not read.
        if (length <= maxCalendarTextLength) {
            descriptions.append(boundedText(i_cal_property_get_description(property)));
            // The extra 1 stands for the joining newline. A first text that fills the limit brings
            // the length to limit + 1, so no second one is read.
            length += descriptions.constLast().size() + 1;
        }
    });
    if (descriptions.isEmpty()) {
        return std::nullopt;
    }
    return bounded(descriptions.join(u'\n'));
}

std::optional<QString> url(ICalComponent* component)
{
    auto property = GObjectRef<ICalProperty>::adopt(i_cal_component_get_first_property(component, I_CAL_URL_PROPERTY));
    if (!property) {
        return std::nullopt;
    }
    return optionalText(i_cal_property_get_url(property.get()));
}

} // namespace

CalendarEvent calendarEventFromComponent(ICalComponent* component, ICalTime* start, ICalTime* end,
                                         const QString& sourceUid, const QString& userAddress)
{
    CalendarEvent event;
    // Occurrences of a recurring event share their UID, so neither this id nor calendarItemID
    // tells them apart; the start time does.
    event.eventID = boundedText(i_cal_component_get_uid(component));
    // Unique among all calendars, also for an event without an identifier.
    event.calendarItemID = sourceUid + u'\n' + event.eventID;
    event.title = optionalText(i_cal_component_get_summary(component));
    event.start = dateTimeOf(start);
    event.end = dateTimeOf(end);
    // All-day is read from the component's own DTSTART, not from the start passed in. The getter
    // returns a new reference, which adopt releases.
    auto dtstart = GObjectRef<ICalTime>::adopt(i_cal_component_get_dtstart(component));
    event.allDay = dtstart && i_cal_time_is_date(dtstart.get());
    event.cancelled = i_cal_component_get_status(component) == I_CAL_STATUS_CANCELLED;
    event.participation = userParticipation(component, userAddress);
    event.url = url(component);
    event.location = optionalText(i_cal_component_get_location(component));
    event.notes = notes(component);
    event.structuredLocationTitle = structuredLocationTitle(component);
    return event;
}

// Works on its own copy and replaces only the times. Everything else, allDay and participation
// included, is kept, so the event must come from the same component as the new times.
CalendarEvent calendarEventAt(CalendarEvent event, ICalTime* start, ICalTime* end)
{
    event.start = dateTimeOf(start);
    event.end = dateTimeOf(end);
    return event;
}
