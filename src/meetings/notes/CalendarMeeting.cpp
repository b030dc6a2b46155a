/*
 * Reads one meeting from JSON, all or nothing: a meeting is returned only after every member has
 * passed its check.
 */
#include "meetings/notes/CalendarMeeting.h"

#include "meetings/MeetingJson.h"
#include "meetings/notes/ServiceDateTime.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

std::optional<CalendarMeeting> CalendarMeeting::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const std::optional<QString> id = MeetingJson::string(object.value("id"_L1));
    const std::optional<QString> title = MeetingJson::string(object.value("title"_L1));
    const std::optional<QString> meetingAt = MeetingJson::string(object.value("meeting_at"_L1));
    if (!id || !title || !meetingAt)
        return std::nullopt;
    CalendarMeeting meeting;
    meeting.id = *id;
    meeting.title = *title;
    // Absent or null leaves the member empty; a value of another type rejects the whole meeting
    // rather than dropping the member.
    if (!MeetingJson::readOptional(object.value("person"_L1), meeting.person, MeetingJson::string)
        || !MeetingJson::readOptional(object.value("company"_L1), meeting.company, MeetingJson::string))
        return std::nullopt;
    // A string alone is not enough here: text that does not parse as a date also rejects the
    // meeting.
    const std::optional<QDateTime> date = ServiceDateTime::parse(*meetingAt);
    if (!date)
        return std::nullopt;
    meeting.meetingAt = *date;
    return meeting;
}
