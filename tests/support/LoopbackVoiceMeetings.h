#pragma once

#include "LoopbackHttpsServer.h"

#include <QHash>
#include <QQueue>

// The maker's voice-meetings API under "<prefix>/upcoming", "/analyze",
// "/upload" and "/usage". Answers are queued per operation; an operation with
// none queued gets the answer of setAnswer(). Every request must carry
// "Authorization: Bearer <token>" and "Content-Type: application/json" (GET
// too), use the operation's method and send exactly its body's keys.
class LoopbackVoiceMeetings : public LoopbackHttpsServer
{
public:
    explicit LoopbackVoiceMeetings(QString token, QString prefix = QStringLiteral("/api"), QObject* parent = nullptr);

    // "https://127.0.0.1:<port><prefix>/dictation-token", as a user would store it.
    QString tokenEndpoint() const;
    // The path of an operation ("upcoming" -> "<prefix>/voice-meetings/upcoming").
    QString pathOf(const QString& operation) const;
    void queue(const QString& operation, ScriptedAnswer answer);
    // The requests for one operation.
    QList<RecordedRequest> requestsFor(const QString& operation) const;

    // A redirect to `target`.
    static ScriptedAnswer redirect(int status, const QUrl& target);

protected:
    QStringList violationsOf(const RecordedRequest& request) const override;
    ScriptedAnswer answerFor(const RecordedRequest& request) override;

private:
    QString m_token;
    QString m_prefix;
    QHash<QString, QQueue<ScriptedAnswer>> m_queued;
};
