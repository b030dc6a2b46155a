/*
 * Turns one JSON message from the speech service into a SonioxResult, or nothing when a known
 * member has an unexpected type. The read overloads share one contract, picked by the target's
 * type: an absent or null member succeeds and leaves the target unset, and a wrong type returns
 * false. decode() reads the top-level members first, then passes each entry of the token array to
 * readToken(). SonioxRealtimeClient::receive() ends the session when decoding fails, so stricter
 * checks here close live sessions.
 */
#include "speech/SonioxResult.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Reads one optional member into `target`; false when it has the wrong type.
bool read(const QJsonObject& object, QLatin1StringView key, std::optional<QString>& target)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    target = value.toString();
    return true;
}

bool read(const QJsonObject& object, QLatin1StringView key, std::optional<bool>& target)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isBool())
        return false;
    target = value.toBool();
    return true;
}

// JSON numbers arrive as doubles: only whole numbers that a double holds exactly are integers.
bool read(const QJsonObject& object, QLatin1StringView key, std::optional<qint64>& target)
{
    constexpr double exactLimit = 9007199254740992.0; // 2^53
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // Must come before the cast, since converting a double outside qint64's range is undefined
    // behaviour. 1200.0 passes as 1200; 1200.5 is refused.
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > exactLimit)
        return false;
    target = qint64(number);
    return true;
}

// The error code is a number for some services and a string for others; both
// are kept as text. A number must be whole; an empty string counts as absent.
bool readErrorCode(const QJsonObject& object, std::optional<QString>& target)
{
    const QJsonValue value = object.value("error_code"_L1);
    // Strings are handled here because the integer read below refuses them. The number 503 and the
    // string "503" both end as "503", and the number 0 becomes "0", which hasError() treats as no
    // error.
    if (value.isString()) {
        if (!value.toString().isEmpty())
            target = value.toString();
        return true;
    }
    std::optional<qint64> number;
    if (!read(object, "error_code"_L1, number))
        return false;
    if (number)
        target = QString::number(*number);
    return true;
}

std::optional<SonioxResult::Token> readToken(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    SonioxResult::Token token;
    // The chain stops at the first member of the wrong type; the half-filled token is then
    // discarded.
    const bool readable = read(object, "text"_L1, token.text) && read(object, "is_final"_L1, token.isFinal)
                          && read(object, "speaker"_L1, token.speaker) && read(object, "start_ms"_L1, token.startMs)
                          && read(object, "end_ms"_L1, token.endMs) && read(object, "language"_L1, token.language);
    if (!readable)
        return std::nullopt;
    return token;
}

} // namespace

std::optional<SonioxResult> SonioxResult::decode(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    SonioxResult result;
    const bool readable = read(object, "finished"_L1, result.finished) && readErrorCode(object, result.errorCode)
                          && read(object, "error_message"_L1, result.errorMessage);
    if (!readable)
        return std::nullopt;

    const QJsonValue tokens = object.value("tokens"_L1);
    // Without tokens the message is still valid, as with {"finished": true}. The list stays unset
    // here, while an empty array gives a set but empty list.
    if (tokens.isUndefined() || tokens.isNull())
        return result;
    if (!tokens.isArray())
        return std::nullopt;
    QList<Token> decoded;
    for (const QJsonValue& value : tokens.toArray()) {
        std::optional<Token> token = readToken(value);
        // One unreadable token drops the whole message, including the tokens already decoded.
        if (!token)
            return std::nullopt;
        decoded.append(std::move(*token));
    }
    result.tokens = std::move(decoded);
    return result;
}
