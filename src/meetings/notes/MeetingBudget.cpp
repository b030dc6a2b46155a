/*
 * Reads a budget from JSON, requiring all three members; the numbers are not compared with each
 * other.
 */
#include "meetings/notes/MeetingBudget.h"

#include "meetings/MeetingJson.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

std::optional<MeetingBudget> MeetingBudget::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const std::optional<qint64> used = MeetingJson::integer(object.value("used_seconds"_L1));
    const std::optional<qint64> cap = MeetingJson::integer(object.value("cap_seconds"_L1));
    const QJsonValue unlimited = object.value("unlimited"_L1);
    // The type is checked first because toBool() would quietly turn a missing or non-boolean value
    // into false.
    if (!used || !cap || !unlimited.isBool())
        return std::nullopt;
    return MeetingBudget {*used, *cap, unlimited.toBool()};
}
