#include "platform/linux/pulse/PulseAudioSourceDirectory.h"

#include "platform/linux/pulse/PulseConnection.h"
#include "platform/linux/pulse/PulseQueries.h"

PulseAudioSourceDirectory::PulseAudioSourceDirectory(std::shared_ptr<PulseConnection> connection)
    : m_connection(std::move(connection))
{
}

AudioSourceListing PulseAudioSourceDirectory::listSources()
{
    if (m_connection->isLoopThread()) {
        return {};
    }
    PulseConnection::Lock lock(*m_connection);
    int error = PA_OK;
    pa_context* context = m_connection->context(&error);
    if (!context) {
        return {};
    }
    const auto defaults = PulseQueries::serverDefaults(*m_connection, context);
    if (!defaults) {
        return {};
    }
    auto sources = PulseQueries::sources(*m_connection, context);
    if (!sources) {
        return {};
    }
    return AudioSourceListing {std::move(*sources), QString::fromUtf8(defaults->sourceName)};
}
