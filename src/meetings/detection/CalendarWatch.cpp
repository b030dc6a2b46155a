#include "meetings/detection/CalendarWatch.h"

#include "meetings/detection/MeetingLinks.h"
#include "platform/CalendarEvents.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

CalendarWatch::CalendarWatch(CalendarEvents& events, QObject* parent)
    : QObject(parent)
    , m_events(&events)
{
}

CalendarAuthorization CalendarWatch::authorizationStatus() const
{
    return m_events->authorizationStatus();
}

QCoro::Task<bool> CalendarWatch::requestAccess()
{
    QPointer<CalendarWatch> self(this);
    const bool granted = co_await m_events->requestAccess();
    if (self) {
        self->m_cachedAt.reset();
    }
    co_return granted;
}

QList<CalendarVideoMeeting> CalendarWatch::videoMeetings(const QDateTime& date)
{
    if (m_events->authorizationStatus() != CalendarAuthorization::FullAccess) {
        return {};
    }
    // A date before the last fetch is within its life too.
    if (m_cachedAt && m_cachedAt->secsTo(date) < cacheLifeSeconds) {
        return m_cached;
    }
    const std::optional<QList<CalendarEvent>> events =
        m_events->events(date.addSecs(-spanSeconds), date.addSecs(spanSeconds));
    if (!events) {
        return m_cached;
    }
    QList<CalendarVideoMeeting> meetings;
    for (const CalendarEvent& event : *events) {
        if (auto found = meeting(event)) {
            meetings.append(std::move(*found));
        }
    }
    std::stable_sort(meetings.begin(), meetings.end(),
                     [](const CalendarVideoMeeting& a, const CalendarVideoMeeting& b) { return a.start < b.start; });
    m_cachedAt = date;
    m_cached = meetings;
    return meetings;
}

std::optional<CalendarVideoMeeting> CalendarWatch::meeting(const CalendarEvent& event)
{
    if (event.allDay || event.cancelled || !event.start || !event.end || !event.start->isValid()
        || !event.end->isValid() || event.participation == CalendarEvent::Participation::Declined) {
        return std::nullopt;
    }
    // Present texts take part, empty ones too; the title does not.
    QStringList texts;
    for (const std::optional<QString>& text : {event.url, event.location, event.notes, event.structuredLocationTitle}) {
        if (text) {
            texts.append(*text);
        }
    }
    std::optional<QString> service = MeetingLinks::service(texts.join(u'\n'));
    if (!service) {
        return std::nullopt;
    }
    // Every occurrence of a repeating event shares its identifier: the start
    // tells them apart, so tomorrow's is offered too.
    const QString eventID = event.eventID.isEmpty() ? event.calendarItemID : event.eventID;
    const QString id = eventID + u'@' + event.start->toUTC().toString(Qt::ISODate);
    QString title = event.title.value_or(QString()).trimmed();
    if (title.isEmpty()) {
        title = u"Meeting"_s;
    }
    return CalendarVideoMeeting {id, std::move(title), *event.start, *event.end, std::move(*service)};
}
