#include "speech/SonioxRealtimeClient.h"

#include "platform/BearerCredential.h"
#include "platform/NetworkError.h"
#include "platform/Scheduler.h"
#include "speech/CredentialError.h"
#include "speech/RefusedHandshake.h"
#include "speech/ServiceMessage.h"
#include "speech/SpeechTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkRequest>
#include <QWebSocket>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto connectTimeout = 60s;
constexpr auto drainTimeout = 3s;

QByteArray configurationMessage(const SonioxTemporaryCredential& credential,
                                const RealtimeTranscriptionOptions& options, const QString& model)
{
    QJsonObject configuration {
        // Services that still read the key from here get it; the handshake carries it too.
        {u"api_key"_s, credential.apiKey},
        {u"model"_s, model},
        {u"audio_format"_s, u"pcm_s16le"_s},
        {u"sample_rate"_s, 16000},
        {u"num_channels"_s, 1},
        {u"enable_language_identification"_s, true},
        // Endpoint detection cuts turns short; separated speakers need whole turns.
        {u"enable_endpoint_detection"_s, !options.speakerDiarization},
        {u"enable_speaker_diarization"_s, options.speakerDiarization},
    };
    if (options.languageCode && !options.languageCode->isEmpty()) {
        configuration.insert(u"language_hints"_s, QJsonArray {*options.languageCode});
        configuration.insert(u"language_hints_strict"_s, options.languageLock);
    }
    return QJsonDocument(configuration).toJson(QJsonDocument::Compact);
}

bool isShownToken(const SonioxResult::Token& token)
{
    return token.text && !token.text->isEmpty() && *token.text != "<end>"_L1;
}

void resolve(const std::shared_ptr<QPromise<void>>& promise)
{
    promise->finish();
}

void reject(const std::shared_ptr<QPromise<void>>& promise, std::exception_ptr error)
{
    promise->setException(std::move(error));
    promise->finish();
}

void reject(const std::shared_ptr<QPromise<void>>& promise, const QString& message)
{
    reject(promise, std::make_exception_ptr(NetworkError(message)));
}

// What the user reads when the service closes the session without an error
// message first: its code and reason. A plain normal close, a dropped stream
// and the closes Qt itself makes when the service breaks the protocol (a
// message too large among them) read as a service that stopped responding.
// The code is an int: services send their own (4000-4999), which Qt's enumeration
// cannot hold.
QString closedMessage(int code, const QString& reason)
{
    const QString shownReason = ServiceMessage::readable(reason);
    switch (code) {
    case QWebSocketProtocol::CloseCodeNormal:
        if (shownReason.isEmpty())
            return SpeechTexts::serviceStoppedResponding.toString();
        break;
    case QWebSocketProtocol::CloseCodeProtocolError:
    case QWebSocketProtocol::CloseCodeWrongDatatype:
    case QWebSocketProtocol::CloseCodeAbnormalDisconnection:
    case QWebSocketProtocol::CloseCodeTooMuchData:
        return SpeechTexts::serviceStoppedResponding.toString();
    default:
        break;
    }
    if (shownReason.isEmpty())
        return SpeechTexts::serviceError.toString().arg(code);
    const bool endsASentence = shownReason.endsWith(u'.') || shownReason.endsWith(u'!') || shownReason.endsWith(u'?');
    return SpeechTexts::serviceClosed.toString().arg(code).arg(shownReason + (endsASentence ? u""_s : u"."_s));
}

// The proxy for a socket to `url`. Qt's websocket asks for one as for any TCP
// connection, which https_proxy does not name: ask as for the HTTP(S) request
// the handshake is. Only proxies that can tunnel a socket qualify.
std::optional<QNetworkProxy> proxyFor(QUrl url)
{
    url.setScheme(url.scheme() == "wss"_L1 ? u"https"_s : u"http"_s);
    for (const QNetworkProxy& proxy : QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url))) {
        if (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::HttpProxy
            || proxy.type() == QNetworkProxy::Socks5Proxy)
            return proxy;
    }
    return std::nullopt;
}

std::shared_ptr<QPromise<void>> startedPromise()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

} // namespace

SonioxRealtimeClient::SonioxRealtimeClient(SonioxTemporaryCredential credential, RealtimeTranscriptionOptions options,
                                           Callbacks callbacks, Scheduler& scheduler, QString model)
    : m_credential(std::move(credential))
    , m_options(std::move(options))
    , m_callbacks(std::move(callbacks))
    , m_scheduler(scheduler)
    , m_model(std::move(model))
{
}

SonioxRealtimeClient::~SonioxRealtimeClient()
{
    // Pending futures end cancelled with their promises; the socket goes
    // without calling back into a half-destroyed client.
    if (m_socket)
        m_socket->disconnect(this);
}

QFuture<void> SonioxRealtimeClient::start()
{
    const Promise promise = startedPromise();
    QMetaObject::invokeMethod(
        this, [this, promise] { startHere(promise); }, Qt::QueuedConnection);
    return promise->future();
}

void SonioxRealtimeClient::sendAudio(const QByteArray& chunk)
{
    QMetaObject::invokeMethod(
        this, [this, chunk] { sendAudioHere(chunk); }, Qt::QueuedConnection);
}

QFuture<void> SonioxRealtimeClient::finish()
{
    const Promise promise = startedPromise();
    QMetaObject::invokeMethod(
        this, [this, promise] { finishHere(promise); }, Qt::QueuedConnection);
    return promise->future();
}

QFuture<void> SonioxRealtimeClient::cancel()
{
    const Promise promise = startedPromise();
    QMetaObject::invokeMethod(
        this,
        [this, promise] {
            cancelHere();
            resolve(promise);
        },
        Qt::QueuedConnection);
    return promise->future();
}

void SonioxRealtimeClient::startHere(const Promise& promise)
{
    if (m_didFinish) {
        reject(promise, SpeechTexts::connectionInterrupted.toString());
        return;
    }
    if (m_pendingStart)
        reject(std::exchange(m_pendingStart, nullptr), SpeechTexts::connectionInterrupted.toString());
    if (m_socket) {
        // A second start replaces the earlier connection.
        m_socket->disconnect(this);
        closeSocket();
        m_receiving = false;
    }
    m_refusal.reset();
    // The key travels in the handshake's headers: one that could end a header opens nothing.
    if (!BearerCredential::isWellFormed(m_credential.apiKey)) {
        reject(promise, std::make_exception_ptr(CredentialError::invalidResponse()));
        return;
    }

    m_pendingStart = promise;
    m_connectDeadline = m_scheduler.singleShot(connectTimeout, [this] {
        m_socket->disconnect(this);
        m_socket->abort();
        failStart(std::make_exception_ptr(NetworkError::timedOut()));
    });
    openSocket();
}

void SonioxRealtimeClient::openSocket()
{
    // Stored before it opens: a URL it cannot open is reported from inside open().
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    // A peer's message is held whole before it is read: bound what it may send.
    socket->setMaxAllowedIncomingFrameSize(maximumMessageSize);
    socket->setMaxAllowedIncomingMessageSize(maximumMessageSize);
    if (const std::optional<QNetworkProxy> proxy = proxyFor(m_credential.webSocketURL))
        socket->setProxy(*proxy);
    connect(socket, &QWebSocket::connected, this, &SonioxRealtimeClient::connected);
    connect(socket, &QWebSocket::disconnected, this, &SonioxRealtimeClient::connectionLost);
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &SonioxRealtimeClient::connectionLost);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& message) { receive(message.toUtf8()); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, &SonioxRealtimeClient::receive);

    // The vendor refuses keys that arrive only in the configuration message.
    QNetworkRequest request(m_credential.webSocketURL);
    request.setRawHeader("Authorization", "Bearer "_ba + m_credential.apiKey.toUtf8());
    socket->open(request);
}

void SonioxRealtimeClient::connected()
{
    if (!m_pendingStart)
        return;
    m_connectDeadline.reset();
    const QByteArray configuration = configurationMessage(m_credential, m_options, m_model);
    if (m_socket->sendTextMessage(QString::fromUtf8(configuration)) != configuration.size()) {
        failStart(std::make_exception_ptr(NetworkError(m_socket->errorString())));
        return;
    }
    m_receiving = true;
    resolve(std::exchange(m_pendingStart, nullptr));
}

void SonioxRealtimeClient::connectionLost()
{
    if (m_pendingStart) {
        if (const std::optional<int> status = RefusedHandshake::refusalStatus(m_socket->errorString())) {
            explainRefusal(*status);
            return;
        }
        failStart(std::make_exception_ptr(m_socket->error() == QAbstractSocket::SocketTimeoutError
                                              ? NetworkError::timedOut()
                                              : NetworkError(m_socket->errorString())));
        return;
    }
    if (m_receiving && !m_didFinish) {
        const QString message = closedMessage(int(m_socket->closeCode()), m_socket->closeReason());
        // The stream is gone: there is nobody left to send a close frame to.
        m_socket->disconnect(this);
        m_socket->abort();
        fail(message);
    }
}

void SonioxRealtimeClient::explainRefusal(int status)
{
    // The start stays pending, within its deadline, while the reason is read.
    m_socket->disconnect(this);
    m_refusal =
        std::make_unique<RefusedHandshake>(m_socket->request(), status, m_scheduler, [this](const QString& message) {
            failStart(std::make_exception_ptr(CredentialError::rejected(message)));
        });
}

void SonioxRealtimeClient::failStart(std::exception_ptr error)
{
    // The socket stays until the owner cancels, as after any failed start.
    m_connectDeadline.reset();
    if (m_refusal)
        std::exchange(m_refusal, nullptr).release()->deleteLater();
    reject(std::exchange(m_pendingStart, nullptr), std::move(error));
}

void SonioxRealtimeClient::fail(const QString& message)
{
    if (m_callbacks.onError)
        m_callbacks.onError(message);
    cancelHere();
}

void SonioxRealtimeClient::sendAudioHere(const QByteArray& chunk)
{
    if (m_didFinish || !m_socket || !m_receiving || m_endOfAudioSent)
        return;
    if (m_socket->sendBinaryMessage(chunk) != chunk.size())
        fail(SpeechTexts::connectionInterrupted.toString());
}

void SonioxRealtimeClient::receive(const QByteArray& message)
{
    if (!m_receiving || m_didFinish)
        return;
    const std::optional<SonioxResult> result = SonioxResult::decode(message);
    if (!result) {
        fail(SpeechTexts::serviceStoppedResponding.toString());
        return;
    }
    if (result->hasError()) {
        fail(result->errorMessage ? ServiceMessage::readable(*result->errorMessage)
                                  : SpeechTexts::serviceError.toString().arg(*result->errorCode));
        return;
    }

    QList<SonioxResult::Token> finalTokens;
    QList<SonioxResult::Token> liveTokens;
    for (const SonioxResult::Token& token : result->tokens.value_or(QList<SonioxResult::Token>())) {
        if (isShownToken(token))
            (token.isFinalToken() ? finalTokens : liveTokens).append(token);
    }
    if (!finalTokens.isEmpty()) {
        TranscriptRenderer::append(finalTokens, m_finalRender, m_options.speakerDiarization);
        if (m_callbacks.onFinalTokens)
            m_callbacks.onFinalTokens(finalTokens);
    }
    const QString liveText = TranscriptRenderer::continuation(liveTokens, m_finalRender, m_options.speakerDiarization);
    if (m_callbacks.onUpdate)
        m_callbacks.onUpdate(m_finalRender.text, liveText);

    if (result->finished.value_or(false)) {
        // Unasked, the end is a lost session: the owner must hear of it, or
        // the audio it goes on sending is dropped unseen.
        if (!m_endOfAudioSent) {
            fail(SpeechTexts::serviceStoppedResponding.toString());
            return;
        }
        m_didFinish = true;
        // A drain in progress is over: close now rather than at its deadline.
        if (!m_pendingDrains.isEmpty())
            cancelHere();
    }
}

void SonioxRealtimeClient::finishHere(const Promise& promise)
{
    if (m_didFinish || !m_socket) {
        resolve(promise);
        return;
    }
    if (!m_endOfAudioSent) {
        // A failed send changes nothing: the wait below still gives the service its chance.
        m_socket->sendTextMessage(QString());
        m_endOfAudioSent = true;
    }
    m_pendingDrains.append(promise);
    if (!m_drainDeadline)
        m_drainDeadline = m_scheduler.singleShot(drainTimeout, [this] { cancelHere(); });
}

void SonioxRealtimeClient::cancelHere()
{
    m_didFinish = true;
    m_receiving = false;
    m_connectDeadline.reset();
    if (m_refusal)
        std::exchange(m_refusal, nullptr).release()->deleteLater();
    m_drainDeadline.reset();
    if (m_socket) {
        m_socket->disconnect(this);
        closeSocket();
    }
    if (m_pendingStart)
        reject(std::exchange(m_pendingStart, nullptr), SpeechTexts::connectionInterrupted.toString());
    for (const Promise& drain : std::exchange(m_pendingDrains, {}))
        resolve(drain);
}

void SonioxRealtimeClient::closeSocket()
{
    QWebSocket* socket = std::exchange(m_socket, nullptr);
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    // The socket lives on until the close handshake ends, or with the client at the latest.
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    socket->flush();
}
