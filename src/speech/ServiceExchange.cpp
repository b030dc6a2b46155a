#include "speech/ServiceExchange.h"

#include "platform/NetworkError.h"
#include "speech/BoundedReply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>

#include <coroutine>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Waits for a reply's end: its finish, or its destruction unfinished (the
// manager that owns it went first, as at quit). A coroutine left waiting on a
// reply that never finishes would never end and never be freed.
class ReplyEnd
{
public:
    explicit ReplyEnd(QNetworkReply* reply)
        : m_reply(reply)
    {
    }

    bool await_ready() const noexcept { return !m_reply || m_reply->isFinished(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        struct Wait
        {
            QMetaObject::Connection finished;
            QMetaObject::Connection destroyed;
        };
        const auto wait = std::make_shared<Wait>();
        const auto end = [wait, waiting] {
            // Whichever comes first resumes, once; the other is let go.
            if (!QObject::disconnect(wait->finished) | !QObject::disconnect(wait->destroyed))
                return;
            waiting.resume();
        };
        wait->finished = QObject::connect(m_reply, &QNetworkReply::finished, m_reply, end);
        wait->destroyed = QObject::connect(m_reply, &QObject::destroyed, end);
    }

    void await_resume() const noexcept { }

private:
    QNetworkReply* m_reply;
};

} // namespace

namespace ServiceExchange {

QCoro::Task<std::optional<Answer>> send(QPointer<QNetworkAccessManager> network, Scheduler& scheduler,
                                        QNetworkRequest request, std::optional<QByteArray> postBody, Limits limits)
{
    if (!network)
        throw NetworkError(u"Operation canceled"_s);
    // The credential goes to the address it was meant for and nowhere else.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QPointer<QNetworkReply> reply = postBody ? network->post(request, *postBody) : network->get(request);
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });
    BoundedReply answer(*reply, scheduler, limits.maximumSize, limits.inactivity, limits.overall);
    co_await ReplyEnd(reply.get());
    if (!reply)
        throw NetworkError(u"Operation canceled"_s);
    if (answer.hasTimedOut())
        throw NetworkError::timedOut();
    if (answer.isTooLarge())
        co_return std::nullopt;

    // Only an answer without a status is a failure of the transport.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw NetworkError(reply->errorString());
    QByteArray content = answer.takeBody();
    if (answer.isTooLarge())
        co_return std::nullopt;
    co_return Answer {status.toInt(), std::move(content)};
}

} // namespace ServiceExchange
