/*
 * Converts a credential to and from a JSON object with two string members.
 */
#include "speech/SonioxTemporaryCredential.h"

using namespace Qt::StringLiterals;

QJsonObject SonioxTemporaryCredential::toJson() const
{
    return QJsonObject {
        {u"apiKey"_s, apiKey},
        {u"webSocketURL"_s, webSocketURL.toString(QUrl::FullyEncoded)},
    };
}

std::optional<SonioxTemporaryCredential> SonioxTemporaryCredential::fromJson(const QJsonObject& json)
{
    const QJsonValue key = json.value(u"apiKey"_s);
    const QJsonValue url = json.value(u"webSocketURL"_s);
    if (!key.isString() || !url.isString()) {
        return std::nullopt;
    }
    // Strict mode refuses malformed URLs instead of repairing them; toJson() writes the fully
    // encoded form, so its percent-encoding reads back under this rule.
    const QUrl parsed(url.toString(), QUrl::StrictMode);
    if (url.toString().isEmpty() || !parsed.isValid()) {
        return std::nullopt;
    }
    return SonioxTemporaryCredential {key.toString(), parsed};
}
