/*
 * Obtains a temporary speech credential, either from a private token endpoint or, when none is
 * set, directly from the vendor with the user's master key. Both paths send through post(), then
 * run validate() and decode() in that order, so a refusal is reported before the body is read as a
 * credential. Region, endpoint and purpose are fixed at construction, while the account token or
 * master key is fetched anew for each mint. Failures reach the caller as exceptions.
 */
#include "speech/SonioxCredentialProvider.h"

#include "platform/BearerCredential.h"
#include "platform/DecodingError.h"
#include "speech/CredentialError.h"
#include "speech/ServiceExchange.h"
#include "speech/ServiceRefusal.h"
#include "speech/SpeechTexts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUuid>

using namespace Qt::StringLiterals;

// The region is read from `sources` before it is moved into m_sources. Members initialise in the
// order they are declared, so m_region has to be declared ahead of m_sources.
SonioxCredentialProvider::SonioxCredentialProvider(SpeechCredentialSources sources,
                                                   SpeechServiceConfiguration configuration,
                                                   QNetworkAccessManager& network, Scheduler& scheduler,
                                                   std::optional<QString> purpose)
    : m_region(sources.region())
    , m_purpose(std::move(purpose))
    , m_sources(std::move(sources))
    , m_configuration(std::move(configuration))
    , m_network(&network)
    , m_scheduler(&scheduler)
{
    m_tokenEndpoint = m_sources.storedTokenEndpoint();
    // Only an empty stored endpoint gives way to the default. One made of blanks stays, and mint()
    // then goes directly to the vendor even if a default exists.
    if (m_tokenEndpoint.isEmpty())
        m_tokenEndpoint = m_configuration.defaultTokenEndpoint;
}

QCoro::Task<SonioxTemporaryCredential> SonioxCredentialProvider::mint() const
{
    // Hands over a copy that lives in the coroutine's frame, so the task can outlast this
    // provider; the member coroutines awaited there run on that copy.
    return mint(*this);
}

QCoro::Task<SonioxTemporaryCredential> SonioxCredentialProvider::mint(SonioxCredentialProvider self)
{
    // Blanks alone count as no endpoint; the request itself uses the endpoint as stored.
    if (!self.m_tokenEndpoint.trimmed().isEmpty())
        co_return co_await self.mintFromPrivateEndpoint();
    co_return co_await self.mintDirectly();
}

QCoro::Task<SonioxTemporaryCredential> SonioxCredentialProvider::mintFromPrivateEndpoint() const
{
    // Parsed strictly and never guessed at: a leading blank or another scheme is refused,
    // so the account token only ever travels over TLS to the address the user gave.
    const QUrl url(m_tokenEndpoint, QUrl::StrictMode);
    if (!m_tokenEndpoint.startsWith("https:"_L1) || !url.isValid() || url.scheme() != "https"_L1)
        throw CredentialError::invalidEndpoint();

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
    if (m_purpose && !m_purpose->isEmpty())
        request.setRawHeader("X-Tamso-Purpose", m_purpose->toUtf8());
    const std::optional<QString> accountToken = co_await m_sources.accountToken();
    const bool asInstallation = !accountToken || accountToken->isEmpty();
    // A malformed account token ends the mint here; only an absent or empty one falls back to the
    // installation identifier.
    if (!asInstallation && !BearerCredential::isWellFormed(*accountToken))
        throw CredentialError::invalidResponse();
    if (asInstallation)
        request.setRawHeader("X-Tamso-Installation", (co_await m_sources.installationIdentifier()).toUtf8());
    else
        request.setRawHeader("Authorization", "Bearer "_ba + accountToken->toUtf8());

    // The empty array still counts as a body, which makes this a POST; without a body,
    // ServiceExchange would send a GET.
    const auto [status, body] = co_await post(std::move(request), QByteArray());
    // Throws on a refusal, so a refused request does not use up the first trial.
    validate(status, body);
    // The endpoint granted a try-out without an account: that one is used now,
    // whatever the answer turns out to hold.
    if (asInstallation)
        m_sources.markFirstTrialUsed();
    co_return decode(body);
}

QCoro::Task<SonioxTemporaryCredential> SonioxCredentialProvider::mintDirectly() const
{
    // Blanks around a pasted key are not part of it; a key with others inside is no key.
    const std::optional<QString> storedMasterKey = co_await m_sources.masterKey();
    // An absent key becomes an empty string and goes through the same check as a pasted one.
    const QString masterKey = storedMasterKey.value_or(QString()).trimmed();
    if (!BearerCredential::isWellFormed(masterKey))
        throw CredentialError::missingCredential();

    const QUrl url(u"https://"_s + m_configuration.restHost(m_region) + u"/v1/auth/temporary-api-key"_s,
                   QUrl::StrictMode);
    if (!url.isValid())
        throw CredentialError::invalidEndpoint();

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
    request.setRawHeader("Authorization", "Bearer "_ba + masterKey.toUtf8());
    // Asks for a key that works once, expires after 300 s and allows a session of up to 300 s,
    // five minutes each. The fresh UUID gives each request its own reference.
    const QJsonObject body {
        {u"usage_type"_s, u"transcribe_websocket"_s},
        {u"expires_in_seconds"_s, 300},
        {u"single_use"_s, true},
        {u"max_session_duration_seconds"_s, 300},
        {u"client_reference_id"_s, u"mac-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
    };

    const auto [status, answer] = co_await post(std::move(request), QJsonDocument(body).toJson(QJsonDocument::Compact));
    validate(status, answer);
    co_return decode(answer);
}

QCoro::Task<std::pair<int, QByteArray>> SonioxCredentialProvider::post(QNetworkRequest request, QByteArray body) const
{
    // Made before it is awaited: g++ 12 destroys temporaries of an awaited expression twice.
    QCoro::Task<std::optional<ServiceExchange::Answer>> exchange = ServiceExchange::send(
        m_network, *m_scheduler, std::move(request), std::move(body),
        {.maximumSize = maximumAnswerSize, .inactivity = requestTimeout, .overall = requestTimeout});
    const std::optional<ServiceExchange::Answer> answer = co_await std::move(exchange);
    // No answer means it exceeded the size limit; transport failures and time-outs pass through as
    // the exceptions ServiceExchange threw.
    if (!answer)
        throw CredentialError::invalidResponse();
    co_return std::pair {answer->statusCode, answer->body};
}

void SonioxCredentialProvider::validate(int statusCode, const QByteArray& body)
{
    if (ServiceRefusal::isSuccess(statusCode))
        return;
    const std::optional<QString> message = ServiceRefusal::message(body, SpeechTexts::knownRefusals);
    // The status text steps in only when the body yields no text at all; a known code with an
    // empty text keeps the message empty.
    throw CredentialError::rejected(message.value_or(SpeechTexts::authenticationFailed.toString().arg(statusCode)));
}

SonioxTemporaryCredential SonioxCredentialProvider::decode(const QByteArray& body) const
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw DecodingError::wrongFormat();
    const QJsonObject answer = document.object();

    const QJsonValue apiKey = answer.value("api_key"_L1);
    // Absent and null are reported as a missing value, while a key of another type, such as 42, is
    // a wrong format.
    if (apiKey.isUndefined() || apiKey.isNull())
        throw DecodingError::missingValue();
    if (!apiKey.isString())
        throw DecodingError::wrongFormat();
    // The key travels in the realtime handshake's headers.
    if (!BearerCredential::isWellFormed(apiKey.toString()))
        throw CredentialError::invalidResponse();

    // Any scheme the endpoint names is taken as it is; without one, the vendor's
    // realtime host for the region.
    QString address;
    const QJsonValue webSocketURL = answer.value("ws_url"_L1);
    if (webSocketURL.isUndefined() || webSocketURL.isNull())
        address = u"wss://"_s + m_configuration.realtimeHost(m_region) + u"/transcribe-websocket"_s;
    else if (webSocketURL.isString())
        address = webSocketURL.toString();
    else
        throw DecodingError::wrongFormat();

    const QUrl url(address, QUrl::StrictMode);
    // An empty "ws_url" is a string, so it does not get the regional default and is refused here.
    if (address.isEmpty() || !url.isValid())
        throw CredentialError::invalidResponse();
    return SonioxTemporaryCredential {apiKey.toString(), url};
}
