/*
 * Wires a reply's signals to a size limit and two deadlines, and collects the body in m_body as it
 * arrives. The limits act through giveUp(), which notes the reason and aborts. Once the reply
 * finishes, both deadlines are dropped and the owner collects the result with takeBody().
 */
#include "speech/BoundedReply.h"

#include "platform/Scheduler.h"

#include <QNetworkReply>

namespace {

// What the reply may buffer ahead of our reads; what we read is counted.
constexpr qint64 replyBufferSize = 64 * 1024;

} // namespace

BoundedReply::BoundedReply(QNetworkReply& reply, Scheduler& scheduler, qsizetype maximumSize,
                           std::chrono::milliseconds inactivity, std::chrono::milliseconds overall)
    : m_reply(&reply)
    , m_scheduler(scheduler)
    , m_maximumSize(maximumSize)
    , m_inactivity(inactivity)
{
    reply.setReadBufferSize(replyBufferSize);
    connect(&reply, &QNetworkReply::metaDataChanged, this, [this] {
        restartInactivity();
        // An announced length over the limit ends the request before the body is read; without the
        // header, only the bytes read count.
        const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > m_maximumSize)
            giveUp(m_tooLarge);
    });
    connect(&reply, &QNetworkReply::readyRead, this, &BoundedReply::readArrived);
    connect(&reply, &QNetworkReply::uploadProgress, this, &BoundedReply::restartInactivity);
    connect(&reply, &QNetworkReply::finished, this, [this] {
        m_overallDeadline.reset();
        m_inactivityDeadline.reset();
    });
    m_overallDeadline = m_scheduler.singleShot(overall, [this] { giveUp(m_timedOut); });
    restartInactivity();
}

BoundedReply::~BoundedReply() = default;

bool BoundedReply::hasTimedOut() const
{
    return m_timedOut || (m_reply && m_reply->error() == QNetworkReply::TimeoutError);
}

QByteArray BoundedReply::takeBody()
{
    if (!m_tooLarge && m_reply)
        readArrived();
    return m_tooLarge ? QByteArray() : std::exchange(m_body, {});
}

void BoundedReply::readArrived()
{
    if (!m_reply || m_tooLarge)
        return;
    restartInactivity();
    // One byte past the limit is enough to know the answer is too long.
    m_body += m_reply->read(m_maximumSize + 1 - m_body.size());
    // With a limit of 100 and 98 bytes held, the read asks for at most 3; a size of 101 proves the
    // excess.
    if (m_body.size() > m_maximumSize) {
        m_body.clear();
        giveUp(m_tooLarge);
    }
}

void BoundedReply::giveUp(bool& reason)
{
    if (!m_reply || m_reply->isFinished())
        return;
    // The reason is set before abort(), which can emit finished at once, so the owner's handler
    // already sees why.
    reason = true;
    m_overallDeadline.reset();
    m_inactivityDeadline.reset();
    m_reply->abort();
}

void BoundedReply::restartInactivity()
{
    if (m_reply && m_reply->isFinished())
        return;
    // Headers, body data and upload progress each start this wait over; the overall deadline is
    // never renewed.
    m_inactivityDeadline = m_scheduler.singleShot(m_inactivity, [this] { giveUp(m_timedOut); });
}
