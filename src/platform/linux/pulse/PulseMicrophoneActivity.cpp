#include "platform/linux/pulse/PulseMicrophoneActivity.h"

#include "platform/linux/pulse/PulseConnection.h"
#include "platform/linux/pulse/PulseQueries.h"

#include <future>
#include <unistd.h>

namespace {

// One question in the making on the loop thread: the default source's name,
// the source itself, then the streams recording. It keeps itself alive
// through the query it waits for.
struct Question : std::enable_shared_from_this<Question>
{
    explicit Question(qint64 ownProcessId)
        : ownProcessId(ownProcessId)
    {
    }

    const qint64 ownProcessId;
    std::promise<bool> answer;
    PulseQueries::Pending query;

    void start(PulseConnection& connection)
    {
        connection.whenConnected([self = shared_from_this()](pa_context* context, int) {
            if (!context) {
                self->settle(false);
                return;
            }
            self->query = PulseQueries::serverDefaults(context, [self, context](auto defaults) {
                if (!defaults) {
                    self->settle(false);
                    return;
                }
                self->query = PulseQueries::source(context, defaults->sourceName, [self, context](auto source) {
                    if (!source || source->isMonitor) {
                        self->settle(false);
                        return;
                    }
                    self->query = PulseQueries::sourceOutputs(context, [self, index = source->index](auto outputs) {
                        self->settle(outputs && self->anyRecords(*outputs, index));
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
            settle(false);
        }
    }

    void settle(bool inUse)
    {
        if (settled) {
            return;
        }
        settled = true;
        answer.set_value(inUse);
        query.reset();
    }

    bool settled = false;
};

} // namespace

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
    auto question = std::make_shared<Question>(m_ownProcessId);
    std::future<bool> answered = question->answer.get_future();
    m_connection->post([connection = m_connection.get(), question] { question->start(*connection); });
    if (answered.wait_for(m_connection->timeout()) != std::future_status::ready) {
        return false;
    }
    return answered.get();
}
