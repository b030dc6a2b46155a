/*
 * Lists the sound server's sources for a caller on another thread by turning a chain of
 * asynchronous queries into one blocking call. listSources() posts a shared Listing to the
 * connection's loop thread and waits on its future, while each answer there either starts the next
 * query or settles the promise. A missing context, a refused query or a time-out all give
 * AudioSourceListing::failure().
 */
#include "platform/linux/pulse/PulseAudioSourceDirectory.h"

#include "platform/linux/pulse/PulseConnection.h"
#include "platform/linux/pulse/PulseQueries.h"

#include <future>

namespace {

// One listing in the making on the loop thread: the defaults, then the
// sources. It keeps itself alive through the query it waits for.
struct Listing : std::enable_shared_from_this<Listing>
{
    std::promise<AudioSourceListing> answer;
    PulseQueries::Pending query;
    QString defaultSourceName;

    void start(PulseConnection& connection)
    {
        connection.whenConnected([self = shared_from_this()](pa_context* context, int) {
            if (!context) {
                self->settle(AudioSourceListing::failure());
                return;
            }
            self->query = PulseQueries::serverDefaults(context, [self, context](auto defaults) {
                if (!defaults) {
                    self->settle(AudioSourceListing::failure());
                    return;
                }
                self->defaultSourceName = QString::fromUtf8(defaults->sourceName);
                // This assignment frees the defaults query from inside its own answer. That works
                // because the query moves the answer out of itself before calling it.
                self->query = PulseQueries::sources(context, [self](auto sources) {
                    self->settle(sources ? AudioSourceListing {std::move(*sources), self->defaultSourceName}
                                         : AudioSourceListing::failure());
                });
                // A null query means the request was not sent and its answer will not run, so the
                // listing has to be settled here.
                if (!self->query) {
                    self->settle(AudioSourceListing::failure());
                }
            });
            if (!self->query) {
                self->settle(AudioSourceListing::failure());
            }
        });
    }

    void settle(AudioSourceListing listing)
    {
        // The promise takes one value only; a second set_value() would throw, so each path through
        // start() settles once.
        answer.set_value(std::move(listing));
        query.reset();
    }
};

} // namespace

PulseAudioSourceDirectory::PulseAudioSourceDirectory(std::shared_ptr<PulseConnection> connection)
    : m_connection(std::move(connection))
{
}

AudioSourceListing PulseAudioSourceDirectory::listSources()
{
    // The loop thread would wait for itself.
    if (m_connection->isLoopThread()) {
        return AudioSourceListing::failure();
    }
    auto listing = std::make_shared<Listing>();
    std::future<AudioSourceListing> answered = listing->answer.get_future();
    m_connection->post([connection = m_connection.get(), listing] { listing->start(*connection); });
    // After a time-out the posted work still holds the Listing, so a late answer settles a promise
    // that nobody waits for.
    if (answered.wait_for(m_connection->timeout()) != std::future_status::ready) {
        return AudioSourceListing::failure();
    }
    return answered.get();
}
