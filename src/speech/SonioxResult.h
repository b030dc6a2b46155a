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
    std::optional<qint64> errorCode;
    std::optional<QString> errorMessage;

    // Null when the bytes are not a JSON object of this shape. Unknown members
    // are ignored; a null member counts as absent.
    static std::optional<SonioxResult> decode(const QByteArray& json);

    friend bool operator==(const SonioxResult&, const SonioxResult&) = default;
};

Q_DECLARE_METATYPE(SonioxResult::Token)
