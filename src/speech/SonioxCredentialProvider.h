#pragma once

#include "speech/SonioxTemporaryCredential.h"
#include "speech/SpeechCredentialSources.h"
#include "speech/SpeechServiceConfiguration.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;
class Scheduler;

// Mints one temporary speech credential: from the maker's token endpoint when
// one is configured, else directly from the speech vendor with the master key.
// Built by the caller for one mint; nothing is cached between mints.
class SonioxCredentialProvider
{
public:
    // A request ends when nothing arrives for this long, and a mint within this long at most.
    static constexpr std::chrono::seconds requestTimeout {60};
    // The most of an answer that is read; a longer one is an invalid answer.
    static constexpr qsizetype maximumAnswerSize = 1024 * 1024;

    // Reads the region and the token endpoint now; `purpose` ("meeting"), when
    // not empty, goes to the token endpoint as "X-Tamso-Purpose". `scheduler`
    // times the request on the main thread.
    SonioxCredentialProvider(SpeechCredentialSources sources, SpeechServiceConfiguration configuration,
                             QNetworkAccessManager& network, Scheduler& scheduler,
                             std::optional<QString> purpose = std::nullopt);

    const QString& region() const { return m_region; }
    const QString& tokenEndpoint() const { return m_tokenEndpoint; }
    const std::optional<QString>& purpose() const { return m_purpose; }

    // Runs on the main thread, where the network manager lives. Throws
    // CredentialError, NetworkError (transport failures and time-outs) or
    // DecodingError (a 2xx answer that is not a token response). Redirects are
    // not followed: a 3xx answer is a refusal. The provider may be dropped
    // while the mint runs.
    QCoro::Task<SonioxTemporaryCredential> mint() const;

    // Passes a 2xx status; otherwise throws CredentialError::rejected with the
    // message the answer's body calls for.
    static void validate(int statusCode, const QByteArray& body);

private:
    static QCoro::Task<SonioxTemporaryCredential> mint(SonioxCredentialProvider self);
    QCoro::Task<SonioxTemporaryCredential> mintFromPrivateEndpoint() const;
    QCoro::Task<SonioxTemporaryCredential> mintDirectly() const;
    // The status code and body of the answer; a transport failure or time-out
    // throws NetworkError, an answer over the size limit CredentialError.
    QCoro::Task<std::pair<int, QByteArray>> post(QNetworkRequest request, QByteArray body) const;
    SonioxTemporaryCredential decode(const QByteArray& body) const;

    QString m_region;
    QString m_tokenEndpoint;
    std::optional<QString> m_purpose;
    SpeechCredentialSources m_sources;
    SpeechServiceConfiguration m_configuration;
    QPointer<QNetworkAccessManager> m_network;
    Scheduler* m_scheduler;
};
