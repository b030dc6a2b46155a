#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

// A short-lived key that opens one realtime session, and the websocket address
// to open it on.
struct SonioxTemporaryCredential
{
    QString apiKey;
    QUrl webSocketURL;

    // {"apiKey": "...", "webSocketURL": "wss://..."}
    QJsonObject toJson() const;
    // Null when a member is missing, of the wrong type, or the URL string is
    // empty or not a valid URL.
    static std::optional<SonioxTemporaryCredential> fromJson(const QJsonObject& json);

    friend bool operator==(const SonioxTemporaryCredential&, const SonioxTemporaryCredential&) = default;
};
