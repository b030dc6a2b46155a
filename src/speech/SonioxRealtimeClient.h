#pragma once

#include "speech/RealtimeTranscriptionOptions.h"
#include "speech/SonioxResult.h"
#include "speech/SonioxTemporaryCredential.h"
#include "speech/SpeechServiceConfiguration.h"
#include "speech/TranscriptRenderer.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QWebSocket;
class RefusedHandshake;
class Scheduler;
class ScheduledTask;

// One realtime recognition session over the speech service's websocket: sends
// the session's configuration, streams audio as binary frames, renders the
// results into a final and a live text, and at the end drains the last
// results for at most 3 seconds before it closes. It never reconnects; a
// closed client is not reused.
//
// Owners create it, move it to the "speech-io" thread and call it from any
// thread: every call is queued to the client's thread and runs there in the
// order the calls were made, so audio stays in order. Owners begin sending
// audio once start() has finished; earlier chunks are dropped. A "finished"
// from the service before the end of audio was sent is a lost session:
// reported through onError like a dropped connection. Destroy it with
// deleteLater().
class SonioxRealtimeClient : public QObject
{
    Q_OBJECT

public:
    // Called on the client's thread. Owners capture their session's
    // generation, hop to their own thread and drop stale reports there; they
    // must not destroy the client from inside a callback.
    struct Callbacks
    {
        // After every result message without an error: the whole final text of
        // the session and the live text of that message (empty when none).
        std::function<void(const QString& finalText, const QString& liveText)> onUpdate;
        // At most once per fault, before the client cancels itself.
        std::function<void(const QString& message)> onError;
        // Optional: the newly final tokens of a message, in order, after they
        // were rendered into the final text.
        std::function<void(const QList<SonioxResult::Token>& tokens)> onFinalTokens;
    };

    // The largest message, and frame, taken from the service; a larger one
    // ends the session as a service that stopped responding.
    static constexpr qint64 maximumMessageSize = 8 * 1024 * 1024;

    // `scheduler` times the connection and the drain; it must serve the
    // client's thread. `model` is the recognition model the session asks for.
    SonioxRealtimeClient(SonioxTemporaryCredential credential, RealtimeTranscriptionOptions options,
                         Callbacks callbacks, Scheduler& scheduler,
                         QString model = SpeechServiceConfiguration::defaultModel.toString());
    ~SonioxRealtimeClient() override;

    const SonioxTemporaryCredential& credential() const { return m_credential; }
    const RealtimeTranscriptionOptions& options() const { return m_options; }
    const QString& model() const { return m_model; }

    // Opens the socket (the key also on the handshake) and sends the
    // configuration. The future throws NetworkError when the socket does not
    // connect within 60 s ("The request timed out.") or the configuration
    // cannot be sent, and CredentialError when the service refuses the
    // handshake (its own reason, else the HTTP status) or the key is not fit
    // for a header.
    QFuture<void> start();
    // One chunk of 16 kHz mono s16le audio, sent as one binary frame. Dropped
    // silently before start() has finished, after the end of audio, and once
    // the session is over; a failed send reports "The speech connection was
    // interrupted." and cancels.
    void sendAudio(const QByteArray& chunk);
    // Ends the audio and waits for the service's "finished" (at most 3 s),
    // then closes. Returns at once when the session is already over.
    QFuture<void> finish();
    // Closes the socket now with code 1000; nothing is reported. Idempotent.
    QFuture<void> cancel();

private:
    using Promise = std::shared_ptr<QPromise<void>>;

    void startHere(const Promise& promise);
    void sendAudioHere(const QByteArray& chunk);
    void finishHere(const Promise& promise);
    void cancelHere();

    void connected();
    void connectionLost();
    void receive(const QByteArray& message);
    // The socket failed while results were expected: report, then close.
    void fail(const QString& message);
    void failStart(std::exception_ptr error);
    void explainRefusal(int status);

    void openSocket();
    // Closes with 1000 and lets the socket go once the close is on its way.
    void closeSocket();

    const SonioxTemporaryCredential m_credential;
    const RealtimeTranscriptionOptions m_options;
    const Callbacks m_callbacks;
    Scheduler& m_scheduler;
    const QString m_model;

    QWebSocket* m_socket = nullptr;
    // The configuration went out: audio may follow and results are read.
    bool m_receiving = false;
    TranscriptRenderer::State m_finalRender;
    // The service ended the session, or the client was cancelled.
    bool m_didFinish = false;
    bool m_endOfAudioSent = false;

    Promise m_pendingStart;
    std::unique_ptr<ScheduledTask> m_connectDeadline;
    std::unique_ptr<RefusedHandshake> m_refusal;
    QList<Promise> m_pendingDrains;
    std::unique_ptr<ScheduledTask> m_drainDeadline;
};
