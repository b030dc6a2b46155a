/*
 * Answers which video meetings lie around a moment without waiting for the calendar.
 * videoMeetings() tries in turn the access check, the question already out, the kept answer and
 * the retry pause, and only then asks the calendar; the reply goes through a link search on a
 * worker thread to deliver(), which updates the cache and fulfils the shared promise. A calendar
 * future that is already finished when returned is handled within the call instead. A generation
 * number, raised by requestAccess(), ties each reply to its question, so that an outdated one
 * changes nothing.
 */
#include "meetings/detection/CalendarWatch.h"

#include "meetings/detection/MeetingLinks.h"
#include "platform/CalendarEvents.h"

#include <QFutureWatcher>
#include <QHash>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// What an event's link may be in, in this order.
std::array<const std::optional<QString>*, 4> linkTexts(const CalendarEvent& event)
{
    return {&event.url, &event.location, &event.notes, &event.structuredLocationTitle};
}

// The dates and the answer that let an event be a meeting.
bool takesPart(const CalendarEvent& event)
{
    // meetingOf() reads start and end without checking them and relies on this test. Of the
    // answers to an invitation, only a declined one rules the event out.
    return !event.allDay && !event.cancelled && event.start && event.end && event.start->isValid()
           && event.end->isValid() && event.participation != CalendarEvent::Participation::Declined;
}

QStringView searchedPart(const QString& text)
{
    // For a text of 9,000 units this is 8,192, or 8,191 when the unit at index 8,191 is the first
    // half of a pair. The view returned points into `text`, which must outlive it.
    qsizetype length = std::min(text.size(), CalendarWatch::linkSearchLength);
    // Never half of a surrogate pair.
    if (length > 0 && length < text.size() && text.at(length - 1).isHighSurrogate()) {
        --length;
    }
    return QStringView(text).left(length);
}

std::optional<QString> linkedService(const CalendarEvent& event)
{
    // Present texts take part, empty ones too; the title does not. No host
    // holds a line feed, so joining them finds what each would.
    QString texts;
    for (const std::optional<QString>* text : linkTexts(event)) {
        if (*text) {
            if (!texts.isNull()) {
                texts += u'\n';
            }
            texts += searchedPart(**text);
            if (texts.isNull()) {
                texts = u""_s;
            }
        }
    }
    return MeetingLinks::service(texts);
}

bool sameLinkTexts(const CalendarEvent& a, const CalendarEvent& b)
{
    const auto first = linkTexts(a);
    const auto second = linkTexts(b);
    for (std::size_t text = 0; text < first.size(); ++text) {
        // Absent and empty count as different. Texts that differ only past the searched part count
        // as the same, since linkedService() does not look there.
        if (bool(*first[text]) != bool(*second[text])
            || (*first[text] && searchedPart(**first[text]) != searchedPart(**second[text]))) {
            return false;
        }
    }
    return true;
}

CalendarVideoMeeting meetingOf(const CalendarEvent& event, QString service)
{
    // Every occurrence of a repeating event shares its identifier: the start
    // tells them apart, so tomorrow's is offered too.
    const QString eventID = event.eventID.isEmpty() ? event.calendarItemID : event.eventID;
    const QString id = eventID + u'@' + event.start->toUTC().toString(Qt::ISODate);
    QString title = event.title.value_or(QString()).trimmed();
    if (title.isEmpty()) {
        title = u"Meeting"_s;
    }
    return CalendarVideoMeeting {id, std::move(title), *event.start, *event.end, std::move(service)};
}

} // namespace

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
        // Forgetting the times forces a new read; m_cached itself stays as the answer to fall back
        // on.
        self->m_cachedAt.reset();
        self->m_retryAt.reset();
        self->m_retryDelay = firstRetrySeconds;
        // Those following the dropped question get the last answer.
        self->answerTheQuestionOut(self->m_cached);
    }
    co_return granted;
}

QFuture<QList<CalendarVideoMeeting>> CalendarWatch::videoMeetings(const QDateTime& date)
{
    // Asked before the cache, so that meetings read earlier are not given out once access is gone.
    if (m_events->authorizationStatus() != CalendarAuthorization::FullAccess) {
        return QtFuture::makeReadyFuture(QList<CalendarVideoMeeting>());
    }
    // The followers get the answer for the date of the question out, not for their own.
    if (m_promise) {
        return m_promise->future();
    }
    // A date before the last fetch is within its life too.
    if ((m_cachedAt && m_cachedAt->secsTo(date) < cacheLifeSeconds) || (m_retryAt && date < *m_retryAt)) {
        // After an answer for 10:00:00, a call for 10:00:59 still gets it and one for 10:01:00
        // asks again; after a first failure at 10:00:00 the last answer stands until 10:00:04.
        return QtFuture::makeReadyFuture(m_cached);
    }
    const quint64 generation = m_generation;
    QFuture<std::optional<QList<CalendarEvent>>> events =
        m_events->events(date.addSecs(-spanSeconds), date.addSecs(spanSeconds));
    const auto readEvents = [](const QFuture<std::optional<QList<CalendarEvent>>>& events) {
        // A cancelled future or one without a result has nothing to read and counts as a calendar
        // that did not answer.
        return events.isCanceled() || events.resultCount() == 0 ? std::nullopt : events.result();
    };
    if (events.isFinished()) {
        const std::optional<QList<CalendarEvent>> read = readEvents(events);
        const Found found = read ? Found(meetings(*read)) : std::nullopt;
        answered(date, generation, found);
        return QtFuture::makeReadyFuture(found.value_or(m_cached));
    }
    m_promise = std::make_unique<QPromise<QList<CalendarVideoMeeting>>>();
    m_promise->start();
    QFuture<QList<CalendarVideoMeeting>> answer = m_promise->future();
    // Watchers of this object's own: destroyed with it, so no answer reaches a
    // watch that is gone. The calendar answers on this thread.
    auto* calendarWatcher = new QFutureWatcher<std::optional<QList<CalendarEvent>>>(this);
    connect(
        calendarWatcher, &QFutureWatcherBase::finished, this, [this, calendarWatcher, date, generation, readEvents] {
            calendarWatcher->deleteLater();
            std::optional<QList<CalendarEvent>> read = readEvents(calendarWatcher->future());
            if (!read) {
                deliver(date, generation, std::nullopt);
                return;
            }
            // The link is looked for in texts anyone can send: on a worker thread.
            auto* searchWatcher = new QFutureWatcher<QList<CalendarVideoMeeting>>(this);
            connect(searchWatcher, &QFutureWatcherBase::finished, this, [this, searchWatcher, date, generation] {
                searchWatcher->deleteLater();
                const QFuture<QList<CalendarVideoMeeting>> found = searchWatcher->future();
                deliver(date, generation, found.resultCount() > 0 ? Found(found.result()) : std::nullopt);
            });
            // The list moves into the chain and meetings() is static, so the worker shares no
            // state with this object.
            searchWatcher->setFuture(QtFuture::makeReadyFuture(std::move(*read))
                                         .then(QThreadPool::globalInstance(),
                                               [](const QList<CalendarEvent>& events) { return meetings(events); }));
        });
    // Set after connecting, so that the finished signal cannot come before there is a listener.
    calendarWatcher->setFuture(events);
    return answer;
}

CalendarWatch::~CalendarWatch()
{
    // Whoever follows the question out gets the last answer.
    answerTheQuestionOut(m_cached);
}

void CalendarWatch::deliver(const QDateTime& date, quint64 generation, const Found& found)
{
    answered(date, generation, found);
    // requestAccess() has already answered the followers of an older question; any promise now
    // held belongs to a newer one and must wait for its own reply.
    if (generation == m_generation) {
        answerTheQuestionOut(found.value_or(m_cached));
    }
}

void CalendarWatch::answerTheQuestionOut(const QList<CalendarVideoMeeting>& answer)
{
    // Taken out of the member before finishing: a continuation may run inside finish() and call
    // videoMeetings(), which must not find a promise already fulfilled.
    if (const auto promise = std::exchange(m_promise, nullptr)) {
        promise->addResult(answer);
        promise->finish();
    }
}

void CalendarWatch::answered(const QDateTime& date, quint64 generation, const Found& found)
{
    if (generation != m_generation) {
        return;
    }
    if (!found) {
        // Counted from the date asked about, not from when the failure came. Repeated failures
        // wait 4, 8, 16, 32, 64, 128, 256 and then 300 s.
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
    // For each event, the first occurrence read and the service found in it.
    QHash<QString, std::pair<const CalendarEvent*, std::optional<QString>>> services;
    QList<CalendarVideoMeeting> meetings;
    for (const CalendarEvent& event : events) {
        if (!takesPart(event)) {
            continue;
        }
        const QString& eventID = event.eventID.isEmpty() ? event.calendarItemID : event.eventID;
        auto known = services.constFind(eventID);
        std::optional<QString> service;
        if (known != services.constEnd() && sameLinkTexts(*known->first, event)) {
            service = known->second;
        } else {
            service = linkedService(event);
            // Only the first occurrence is kept for comparison, so one with edited texts is
            // searched by itself and replaces nothing. The pointer stays valid because `events` is
            // not changed during the loop.
            if (known == services.constEnd()) {
                services.insert(eventID, {&event, service});
            }
        }
        if (service) {
            meetings.append(meetingOf(event, std::move(*service)));
        }
    }
    std::stable_sort(meetings.begin(), meetings.end(),
                     [](const CalendarVideoMeeting& a, const CalendarVideoMeeting& b) { return a.start < b.start; });
    return meetings;
}

// Makes the same tests as one step of meetings(), but searches the texts each time, with no
// earlier occurrence to borrow from.
std::optional<CalendarVideoMeeting> CalendarWatch::meeting(const CalendarEvent& event)
{
    if (!takesPart(event)) {
        return std::nullopt;
    }
    std::optional<QString> service = linkedService(event);
    if (!service) {
        return std::nullopt;
    }
    return meetingOf(event, std::move(*service));
}
