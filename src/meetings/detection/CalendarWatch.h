#pragma once

#include "meetings/detection/CalendarVideoMeeting.h"
#include "platform/CalendarEvents.h"
#include "platform/SharedInstance.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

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

    explicit CalendarWatch(CalendarEvents& events, QObject* parent = nullptr);

    // How far the calendars can be read now; never waits. Without a calendar
    // service on the desktop it reads restricted.
    CalendarAuthorization authorizationStatus() const;
    // Whether full access was granted. Either way the next listing reads the
    // calendars anew.
    QCoro::Task<bool> requestAccess();
    // The meetings whose events overlap the 30 minutes centred on `date`,
    // by start; none without full access. The answer is kept for 60 s of the
    // dates passed in; a calendar that does not answer in time leaves the
    // last answer, and the next call asks again.
    QList<CalendarVideoMeeting> videoMeetings(const QDateTime& date);

    static std::optional<CalendarVideoMeeting> meeting(const CalendarEvent& event);

private:
    CalendarEvents* m_events;
    QList<CalendarVideoMeeting> m_cached;
    std::optional<QDateTime> m_cachedAt;
};
