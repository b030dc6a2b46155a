#pragma once

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// How far this process may read the user's calendars, with the numbers the
// meeting tables use.
enum class CalendarAuthorization {
    NotDetermined = 0,
    // No calendar service on this desktop.
    Restricted = 1,
    Denied = 2,
    FullAccess = 3,
    WriteOnly = 4,
};

// One occurrence of a calendar event, as the calendar holds it. Texts come
// from whoever sent the invitation.
struct CalendarEvent
{
    // The user's own answer to the invitation.
    enum class Participation { Unknown, Pending, Accepted, Declined, Tentative };

    // The event's identifier, shared by every occurrence of a repeating one;
    // empty when the calendar gives none.
    QString eventID;
    // The calendar's own identifier of the item, when it has no event identifier.
    QString calendarItemID;
    std::optional<QString> title;
    // Of this occurrence.
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    bool allDay = false;
    bool cancelled = false;
    // Of the first attendee that is the user; Unknown when none is.
    Participation participation = Participation::Unknown;
    std::optional<QString> url;
    std::optional<QString> location;
    std::optional<QString> notes;
    std::optional<QString> structuredLocationTitle;

    friend bool operator==(const CalendarEvent&, const CalendarEvent&) = default;
};

// The desktop's calendars. Lives on the main thread.
class CalendarEvents
{
public:
    virtual ~CalendarEvents() = default;

    // Never waits.
    virtual CalendarAuthorization authorizationStatus() = 0;
    // Asks for full access; whether it was granted.
    virtual QCoro::Task<bool> requestAccess() = 0;
    // The occurrences of all calendars' events that overlap [from, to), in the
    // calendar's order: the events that occur once, and the repeating ones
    // read in time; nothing when not even the former came in time.
    // Never waits: the answer comes when the calendar has given it. While one
    // question is out, another gets its answer.
    virtual QFuture<std::optional<QList<CalendarEvent>>> events(const QDateTime& from, const QDateTime& to) = 0;
};
