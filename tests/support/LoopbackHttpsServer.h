#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QHttpServerResponder;

// One request as the server received it.
struct RecordedRequest
{
    QByteArray method;
    QString path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of the header (names compare without case); absent when it was not sent.
    std::optional<QByteArray> header(QByteArrayView name) const;
    int headerCount(QByteArrayView name) const;
};

struct ScriptedAnswer
{
    ScriptedAnswer(int status = 200, QByteArray body = {}, QByteArray contentType = "application/json")
        : status(status)
        , body(std::move(body))
        , contentType(std::move(contentType))
    {
    }

    int status;
    QByteArray body;
    QByteArray contentType;
    // Sent besides Content-Type (a redirect's "Location").
    QList<QPair<QByteArray, QByteArray>> headers;
    // Without "Content-Length" the body runs until the connection ends, which it never does.
    bool announceLength = true;
    // One byte of the body this often (real time); zero sends it at once.
    std::chrono::milliseconds trickle {0};
    // The request is taken and never answered.
    bool hang = false;
    // The answer waits until the test calls releaseHeld().
    bool held = false;
};

// An HTTPS server on 127.0.0.1 (certificate of LoopbackTls) that records every
// request and gives the scripted answer to each. Subclasses add the checks of
// the protocol they stand in for.
class LoopbackHttpsServer : public QObject
{
public:
    explicit LoopbackHttpsServer(QObject* parent = nullptr);
    ~LoopbackHttpsServer() override;

    // On a free port. False (and `error()` says why) when TLS or the port fails.
    bool listen();
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>", as a configured host.
    QString authority() const;
    QUrl url(const QString& path) const;
    // The same under the host name the loopback certificate also names, which
    // Qt does not take for a local one: requests to it go through a proxy.
    QUrl proxiedUrl(const QString& path) const;

    void setAnswer(ScriptedAnswer answer) { m_answer = std::move(answer); }
    const QList<RecordedRequest>& requests() const { return m_requests; }
    // Writes the held answers, in the order their requests came.
    void releaseHeld();
    int heldCount() const { return int(m_held.size()); }

    // How the recorded requests break the protocol; empty when they keep it.
    QStringList violations() const;

protected:
    virtual QStringList violationsOf(const RecordedRequest& request) const;
    // The answer to a request just recorded: the one of setAnswer() unless a subclass chooses.
    virtual ScriptedAnswer answerFor(const RecordedRequest& request);

private:
    void respond(QHttpServerResponder&& responder, const ScriptedAnswer& answer);

    QHttpServer m_server;
    // Answers still being written, or never to be.
    std::vector<std::unique_ptr<QHttpServerResponder>> m_openAnswers;
    quint16 m_port = 0;
    QString m_error;
    ScriptedAnswer m_answer;
    QList<RecordedRequest> m_requests;
    std::vector<std::pair<std::unique_ptr<QHttpServerResponder>, ScriptedAnswer>> m_held;
};

// The maker's token endpoint: "POST" to its path with no body,
// "Content-Type: application/json", "X-Tamso-Purpose" only as "meeting", and
// exactly one of "Authorization: Bearer <token>" and "X-Tamso-Installation:
// <lower-case UUID>".
class LoopbackTokenEndpoint : public LoopbackHttpsServer
{
public:
    explicit LoopbackTokenEndpoint(QString path = QStringLiteral("/dictation-token"), QObject* parent = nullptr);

    // The endpoint as a user would store it.
    QString endpoint() const;

protected:
    QStringList violationsOf(const RecordedRequest& request) const override;

private:
    QString m_path;
};

// The speech vendor's temporary-key service: "POST /v1/auth/temporary-api-key"
// with "Authorization: Bearer <master key>" and exactly the five members of a
// single-use websocket key.
class LoopbackSpeechVendor : public LoopbackHttpsServer
{
public:
    explicit LoopbackSpeechVendor(QString masterKey, QObject* parent = nullptr);

protected:
    QStringList violationsOf(const RecordedRequest& request) const override;

private:
    QString m_masterKey;
};
