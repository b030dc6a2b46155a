#include "speech/ServiceExchange.h"

#include "platform/NetworkError.h"
#include "speech/BoundedReply.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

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
    co_await reply.get();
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
