/*
 * Writes a speaker turn as a JSON object of four members and reads it back under the same keys,
 * refusing a turn with a member missing or mistyped.
 */
#include "meetings/MeetingSegment.h"

#include "meetings/MeetingJson.h"

using namespace Qt::StringLiterals;

namespace {

const QString speakerKey = u"speaker"_s;
const QString startMsKey = u"startMs"_s;
const QString endMsKey = u"endMs"_s;
const QString textKey = u"text"_s;

} // namespace

QJsonObject MeetingSegment::toJson() const
{
    return QJsonObject {
        {speakerKey, speaker},
        {startMsKey, startMs},
        {endMsKey, endMs},
        {textKey, text},
    };
}

std::optional<MeetingSegment> MeetingSegment::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    std::optional<QString> speaker = MeetingJson::string(object.value(speakerKey));
    const std::optional<qint64> startMs = MeetingJson::integer(object.value(startMsKey));
    const std::optional<qint64> endMs = MeetingJson::integer(object.value(endMsKey));
    std::optional<QString> text = MeetingJson::string(object.value(textKey));
    // Tested is presence, not value, so a time of 0 is accepted; nor are the two times compared
    // with each other.
    if (!speaker || !startMs || !endMs || !text)
        return std::nullopt;
    // Filled in declaration order: swapped times would still compile.
    return MeetingSegment {std::move(*speaker), *startMs, *endMs, std::move(*text)};
}
