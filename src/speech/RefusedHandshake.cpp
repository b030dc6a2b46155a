/*
 * Finds the text for a refused websocket handshake by asking again over plain HTTP. The owner gets
 * the status from refusalStatus() and hands it to the constructor, which sends the repeat at once.
 * When that finishes, answered() decides whether its body belongs to the same refusal and lets
 * message() choose between the service's words and a text with the status.
 */
#include "speech/RefusedHandshake.h"

#include "speech/BoundedReply.h"
#include "speech/ServiceMessage.h"
#include "speech/SpeechTexts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A refusal answer is a short JSON object; the wait for it is short too.
constexpr qsizetype maximumAnswerSize = 64 * 1024;
constexpr auto answerTimeout = 10s;

QNetworkRequest plainRequest(const QNetworkRequest& handshake)
{
    QUrl url = handshake.url();
    url.setScheme(url.scheme() == "wss"_L1 ? u"https"_s : u"http"_s);
    // The copy keeps the handshake's own headers and attributes, so the service judges the same
    // request; the upgrade headers set below replace any of the same name.
    QNetworkRequest request(handshake);
    request.setUrl(url);
    // The service answers the request it refused: an upgrade with the same key.
    QByteArray nonce(16, Qt::Uninitialized);
    // Fills the 16 bytes as four 32-bit values; in Base64 they become the 24 characters a
    // websocket key has.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(nonce.data()), nonce.size() / 4);
    request.setRawHeader("Upgrade", "websocket");
    request.setRawHeader("Connection", "Upgrade");
    request.setRawHeader("Sec-WebSocket-Version", "13");
    request.setRawHeader("Sec-WebSocket-Key", nonce.toBase64());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

} // namespace

RefusedHandshake::RefusedHandshake(const QNetworkRequest& handshake, int status, Scheduler& scheduler,
                                   Explained explained)
    : m_status(status)
    , m_explained(std::move(explained))
    , m_network(new QNetworkAccessManager(this))
{
    m_reply = m_network->get(plainRequest(handshake));
    // Both deadlines are 10 s, so data trickling in cannot stretch the wait beyond that.
    m_answer = std::make_unique<BoundedReply>(*m_reply, scheduler, maximumAnswerSize, answerTimeout, answerTimeout);
    connect(m_reply, &QNetworkReply::finished, this, &RefusedHandshake::answered);
}

RefusedHandshake::~RefusedHandshake()
{
    // Goes first because it works on the reply. Disconnecting before abort() keeps the finished
    // signal from calling answered() on an object being destroyed.
    m_answer.reset();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

std::optional<int> RefusedHandshake::refusalStatus(const QString& socketErrorText)
{
    static const QRegularExpression unhandledStatus(u"Unhandled http status code: (\\d{3})"_s);
    const QRegularExpressionMatch match = unhandledStatus.match(socketErrorText);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

QString RefusedHandshake::message(int status, const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue serviceMessage = document.isObject() ? document.object().value("error_message"_L1) : QJsonValue();
    // Text that is empty once made readable counts as no explanation, as does a body that is not a
    // JSON object; both end in the status text.
    if (serviceMessage.isString() && !ServiceMessage::readable(serviceMessage.toString()).isEmpty())
        return ServiceMessage::readable(serviceMessage.toString());
    return SpeechTexts::authenticationFailed.toString().arg(status);
}

void RefusedHandshake::answered()
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray body = m_answer->takeBody();
    // A repeat may fare differently: after a first 401, a 503 explains another problem, so its
    // body is ignored and the text names 401.
    const bool sameRefusal = status.isValid() && status.toInt() == m_status && !m_answer->isTooLarge();
    m_reply->deleteLater();
    // Cleared before the callback, so the destructor finds no reply left to abort.
    m_reply = nullptr;
    m_explained(message(m_status, sameRefusal ? body : QByteArray()));
}
