/*
 * Relays each client of m_front to a QWebSocketServer while tap() decodes the client's bytes on
 * the way. Whole messages and closes go through frameArrived() to received(), which tells the
 * observer, picks the scripted answers, records the frame and then sends them. A connection and
 * its link share one index, and both lists only grow, so the index held by a handler stays good.
 * acceptWebSocket() finds the link that a new websocket belongs to, and violations() judges a
 * finished record.
 */
#include "LoopbackRealtimeServer.h"

#include "LoopbackTls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QtEndian>

#include <optional>

using namespace Qt::StringLiterals;

int RealtimeConnection::countOf(RealtimeFrame::Kind kind) const
{
    return int(
        std::count_if(frames.begin(), frames.end(), [kind](const RealtimeFrame& frame) { return frame.kind == kind; }));
}

QList<QByteArray> RealtimeConnection::binaryPayloads() const
{
    QList<QByteArray> payloads;
    for (const RealtimeFrame& frame : frames) {
        if (frame.kind == RealtimeFrame::Binary)
            payloads.append(frame.payload);
    }
    return payloads;
}

// One client connection: its TCP stream, the stream on to the websocket
// server, and what the tap has read of it so far.
struct LoopbackRealtimeServer::Link
{
    std::unique_ptr<QTcpSocket> client;
    std::unique_ptr<QTcpSocket> upstream;
    // Client bytes that came before the upstream socket connected; for a refused client, the
    // request gathered so far.
    QByteArray waitingForUpstream;
    // What is left of the stream after the last complete handshake or frame.
    QByteArray unparsed;
    bool handshakeRead = false;
    std::optional<RealtimeFrame::Kind> messageKind; // of a message that continues in later frames
    QByteArray message;
    QWebSocket* webSocket = nullptr; // the server's side, once the handshake was accepted
    // The sum of the binary payloads, held against the thresholds of answerAfterAudio().
    qint64 audioBytes = 0;
};

LoopbackRealtimeServer::LoopbackRealtimeServer(QObject* parent)
    : QObject(parent)
    , m_server(u"Tamso loopback realtime"_s, QWebSocketServer::NonSecureMode)
{
    connect(&m_front, &QTcpServer::newConnection, this, &LoopbackRealtimeServer::connectClient);
    connect(&m_server, &QWebSocketServer::newConnection, this, &LoopbackRealtimeServer::acceptWebSocket);
    // The flag is read at each handshake, so a test can change it between connections.
    connect(&m_server, &QWebSocketServer::originAuthenticationRequired, this,
            [this](QWebSocketCorsAuthenticator* authenticator) { authenticator->setAllowed(!m_refuseHandshakes); });
}

LoopbackRealtimeServer::~LoopbackRealtimeServer()
{
    // Members go in reverse order, m_connections before m_links. A disconnected signal from a
    // dying socket would write to a list that no longer exists, so the handlers are cut off first.
    for (const auto& link : m_links) {
        link->client->disconnect(this);
        link->upstream->disconnect(this);
        link->client->abort();
        link->upstream->abort();
    }
    for (const auto& socket : m_sockets)
        socket->disconnect(this);
}

bool LoopbackRealtimeServer::listen()
{
    // If the websocket server gets no port, the front is not opened, so no client can connect
    // without a server behind it.
    return m_server.listen(QHostAddress::LocalHost, 0) && m_front.listen(QHostAddress::LocalHost, 0);
}

QUrl LoopbackRealtimeServer::url() const
{
    // The port is the front's: a client that went straight to m_server would pass the tap by and
    // leave no record.
    return QUrl(u"ws://127.0.0.1:%1/transcribe-websocket"_s.arg(m_front.serverPort()));
}

QUrl LoopbackRealtimeServer::proxiedUrl() const
{
    return QUrl(u"ws://%1:%2/transcribe-websocket"_s.arg(QString::fromLatin1(LoopbackTls::proxiedHost))
                    .arg(m_front.serverPort()));
}

quint16 LoopbackRealtimeServer::port() const
{
    return m_front.serverPort();
}

void LoopbackRealtimeServer::answer(Moment moment, QStringList messages)
{
    (moment == Moment::Configuration ? m_configurationAnswers : m_endOfAudioAnswers) = std::move(messages);
}

void LoopbackRealtimeServer::answerAfterAudio(qint64 bytes, QStringList messages)
{
    m_audioAnswers.append({bytes, std::move(messages)});
}

// Does nothing until the latest connection's handshake has been accepted. With a frame size of 4,
// a message of 10 bytes goes out in frames of 4, 4 and 2 bytes. The socket keeps its frame size,
// so the usual one is put back for the scripted answers.
void LoopbackRealtimeServer::sendText(const QString& message, std::optional<quint64> frameSize)
{
    if (m_links.empty() || !m_links.back()->webSocket)
        return;
    QWebSocket* socket = m_links.back()->webSocket;
    const quint64 usual = socket->outgoingFrameSize();
    if (frameSize)
        socket->setOutgoingFrameSize(*frameSize);
    socket->sendTextMessage(message);
    socket->setOutgoingFrameSize(usual);
}

void LoopbackRealtimeServer::close(quint16 code, const QString& reason)
{
    if (!m_links.empty() && m_links.back()->webSocket)
        m_links.back()->webSocket->close(QWebSocketProtocol::CloseCode(code), reason);
}

// Waits for the blank line, as a request may come in several reads that the caller gathers.
// Emptying the buffer keeps later bytes from having the same request answered and counted again.
void LoopbackRealtimeServer::refuse(QTcpSocket& client, QByteArray& request)
{
    if (!request.contains("\r\n\r\n"))
        return;
    request.clear();
    ++m_refusalCount;
    client.write("HTTP/1.1 " + QByteArray::number(m_refusalStatus) + " Refused\r\nContent-Type: application/json\r\n"
                 + "Content-Length: " + QByteArray::number(m_refusalBody.size()) + "\r\nConnection: close\r\n\r\n"
                 + m_refusalBody);
    client.disconnectFromHost();
}

void LoopbackRealtimeServer::sendBinary(const QByteArray& message)
{
    if (!m_links.empty() && m_links.back()->webSocket)
        m_links.back()->webSocket->sendBinaryMessage(message);
}

void LoopbackRealtimeServer::dropConnection()
{
    if (m_links.empty())
        return;
    // abort() ends the stream at once and discards what is unsent, where disconnectFromHost()
    // would write it out first.
    m_links.back()->client->abort();
    m_links.back()->upstream->abort();
}

// The pointer holds only until the next client connects, as the list may then move its elements.
const RealtimeConnection* LoopbackRealtimeServer::latest() const
{
    return m_connections.isEmpty() ? nullptr : &m_connections.constLast();
}

void LoopbackRealtimeServer::connectClient()
{
    while (QTcpSocket* client = m_front.nextPendingConnection()) {
        // The index of the record and of the link added below. Refused clients get both as well,
        // which keeps the two lists in step.
        const qsizetype index = m_connections.size();
        m_connections.append(RealtimeConnection());
        auto link = std::make_unique<Link>();
        client->setParent(nullptr);
        link->client.reset(client);
        link->upstream = std::make_unique<QTcpSocket>();
        QTcpSocket* upstream = link->upstream.get();
        Link* tapped = link.get();
        m_links.push_back(std::move(link));

        // Settled when the client connects: a later refuseWith() leaves this connection alone. A
        // refused client is never tapped or passed on, so its record stays empty.
        if (m_refusalStatus != 0) {
            connect(client, &QTcpSocket::readyRead, this, [this, tapped] {
                tapped->waitingForUpstream += tapped->client->readAll();
                refuse(*tapped->client, tapped->waitingForUpstream);
            });
            continue;
        }
        connect(client, &QTcpSocket::readyRead, this, [this, index, tapped] {
            const QByteArray bytes = tapped->client->readAll();
            // The tap comes before the forwarding, so a frame is recorded before the websocket
            // server can react to it.
            tap(index, bytes);
            if (tapped->upstream->state() == QAbstractSocket::ConnectedState)
                tapped->upstream->write(bytes);
            else
                tapped->waitingForUpstream += bytes;
        });
        connect(upstream, &QTcpSocket::connected, this,
                [tapped] { tapped->upstream->write(std::exchange(tapped->waitingForUpstream, {})); });
        connect(upstream, &QTcpSocket::readyRead, this,
                [tapped] { tapped->client->write(tapped->upstream->readAll()); });
        connect(client, &QTcpSocket::disconnected, this, [this, index, tapped] {
            m_connections[index].disconnected = true;
            tapped->upstream->disconnectFromHost();
        });
        connect(upstream, &QTcpSocket::disconnected, this, [tapped] { tapped->client->disconnectFromHost(); });
        upstream->connectToHost(QHostAddress::LocalHost, m_server.serverPort());
    }
}

void LoopbackRealtimeServer::acceptWebSocket()
{
    while (QWebSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(nullptr);
        m_sockets.emplace_back(socket);
        for (qsizetype index = 0; index < qsizetype(m_links.size()); ++index) {
            // The two sockets are the ends of one local TCP stream: if upstream was given port
            // 50312, the websocket sees 50312 as its peer's port.
            if (m_links[index]->upstream->localPort() == socket->peerPort()) {
                m_links[index]->webSocket = socket;
                m_connections[index].handshake = socket->request();
            }
        }
    }
}

// Reads the client's frames (RFC 6455, masked) off the stream as it passes.
void LoopbackRealtimeServer::tap(qsizetype index, const QByteArray& bytes)
{
    Link& link = *m_links[index];
    // A read may end in the middle of a frame or hold several. The loop below takes the complete
    // ones, and the rest waits for the next read.
    link.unparsed += bytes;
    if (!link.handshakeRead) {
        const qsizetype end = link.unparsed.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Only the HTTP request is removed; bytes after its blank line are already frames.
        link.unparsed.remove(0, end + 4);
        link.handshakeRead = true;
    }
    for (;;) {
        const auto* data = reinterpret_cast<const uchar*>(link.unparsed.constData());
        const qsizetype available = link.unparsed.size();
        if (available < 2)
            return;
        const bool last = data[0] & 0x80;
        const int opcode = data[0] & 0x0F;
        const bool masked = data[1] & 0x80;
        // Up to 125 this is the length itself; 126 puts it in the next two bytes, 127 in the next
        // eight. A masked binary frame of 300 bytes starts 82 FE 01 2C: FE is the mask bit with
        // 126, 012C is 300, and the four mask bytes follow at offset 4.
        quint64 length = data[1] & 0x7F;
        qsizetype header = 2;
        if (length == 126) {
            if (available < 4)
                return;
            length = qFromBigEndian<quint16>(data + 2);
            header = 4;
        } else if (length == 127) {
            if (available < 10)
                return;
            length = qFromBigEndian<quint64>(data + 2);
            header = 10;
        }
        const qsizetype maskAt = header;
        if (masked)
            header += 4;
        if (quint64(available - header) < length)
            return;
        QByteArray payload = link.unparsed.mid(header, qsizetype(length));
        if (masked) {
            // The four mask bytes repeat, so payload byte 4 uses mask byte 0 again. They are read
            // from the unparsed buffer, which is why the frame is removed only afterwards.
            for (qsizetype at = 0; at < payload.size(); ++at)
                payload[at] = char(payload[at] ^ data[maskAt + at % 4]);
        }
        link.unparsed.remove(0, header + qsizetype(length));
        frameArrived(index, last, opcode, payload);
    }
}

void LoopbackRealtimeServer::frameArrived(qsizetype index, bool last, int opcode, const QByteArray& payload)
{
    Link& link = *m_links[index];
    switch (opcode) {
    case 0x0: // continuation
        link.message += payload;
        break;
    case 0x1:
    case 0x2:
        // Continuation frames carry opcode 0, so the kind must be kept from the first one. A text
        // frame "ab" that is not the last and a final continuation "cd" are recorded as one text
        // "abcd".
        link.messageKind = opcode == 0x1 ? RealtimeFrame::Text : RealtimeFrame::Binary;
        link.message = payload;
        break;
    case 0x8: {
        // A close without a body stands for 1005, "no status received".
        const quint16 code = payload.size() >= 2 ? qFromBigEndian<quint16>(payload.constData()) : 1005;
        // The reason follows the two bytes of the code: 03 E8 6F 6B gives 1000 and "ok".
        received(index, RealtimeFrame {RealtimeFrame::Close, {}, code, QString::fromUtf8(payload.mid(2))});
        return;
    }
    // These may come between the pieces of a message, so they leave the gathered state alone, and
    // they are not recorded.
    default: // ping and pong
        return;
    }
    // A continuation that no text or binary frame began has no kind and is not reported.
    if (last && link.messageKind)
        received(index, RealtimeFrame {*std::exchange(link.messageKind, std::nullopt), std::exchange(link.message, {}),
                                       0, QString()});
}

void LoopbackRealtimeServer::received(qsizetype index, RealtimeFrame frame)
{
    // The observer runs before the frame is recorded, so connections() does not show it yet.
    if (m_frameObserver)
        m_frameObserver(index, frame);
    RealtimeConnection& connection = m_connections[index];
    // Only a text that is the very first frame counts. After a leading binary frame, no later text
    // gets the configuration's answers, and an empty first text is not the end of audio.
    const bool configuration = connection.frames.isEmpty() && frame.kind == RealtimeFrame::Text;
    const bool endOfAudio = frame.kind == RealtimeFrame::Text && frame.payload.isEmpty() && !configuration;
    QStringList answers = configuration ? m_configurationAnswers : endOfAudio ? m_endOfAudioAnswers : QStringList();
    if (frame.kind == RealtimeFrame::Binary) {
        const qint64 before =
            std::exchange(m_links[index]->audioBytes, m_links[index]->audioBytes + frame.payload.size());
        // A threshold answers on the message that reaches or passes it, so once per connection.
        // With 32000 set, a message of 3200 bytes after 30000 brings the sum to 33200 and answers;
        // the next one starts above it. A threshold of 0 is never crossed.
        for (const auto& [bytes, messages] : m_audioAnswers) {
            if (before < bytes && bytes <= m_links[index]->audioBytes)
                answers += messages;
        }
    }
    connection.frames.append(std::move(frame));

    QWebSocket* socket = m_links[index]->webSocket;
    // Without an accepted websocket the frame is still recorded, but its answers are dropped.
    if (socket) {
        for (const QString& message : answers)
            socket->sendTextMessage(message);
    }
}

QStringList LoopbackRealtimeServer::violations(const RealtimeConnection& connection, const QString& apiKey,
                                               const RealtimeTranscriptionOptions& options, const QString& model)
{
    QStringList found;
    if (connection.handshake.url().path() != "/transcribe-websocket"_L1)
        found.append(u"handshake path %1"_s.arg(connection.handshake.url().path()));
    if (connection.handshake.rawHeader("Authorization") != "Bearer "_ba + apiKey.toUtf8())
        found.append(u"handshake Authorization is not the key as a bearer token"_s);

    if (connection.frames.isEmpty() || connection.frames.constFirst().kind != RealtimeFrame::Text) {
        found.append(u"the first frame is not the configuration"_s);
        // Later frames are judged by their place after the configuration, so without one the check
        // ends here.
        return found;
    }
    QJsonObject expected {
        {u"api_key"_s, apiKey},
        {u"model"_s, model},
        {u"audio_format"_s, u"pcm_s16le"_s},
        {u"sample_rate"_s, 16000},
        {u"num_channels"_s, 1},
        {u"enable_language_identification"_s, true},
        {u"enable_endpoint_detection"_s, !options.speakerDiarization},
        {u"enable_speaker_diarization"_s, options.speakerDiarization},
    };
    // Without a language code both members must be missing, whatever languageLock says, because
    // the objects are compared whole and an extra member counts as a difference.
    if (options.languageCode && !options.languageCode->isEmpty()) {
        expected.insert(u"language_hints"_s, QJsonArray {*options.languageCode});
        expected.insert(u"language_hints_strict"_s, options.languageLock);
    }
    const QJsonDocument configuration = QJsonDocument::fromJson(connection.frames.constFirst().payload);
    if (!configuration.isObject() || configuration.object() != expected)
        found.append(u"configuration %1"_s.arg(QString::fromUtf8(connection.frames.constFirst().payload)));

    // Neither is required: a session that has not yet ended its audio or closed breaks no rule
    // here.
    bool endOfAudio = false;
    bool closed = false;
    for (qsizetype index = 1; index < connection.frames.size(); ++index) {
        const RealtimeFrame& frame = connection.frames.at(index);
        if (closed) {
            found.append(u"frame %1 after the close"_s.arg(index + 1));
            continue;
        }
        switch (frame.kind) {
        case RealtimeFrame::Binary:
            if (endOfAudio)
                found.append(u"audio frame %1 after the end of audio"_s.arg(index + 1));
            break;
        case RealtimeFrame::Text:
            if (!frame.payload.isEmpty())
                found.append(u"text frame %1 is not the end of audio: %2"_s.arg(index + 1).arg(
                    QString::fromUtf8(frame.payload)));
            else if (endOfAudio)
                found.append(u"a second end of audio at frame %1"_s.arg(index + 1));
            // A text that is not empty sets this too, so audio after it is also reported.
            endOfAudio = true;
            break;
        case RealtimeFrame::Close:
            closed = true;
            // A close without a body was recorded as 1005 and is therefore reported.
            if (frame.closeCode != 1000 || !frame.closeReason.isEmpty())
                found.append(
                    u"closed with %1 \"%2\", not 1000 without reason"_s.arg(frame.closeCode).arg(frame.closeReason));
            break;
        }
    }
    return found;
}
