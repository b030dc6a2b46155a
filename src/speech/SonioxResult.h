#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// One result message of the realtime speech service. Every member is optional;
// a member of the wrong type makes the whole message unreadable.
struct SonioxResult
{
    // One recognised token.
    struct Token
    {
        // Includes any leading blank the service puts in it.
        std::optional<QString> text;
        // Only true makes a token final; absent counts as live.
        std::optional<bool> isFinal;
        // The service's speaker number as a decimal string, with speaker separation.
        std::optional<QString> speaker;
        // Milliseconds from the start of the session's audio.
        std::optional<qint64> startMs;
        std::optional<qint64> endMs;
        // The detected language code.
        std::optional<QString> language;

        bool isFinalToken() const { return isFinal.value_or(false); }

        friend bool operator==(const Token&, const Token&) = default;
    };

    std::optional<QList<Token>> tokens;
    // True in the service's last message of a session.
    std::optional<bool> finished;
    // The service's error code as it came: a whole number in decimal, or the
    // service's own text; "0" means no error.
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;

    // An error code other than 0 came with the message.
    bool hasError() const { return errorCode && *errorCode != u"0"; }

    // Null when the bytes are not a JSON object of this shape. Unknown members
    // are ignored; a null member counts as absent.
    static std::optional<SonioxResult> decode(const QByteArray& json);

    friend bool operator==(const SonioxResult&, const SonioxResult&) = default;
};

Q_DECLARE_METATYPE(SonioxResult::Token)
