#include "platform/linux/pulse/PulseMicrophoneActivity.h"

#include "platform/linux/pulse/PulseConnection.h"
#include "platform/linux/pulse/PulseQueries.h"

#include <QPromise>
#include <QTimer>

#include <atomic>
#include <future>
#include <unistd.h>

// One question in the making on the loop thread: the default source's name,
// the source itself, then the streams recording. It keeps itself alive
// through the query it waits for.
struct PulseMicrophoneActivity::Question : std::enable_shared_from_this<Question>
{
    explicit Question(qint64 ownProcessId)
        : ownProcessId(ownProcessId)
    {
    }

    const qint64 ownProcessId;
    // Settled once, from the loop thread or by the time limit on the asking
    // thread: for an asker that waits, and for one that does not.
    std::promise<bool> awaited;
    QPromise<bool> answer;
    std::atomic<bool> settled = false;
    PulseQueries::Pending query;

    void start(PulseConnection& connection)
    {
        connection.whenConnected([self = shared_from_this()](pa_context* context, int) {
            if (!context) {
                self->settleHere(false);
                return;
            }
            self->query = PulseQueries::serverDefaults(context, [self, context](auto defaults) {
                if (!defaults) {
                    self->settleHere(false);
                    return;
                }
                self->query = PulseQueries::source(context, defaults->sourceName, [self, context](auto source) {
                    if (!source || source->isMonitor) {
                        self->settleHere(false);
                        return;
                    }
                    self->query = PulseQueries::sourceOutputs(context, [self, index = source->index](auto outputs) {
                        self->settleHere(outputs && self->anyRecords(*outputs, index));
                    });
                    self->settleIfRefused();
                });
                self->settleIfRefused();
            });
            self->settleIfRefused();
        });
    }

    bool anyRecords(const QList<PulseQueries::SourceOutput>& outputs, quint32 source) const
    {
        return std::any_of(outputs.cbegin(), outputs.cend(), [&](const PulseQueries::SourceOutput& output) {
            return output.source == source && output.hasClient && !output.corked && !output.peakDetect
                   && output.processId != ownProcessId;
        });
    }

    void settleIfRefused()
    {
        if (!query) {
            settleHere(false);
        }
    }

    void settle(bool inUse)
    {
        if (settled.exchange(true)) {
            return;
        }
        awaited.set_value(inUse);
        answer.addResult(inUse);
        answer.finish();
    }

    // On the loop thread, which owns the query.
    void settleHere(bool inUse)
    {
        settle(inUse);
        query.reset();
    }
};

PulseMicrophoneActivity::PulseMicrophoneActivity(std::shared_ptr<PulseConnection> connection, qint64 ownProcessId)
    : m_connection(std::move(connection))
    , m_ownProcessId(ownProcessId < 0 ? qint64(::getpid()) : ownProcessId)
{
}

bool PulseMicrophoneActivity::defaultInputInUse()
{
    // The loop thread would wait for itself.
    if (m_connection->isLoopThread()) {
        return false;
    }
    std::future<bool> answered = ask()->awaited.get_future();
    if (answered.wait_for(m_connection->timeout()) != std::future_status::ready) {
        return false;
    }
    return answered.get();
}

QFuture<bool> PulseMicrophoneActivity::askDefaultInputInUse()
{
    if (m_connection->isLoopThread()) {
        return QtFuture::makeReadyFuture(false);
    }
    const std::shared_ptr<Question> question = ask();
    // A server that does not answer in time (stopped, or gone) reads as idle.
    QTimer::singleShot(m_connection->timeout(), [question] { question->settle(false); });
    return question->answer.future();
}

std::shared_ptr<PulseMicrophoneActivity::Question> PulseMicrophoneActivity::ask()
{
    auto question = std::make_shared<Question>(m_ownProcessId);
    question->answer.start();
    m_connection->post([connection = m_connection.get(), question] { question->start(*connection); });
    return question;
}
