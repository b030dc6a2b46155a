#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BoundedReply;
class QNetworkAccessManager;
class QNetworkReply;
class Scheduler;

// Explains a websocket handshake the speech service refused. Qt's websocket
// keeps only the status of such an answer and drops the body, where the
// service says why; so the same handshake request is sent once more as plain
// HTTP (bounded like every answer, no redirects) and its body read. The
// service's "error_message" is the explanation when that answer has the same
// status; otherwise the explanation is the status itself. Lives on the
// client's thread.
class RefusedHandshake final : public QObject
{
public:
    using Explained = std::function<void(const QString& message)>;

    // Reads the service's reason for refusing `handshake` with `status`, then
    // calls `explained` once (never from inside the constructor).
    RefusedHandshake(const QNetworkRequest& handshake, int status, Scheduler& scheduler, Explained explained);
    ~RefusedHandshake() override;

    // The HTTP status of a refused handshake, read from the error text of Qt's
    // websocket; absent for failures of any other kind.
    static std::optional<int> refusalStatus(const QString& socketErrorText);
    // The user's text for a refusal with this status and answer body.
    static QString message(int status, const QByteArray& body);

private:
    void answered();

    const int m_status;
    const Explained m_explained;
    QNetworkAccessManager* m_network;
    QNetworkReply* m_reply = nullptr;
    std::unique_ptr<BoundedReply> m_answer;
};
