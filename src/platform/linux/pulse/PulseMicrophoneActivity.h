#pragma once

#include "platform/MicrophoneActivity.h"

#include <QtGlobal>

#include <memory>

class PulseConnection;

// Whether some other client of the PulseAudio (or PipeWire) server records
// from its default source: its running, uncorked, non-meter streams with a
// client, of another process. The source's own state does not tell: a level
// meter or a loopback module keeps it running too. Waits for the
// connection's loop thread, so on that thread it answers false rather than
// wait for itself.
class PulseMicrophoneActivity final : public MicrophoneActivity
{
public:
    // `ownProcessId`: the process whose streams never count; -1 for this one.
    explicit PulseMicrophoneActivity(std::shared_ptr<PulseConnection> connection, qint64 ownProcessId = -1);

    bool defaultInputInUse() override;
    // Settles false when the server has not answered within the connection's time limit.
    QFuture<bool> askDefaultInputInUse() override;

private:
    struct Question;

    // The question posted to the loop thread.
    std::shared_ptr<Question> ask();

    std::shared_ptr<PulseConnection> m_connection;
    qint64 m_ownProcessId;
};
