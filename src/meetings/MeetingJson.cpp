/*
 * Converts single JSON values to Qt types and back, testing the type first because QJsonValue's
 * own conversions return a default on a mismatch. The readers share one shape, value in and
 * optional out, so they can be handed to map() and readOptional(), as stringMap() does with
 * string().
 */
#include "meetings/MeetingJson.h"

#include "core/InternetDate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

#include <cmath>

namespace MeetingJson {

bool isAbsent(const QJsonValue& value)
{
    // Looking up a missing key gives undefined, while a null in the file gives null.
    return value.isUndefined() || value.isNull();
}

std::optional<QString> string(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // The parser keeps integer literals that fit 64 bits exact; anything else
    // arrives as a double, taken only when whole and within range.
    const QVariant variant = value.toVariant();
    // Going through double would round large values: 9007199254740993 would become
    // 9007199254740992.
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    constexpr double limit = 9223372036854775808.0; // 2^63
    // The range is lopsided because -2^63 is a valid qint64 and 2^63 is one too many. Casting a
    // double outside it would be undefined behaviour.
    if (!std::isfinite(number) || number != std::trunc(number) || number < -limit || number >= limit)
        return std::nullopt;
    return static_cast<qint64>(number);
}

std::optional<QDateTime> date(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return InternetDate::parse(value.toString());
}

std::optional<QStringList> strings(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QStringList result;
    result.reserve(array.size());
    for (const QJsonValue& element : array) {
        // One element of another type rejects the list: ["a", 1] gives none, not ["a"]. An empty
        // array gives an empty list.
        if (!element.isString())
            return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

std::optional<QMap<QString, QString>> stringMap(const QJsonValue& value)
{
    return map<QString>(value, string);
}

QJsonValue fromStrings(const QStringList& strings)
{
    return QJsonArray::fromStringList(strings);
}

QJsonValue fromStringMap(const QMap<QString, QString>& map)
{
    QJsonObject object;
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
        object.insert(entry.key(), entry.value());
    return object;
}

} // namespace MeetingJson
