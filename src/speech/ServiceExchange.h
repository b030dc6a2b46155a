#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QPointer>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class Scheduler;

// One HTTPS request to a service that is handed a credential, read under
// limits: redirects are never followed (a 3xx answer comes back as it is, so
// the credential goes nowhere else) and the answer is bounded in size and time
// (see BoundedReply).
namespace ServiceExchange {

struct Limits
{
    qsizetype maximumSize;
    // Nothing arrives for this long.
    std::chrono::milliseconds inactivity;
    // The whole request, however slowly the answer trickles in.
    std::chrono::milliseconds overall;
};

struct Answer
{
    int statusCode = 0;
    QByteArray body;
};

// GET without a body, POST with one. On the network manager's thread. Throws
// NetworkError for a transport failure, a time-out ("The request timed out.")
// or a network manager that is gone; none when the answer is too large. Qt
// reports 4xx and 5xx answers as errors too: they come back like any other.
QCoro::Task<std::optional<Answer>> send(QPointer<QNetworkAccessManager> network, Scheduler& scheduler,
                                        QNetworkRequest request, std::optional<QByteArray> postBody, Limits limits);

} // namespace ServiceExchange
