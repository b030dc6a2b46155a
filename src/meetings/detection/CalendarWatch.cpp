#include "meetings/detection/CalendarWatch.h"

#include "meetings/detection/MeetingLinks.h"
#include "platform/CalendarEvents.h"

#include <QPointer>
#include <QStringList>
#include <QThreadPool>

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
        ++self->m_generation;
        self->m_cachedAt.reset();
        self->m_retryAt.reset();
        self->m_retryDelay = firstRetrySeconds;
        self->m_asking.reset();
    }
    co_return granted;
}

QFuture<QList<CalendarVideoMeeting>> CalendarWatch::videoMeetings(const QDateTime& date)
{
    if (m_events->authorizationStatus() != CalendarAuthorization::FullAccess) {
        return QtFuture::makeReadyFuture(QList<CalendarVideoMeeting>());
    }
    if (m_asking) {
        return *m_asking;
    }
    // A date before the last fetch is within its life too.
    if ((m_cachedAt && m_cachedAt->secsTo(date) < cacheLifeSeconds) || (m_retryAt && date < *m_retryAt)) {
        return QtFuture::makeReadyFuture(m_cached);
    }
    using Found = std::optional<QList<CalendarVideoMeeting>>;
    const auto read = [](const QFuture<std::optional<QList<CalendarEvent>>>& events) -> Found {
        if (events.resultCount() == 0 || !events.result()) {
            return std::nullopt;
        }
        return meetings(*events.result());
    };
    const quint64 generation = m_generation;
    QFuture<std::optional<QList<CalendarEvent>>> events =
        m_events->events(date.addSecs(-spanSeconds), date.addSecs(spanSeconds));
    if (events.isFinished()) {
        const Found found = read(events);
        answered(date, generation, found);
        return QtFuture::makeReadyFuture(found.value_or(m_cached));
    }
    // The link is looked for in texts anyone can send: on a worker thread.
    QFuture<QList<CalendarVideoMeeting>> answer =
        events
            .then(QThreadPool::globalInstance(),
                  [read](QFuture<std::optional<QList<CalendarEvent>>> events) { return read(events); })
            .then(this, [this, date, generation](const Found& found) {
                answered(date, generation, found);
                return found.value_or(m_cached);
            });
    m_asking = answer;
    return answer;
}

void CalendarWatch::answered(const QDateTime& date, quint64 generation,
                             const std::optional<QList<CalendarVideoMeeting>>& found)
{
    if (generation != m_generation) {
        return;
    }
    m_asking.reset();
    if (!found) {
        m_retryAt = date.addSecs(m_retryDelay);
        m_retryDelay = std::min(m_retryDelay * 2, longestRetrySeconds);
        return;
    }
    m_retryAt.reset();
    m_retryDelay = firstRetrySeconds;
    m_cachedAt = date;
    m_cached = *found;
}

QList<CalendarVideoMeeting> CalendarWatch::meetings(const QList<CalendarEvent>& events)
{
    QList<CalendarVideoMeeting> meetings;
    for (const CalendarEvent& event : events) {
        if (auto found = meeting(event)) {
            meetings.append(std::move(*found));
        }
    }
    std::stable_sort(meetings.begin(), meetings.end(),
                     [](const CalendarVideoMeeting& a, const CalendarVideoMeeting& b) { return a.start < b.start; });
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
