/*
 * Plays an HTTPS service on the loopback address and judges afterwards what was asked of it. The
 * handler records a request, asks answerFor() for the scripted answer and passes both responder
 * and answer to respond(), which writes now, parks the responder for releaseHeld(), or keeps it
 * open. Checking is separate: a bad request is still answered, and violations() later runs
 * violationsOf() over the recorded list, where the two endpoints put their rules. listen() has to
 * succeed before the URLs carry a usable port.
 */
#include "LoopbackHttpsServer.h"

#include "LoopbackTls.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTimer>

using namespace Qt::StringLiterals;

// Gives the first match only, so a repeated header shows up just in headerCount(). An absent
// header is nullopt, which differs from one sent with an empty value.
std::optional<QByteArray> RecordedRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

int RecordedRequest::headerCount(QByteArrayView name) const
{
    return int(std::count_if(headers.begin(), headers.end(), [name](const auto& header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    }));
}

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}

} // namespace

LoopbackHttpsServer::LoopbackHttpsServer(QObject* parent)
    : QObject(parent)
{
    // No route is registered here, so requests land in the missing handler. Recording comes first
    // because answerFor() is given the stored entry.
    m_server.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        m_requests.append(
            RecordedRequest {methodName(request.method()), request.url().path(), request.headers(), request.body()});
        respond(std::move(responder), answerFor(m_requests.constLast()));
    });
}

LoopbackHttpsServer::~LoopbackHttpsServer() = default;

ScriptedAnswer LoopbackHttpsServer::answerFor(const RecordedRequest&)
{
    return m_answer;
}

void LoopbackHttpsServer::releaseHeld()
{
    // The list is emptied before the loop, so respond() never appends to the vector being walked.
    auto held = std::exchange(m_held, {});
    for (auto& [responder, answer] : held) {
        // Left set, this flag would make respond() park the answer again.
        answer.held = false;
        respond(std::move(*responder), answer);
    }
}

void LoopbackHttpsServer::respond(QHttpServerResponder&& responder, const ScriptedAnswer& answer)
{
    const auto status = QHttpServerResponder::StatusCode(answer.status);
    // The one-call write() below sends its own headers in one go, so it serves only answers
    // without extra headers, with an announced length and without trickling.
    const bool plain = answer.headers.isEmpty() && answer.announceLength && answer.trickle.count() == 0;
    // Tested before hang: an answer with both flags is parked first and starts hanging once
    // released.
    if (answer.held) {
        m_held.emplace_back(std::make_unique<QHttpServerResponder>(std::move(responder)), answer);
        return;
    }
    if (answer.hang) {
        m_openAnswers.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
        return;
    }
    if (plain) {
        responder.write(answer.body, answer.contentType, status);
        return;
    }
    responder.writeStatusLine(status);
    responder.writeHeader("Content-Type", answer.contentType);
    for (const auto& [name, value] : answer.headers)
        responder.writeHeader(name, value);
    // When this is skipped, the client is not told here how many bytes to expect.
    if (answer.announceLength)
        responder.writeHeader("Content-Length", QByteArray::number(answer.body.size()));
    if (answer.trickle.count() == 0) {
        responder.writeBody(answer.body);
        m_openAnswers.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
        return;
    }
    // The raw pointer stays good when m_openAnswers grows, since the vector moves the unique_ptr
    // and not the responder it owns.
    auto* open = m_openAnswers.emplace_back(std::make_unique<QHttpServerResponder>(std::move(responder))).get();
    auto* timer = new QTimer(this);
    // The body is captured by value because the answer is only a reference and may be gone by the
    // first tick. One byte leaves per tick: with 3 bytes and a 10 ms trickle they go at about 10,
    // 20 and 30 ms, and the fourth tick stops the timer.
    connect(timer, &QTimer::timeout, this, [open, timer, body = answer.body, sent = qsizetype(0)]() mutable {
        if (sent == body.size()) {
            timer->stop();
            return;
        }
        open->writeBody(body.constData() + sent++, 1);
    });
    timer->start(answer.trickle);
}

bool LoopbackHttpsServer::listen()
{
    const LoopbackTls* tls = LoopbackTls::shared();
    if (!tls) {
        m_error = LoopbackTls::error();
        return false;
    }
    m_server.sslSetup(tls->certificate, tls->key);
    // Port 0 lets the system pick a free port, so servers running side by side don't collide; a
    // returned 0 means failure.
    m_port = m_server.listen(QHostAddress::LocalHost, 0);
    if (m_port == 0) {
        m_error = u"cannot listen on 127.0.0.1"_s;
        return false;
    }
    return true;
}

QString LoopbackHttpsServer::authority() const
{
    return u"127.0.0.1:%1"_s.arg(m_port);
}

QUrl LoopbackHttpsServer::url(const QString& path) const
{
    return QUrl(u"https://"_s + authority() + path);
}

QUrl LoopbackHttpsServer::proxiedUrl(const QString& path) const
{
    return QUrl(u"https://%1:%2%3"_s.arg(QString::fromLatin1(LoopbackTls::proxiedHost)).arg(m_port).arg(path));
}

// Numbers requests from 1, as in "request 1: method GET, not POST". The list is also empty when
// nothing was received, so a test that needs a request must check for that separately.
QStringList LoopbackHttpsServer::violations() const
{
    QStringList found;
    for (qsizetype index = 0; index < m_requests.size(); ++index) {
        for (const QString& violation : violationsOf(m_requests.at(index)))
            found.append(u"request %1: %2"_s.arg(index + 1).arg(violation));
    }
    return found;
}

QStringList LoopbackHttpsServer::violationsOf(const RecordedRequest&) const
{
    return {};
}

LoopbackTokenEndpoint::LoopbackTokenEndpoint(QString path, QObject* parent)
    : LoopbackHttpsServer(parent)
    , m_path(std::move(path))
{
}

QString LoopbackTokenEndpoint::endpoint() const
{
    return url(m_path).toString();
}

QStringList LoopbackTokenEndpoint::violationsOf(const RecordedRequest& request) const
{
    static const QRegularExpression lowerCaseUuid(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
    QStringList found;
    if (request.method != "POST")
        found.append(u"method %1, not POST"_s.arg(QString::fromLatin1(request.method)));
    if (request.path != m_path)
        found.append(u"path %1, not %2"_s.arg(request.path, m_path));
    if (!request.body.isEmpty())
        found.append(u"a body was sent"_s);
    // A missing header is nullopt and so unequal, which reports it too. The match is exact:
    // "application/json; charset=utf-8" is a violation.
    if (request.header("Content-Type") != "application/json")
        found.append(u"Content-Type is not application/json"_s);
    // Counting first keeps this header optional; only a present one must say meeting.
    if (request.headerCount("X-Tamso-Purpose") > 0 && request.header("X-Tamso-Purpose") != "meeting")
        found.append(u"X-Tamso-Purpose other than meeting"_s);

    const int authorizations = request.headerCount("Authorization");
    const int installations = request.headerCount("X-Tamso-Installation");
    // The sum catches neither (0), both (2) and a repeated header (2) alike.
    if (authorizations + installations != 1)
        found.append(
            u"%1 Authorization and %2 X-Tamso-Installation headers, not exactly one of them"_s.arg(authorizations)
                .arg(installations));
    // "Bearer " is 7 bytes, so a size of 7 means no token follows, while "Bearer x" with 8 passes.
    // Absence is left to the count above.
    if (const auto authorization = request.header("Authorization");
        authorization && (!authorization->startsWith("Bearer ") || authorization->size() <= 7))
        found.append(u"Authorization is not a bearer token"_s);
    if (const auto installation = request.header("X-Tamso-Installation");
        installation && !lowerCaseUuid.match(QString::fromLatin1(*installation)).hasMatch())
        found.append(u"X-Tamso-Installation is not a lower-case UUID"_s);
    return found;
}

LoopbackSpeechVendor::LoopbackSpeechVendor(QString masterKey, QObject* parent)
    : LoopbackHttpsServer(parent)
    , m_masterKey(std::move(masterKey))
{
}

QStringList LoopbackSpeechVendor::violationsOf(const RecordedRequest& request) const
{
    static const QRegularExpression reference(u"^mac-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"_s);
    QStringList found;
    if (request.method != "POST")
        found.append(u"method %1, not POST"_s.arg(QString::fromLatin1(request.method)));
    if (request.path != "/v1/auth/temporary-api-key"_L1)
        found.append(u"path %1"_s.arg(request.path));
    if (request.header("Authorization") != "Bearer "_ba + m_masterKey.toUtf8())
        found.append(u"Authorization is not the master key as a bearer token"_s);
    if (request.header("Content-Type") != "application/json")
        found.append(u"Content-Type is not application/json"_s);

    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    QJsonObject body = document.object();
    // The reference differs between requests, so it is taken out and checked by pattern; what
    // remains can then be compared as a whole.
    const QJsonValue clientReference = body.take(u"client_reference_id"_s);
    if (!clientReference.isString() || !reference.match(clientReference.toString()).hasMatch())
        found.append(u"client_reference_id is not mac- and an upper-case UUID"_s);
    const QJsonObject expected {
        {u"usage_type"_s, u"transcribe_websocket"_s},
        {u"expires_in_seconds"_s, 300},
        {u"single_use"_s, true},
        {u"max_session_duration_seconds"_s, 300},
    };
    // Equality is strict both ways: an extra key fails like a missing one, and so does "300" as a
    // string. The message quotes the body as received, reference included.
    if (!document.isObject() || body != expected)
        found.append(u"body %1"_s.arg(QString::fromUtf8(request.body)));
    return found;
}
