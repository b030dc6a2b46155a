#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

class QNetworkReply;
class Scheduler;
class ScheduledTask;

// Reads one network answer under limits, so a peer can neither fill the memory
// nor hold a request open: the reply is aborted when its body grows beyond
// `maximumSize`, when nothing arrives for `inactivity`, or when it has not
// finished within `overall`. Owners await the reply's finished signal as usual,
// then ask which limit (if any) ended it. Lives on the reply's thread; the
// reply stays the caller's.
class BoundedReply final : public QObject
{
public:
    BoundedReply(QNetworkReply& reply, Scheduler& scheduler, qsizetype maximumSize,
                 std::chrono::milliseconds inactivity, std::chrono::milliseconds overall);
    ~BoundedReply() override;

    bool isTooLarge() const { return m_tooLarge; }
    // One of the deadlines ran out, or the connection itself timed out.
    bool hasTimedOut() const;
    // The body read so far and what is left in the reply; empty when it was too large.
    QByteArray takeBody();

private:
    void readArrived();
    void giveUp(bool& reason);
    void restartInactivity();

    QPointer<QNetworkReply> m_reply;
    Scheduler& m_scheduler;
    const qsizetype m_maximumSize;
    const std::chrono::milliseconds m_inactivity;
    QByteArray m_body;
    bool m_tooLarge = false;
    bool m_timedOut = false;
    std::unique_ptr<ScheduledTask> m_overallDeadline;
    std::unique_ptr<ScheduledTask> m_inactivityDeadline;
};
