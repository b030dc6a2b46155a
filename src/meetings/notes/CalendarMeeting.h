#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

#include <optional>

// A meeting booked in the maker's appointments service, as the service lists it.
struct CalendarMeeting
{
    // The service's identifier.
    QString id;
    QString title;
    std::optional<QString> person;
    std::optional<QString> company;
    QDateTime meetingAt;

    // None when "id", "title" or "meeting_at" is missing, any member has the
    // wrong type or the date is not an RFC 3339 date-time with a zone. "person"
    // and "company" may be absent or null.
    static std::optional<CalendarMeeting> fromJson(const QJsonValue& json);

    friend bool operator==(const CalendarMeeting&, const CalendarMeeting&) = default;
};

Q_DECLARE_METATYPE(CalendarMeeting)
