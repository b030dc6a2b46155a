#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Strict reading of the members of "meetings.json": a value of the wrong type
// is none (the caller fails the whole file), never a default. A missing member
// and null both count as absent.
namespace MeetingJson {

bool isAbsent(const QJsonValue& value);

std::optional<QString> string(const QJsonValue& value);
// A whole JSON number within 64 bits ("5" and 1.5 are not).
std::optional<qint64> integer(const QJsonValue& value);
// Only "yyyy-MM-ddTHH:mm:ssZ".
std::optional<QDateTime> date(const QJsonValue& value);
std::optional<QStringList> strings(const QJsonValue& value);
std::optional<QMap<QString, QString>> stringMap(const QJsonValue& value);

// An object whose every member reads with `read`; keys are kept as they are.
template<typename T, typename Reader>
std::optional<QMap<QString, T>> map(const QJsonValue& value, Reader read)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    QMap<QString, T> result;
    for (auto member = object.begin(); member != object.end(); ++member) {
        std::optional<T> element = read(member.value());
        if (!element)
            return std::nullopt;
        result.insert(member.key(), std::move(*element));
    }
    return result;
}

// For optional members: true when the value is absent (leaving `into` as it
// is) or reads; false when it is there but does not read.
template<typename T, typename Reader>
bool readOptional(const QJsonValue& value, std::optional<T>& into, Reader read)
{
    if (isAbsent(value))
        return true;
    std::optional<T> parsed = read(value);
    if (!parsed)
        return false;
    into = std::move(parsed);
    return true;
}

QJsonValue fromStrings(const QStringList& strings);
QJsonValue fromStringMap(const QMap<QString, QString>& map);

} // namespace MeetingJson
