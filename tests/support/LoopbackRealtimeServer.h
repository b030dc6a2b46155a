#pragma once

#include "speech/RealtimeTranscriptionOptions.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <QWebSocketServer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;

// One frame as the server received it, or the close that ended the session.
struct RealtimeFrame
{
    enum Kind { Text, Binary, Close };

    Kind kind;
    QByteArray payload; // UTF-8 for text
    quint16 closeCode = 0;
    QString closeReason;
};

struct RealtimeConnection
{
    // The client's handshake request, with its headers; empty unless the
    // handshake was accepted.
    QNetworkRequest handshake;
    // Whole messages and close frames in the order the client sent them.
    QList<RealtimeFrame> frames;
    // The client's TCP stream has ended.
    bool disconnected = false;

    int countOf(RealtimeFrame::Kind kind) const;
    QList<QByteArray> binaryPayloads() const;
};

// A plain ws:// realtime speech service on 127.0.0.1: records each connection's
// handshake, frames and close, and plays scripted answers. A QWebSocketServer
// speaks the protocol; clients reach it through a tap that reads the frames off
// the wire, since Qt does not tell a received close frame from a dropped
// stream.
class LoopbackRealtimeServer : public QObject
{
public:
    // Moments a scripted answer waits for.
    enum class Moment {
        Configuration, // the first text frame
        EndOfAudio, // the empty text frame
    };

    explicit LoopbackRealtimeServer(QObject* parent = nullptr);
    ~LoopbackRealtimeServer() override;

    bool listen();
    // "ws://127.0.0.1:<port>/transcribe-websocket", as a "ws_url".
    QUrl url() const;
    // The same under a name Qt does not take for a local one, for tests of proxies.
    QUrl proxiedUrl() const;
    quint16 port() const;

    // Handshakes are refused (HTTP 403) from now on.
    void setRefuseHandshakes(bool refuse) { m_refuseHandshakes = refuse; }
    // Every request from now on, handshake or not, gets this answer instead.
    void refuseWith(int status, QByteArray body)
    {
        m_refusalStatus = status;
        m_refusalBody = std::move(body);
    }
    // How many requests got the refusal.
    int refusalCount() const { return m_refusalCount; }
    // Text messages sent, in order, when that moment comes on any connection.
    void answer(Moment moment, QStringList messages);
    // Text messages sent, in order, once a connection's audio reaches `bytes`
    // (16 kHz s16le: 32 000 bytes a second), as a service answers speech.
    void answerAfterAudio(qint64 bytes, QStringList messages);
    // Told of every frame as it arrives, on the server's thread, before any answer.
    void setFrameObserver(std::function<void(qsizetype connection, const RealtimeFrame& frame)> observer)
    {
        m_frameObserver = std::move(observer);
    }

    // To the latest connection. A message is cut into frames of `frameSize`
    // bytes (Qt's default: 512 KiB).
    void sendText(const QString& message, std::optional<quint64> frameSize = std::nullopt);
    void sendBinary(const QByteArray& message);
    // Closes the latest connection with a close frame of this code and reason.
    void close(quint16 code, const QString& reason);
    // Drops the latest connection's TCP stream without a close frame.
    void dropConnection();

    const QList<RealtimeConnection>& connections() const { return m_connections; }
    // Null before the first connection.
    const RealtimeConnection* latest() const;

    // How a connection breaks the session protocol for this key and these
    // options: the handshake's path and bearer key, a first text frame holding
    // exactly the configuration, then only binary audio, at most one empty
    // text frame, and nothing after a close, which carries 1000 and no reason.
    static QStringList violations(const RealtimeConnection& connection, const QString& apiKey,
                                  const RealtimeTranscriptionOptions& options,
                                  const QString& model = QStringLiteral("stt-rt-v5"));

private:
    struct Link;

    void connectClient();
    void refuse(QTcpSocket& client, QByteArray& request);
    void acceptWebSocket();
    void tap(qsizetype index, const QByteArray& bytes);
    void frameArrived(qsizetype index, bool last, int opcode, const QByteArray& payload);
    void received(qsizetype index, RealtimeFrame frame);

    QTcpServer m_front;
    QWebSocketServer m_server;
    bool m_refuseHandshakes = false;
    int m_refusalStatus = 0;
    QByteArray m_refusalBody;
    int m_refusalCount = 0;
    QStringList m_configurationAnswers;
    QStringList m_endOfAudioAnswers;
    QList<std::pair<qint64, QStringList>> m_audioAnswers;
    std::function<void(qsizetype, const RealtimeFrame&)> m_frameObserver;
    std::vector<std::unique_ptr<Link>> m_links;
    std::vector<std::unique_ptr<QWebSocket>> m_sockets;
    QList<RealtimeConnection> m_connections;
};
