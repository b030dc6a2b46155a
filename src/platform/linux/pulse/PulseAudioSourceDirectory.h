#pragma once

#include "platform/AudioSourceDirectory.h"

#include <memory>

class PulseConnection;

// The sources of the PulseAudio (or PipeWire) server. Waits for the
// connection's loop thread, so on that thread it answers empty rather than
// wait for itself.
class PulseAudioSourceDirectory final : public AudioSourceDirectory
{
public:
    explicit PulseAudioSourceDirectory(std::shared_ptr<PulseConnection> connection);

    AudioSourceListing listSources() override;

private:
    std::shared_ptr<PulseConnection> m_connection;
};
