#pragma once

#include "meetings/detection/CalendarVideoMeeting.h"
#include "platform/CalendarEvents.h"
#include "platform/SharedInstance.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The video meetings of the user's calendars around a moment, for the
// detector's ticks, read at most once a minute; and the request for access
// that the Meetings settings make. Main thread.
class CalendarWatch : public QObject, public SharedInstance<CalendarWatch>
{
    Q_OBJECT

public:
    static constexpr qint64 cacheLifeSeconds = 60;
    static constexpr qint64 spanSeconds = 900;
    // A calendar that did not answer in time is asked again after 4 s, then
    // twice as long each time it stays slow, up to 5 minutes: a slow service
    // is not kept busy by our questions.
    static constexpr qint64 firstRetrySeconds = 4;
    static constexpr qint64 longestRetrySeconds = 300;

    explicit CalendarWatch(CalendarEvents& events, QObject* parent = nullptr);
    ~CalendarWatch() override;

    // How far the calendars can be read now; never waits. Without a calendar
    // service on the desktop it reads restricted.
    CalendarAuthorization authorizationStatus() const;
    // Whether full access was granted. Either way the next listing reads the
    // calendars anew.
    QCoro::Task<bool> requestAccess();
    // The meetings whose events overlap the 30 minutes centred on `date`,
    // by start; none without full access. Never waits: a kept answer comes at
    // once, a new one once the calendar has answered and its events were read
    // on a worker thread. The answer is kept for 60 s of the dates passed in;
    // a calendar that does not answer in time leaves the last answer until it
    // is asked again. While one question is out, every call follows it.
    QFuture<QList<CalendarVideoMeeting>> videoMeetings(const QDateTime& date);

    // A meeting link is short and sits near the start of the text that holds
    // it: only this much of each text is looked at.
    static constexpr qsizetype linkSearchLength = 8 * 1024;

    static std::optional<CalendarVideoMeeting> meeting(const CalendarEvent& event);
    // The meetings of the events, by start; equal starts keep their order.
    // The occurrences of one event share their texts: its link is looked for once.
    static QList<CalendarVideoMeeting> meetings(const QList<CalendarEvent>& events);

private:
    using Found = std::optional<QList<CalendarVideoMeeting>>;

    void answered(const QDateTime& date, quint64 generation, const Found& found);
    // Answers the question out.
    void deliver(const QDateTime& date, quint64 generation, const Found& found);
    // Gives `answer` to whoever follows the question out, if one is.
    void answerTheQuestionOut(const QList<CalendarVideoMeeting>& answer);

    CalendarEvents* m_events;
    QList<CalendarVideoMeeting> m_cached;
    std::optional<QDateTime> m_cachedAt;
    // The answer to give to the question out, if any.
    std::unique_ptr<QPromise<QList<CalendarVideoMeeting>>> m_promise;
    // Answers to questions asked before the last request for access are dropped.
    quint64 m_generation = 0;
    std::optional<QDateTime> m_retryAt;
    qint64 m_retryDelay = firstRetrySeconds;
};
