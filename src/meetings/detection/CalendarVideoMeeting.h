#pragma once

#include <QDateTime>
#include <QString>

// A calendar event with a link to a video meeting.
struct CalendarVideoMeeting
{
    // One occurrence's own: the event's identifier, "@" and its start in UTC,
    // so each day of a daily meeting is offered.
    QString id;
    // Trimmed; "Meeting" when there is none.
    QString title;
    QDateTime start;
    QDateTime end;
    // A service name of MeetingLinks.
    QString service;

    friend bool operator==(const CalendarVideoMeeting&, const CalendarVideoMeeting&) = default;
};
