/*
 * Joins each accepted client to a socket of its own towards the target port. Client bytes gather
 * in the tunnel until the CONNECT request is complete; then the target is dialled, and once it
 * connects, bytes pass both ways unread. When either side ends, the other is closed. Tunnels stay
 * in m_open until the proxy goes, so the raw pointers in the handlers stay valid.
 */
#include "LoopbackProxy.h"

#include <QNetworkProxyFactory>
#include <QTcpSocket>

struct LoopbackProxy::Tunnel
{
    std::unique_ptr<QTcpSocket> client;
    std::unique_ptr<QTcpSocket> target;
    QByteArray request;
};

LoopbackProxy::LoopbackProxy(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackProxy::accept);
}

LoopbackProxy::~LoopbackProxy()
{
    // A connected socket can emit disconnected while it is destroyed, and the handler would then
    // reach into a tunnel that is half gone.
    for (const auto& tunnel : m_open) {
        tunnel->client->disconnect(this);
        tunnel->target->disconnect(this);
    }
}

bool LoopbackProxy::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QByteArray LoopbackProxy::url() const
{
    return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort());
}

void LoopbackProxy::accept()
{
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        // The server is the parent of its pending sockets; without one, the tunnel alone owns this
        // socket.
        client->setParent(nullptr);
        auto tunnel = std::make_unique<Tunnel>();
        tunnel->client.reset(client);
        tunnel->target = std::make_unique<QTcpSocket>();
        Tunnel* open = tunnel.get();
        m_open.push_back(std::move(tunnel));

        connect(client, &QTcpSocket::readyRead, this, [this, open] {
            if (open->target->state() == QAbstractSocket::ConnectedState) {
                open->target->write(open->client->readAll());
                return;
            }
            open->request += open->client->readAll();
            const qsizetype end = open->request.indexOf("\r\n\r\n");
            // Bytes that come while the target is still connecting stay in the request buffer.
            if (end < 0 || open->target->state() != QAbstractSocket::UnconnectedState)
                return;
            // "CONNECT host:port HTTP/1.1"
            const QList<QByteArray> words = open->request.left(open->request.indexOf("\r\n")).split(' ');
            // For "CONNECT host:8443 HTTP/1.1" the second word is "host:8443", and 8443 follows
            // its last colon.
            const qsizetype colon = words.value(1).lastIndexOf(':');
            if (words.value(0) != "CONNECT" || colon < 0) {
                open->client->write("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
                open->client->disconnectFromHost();
                return;
            }
            m_tunnels.append(words.value(1));
            // What follows the blank line is already meant for the target and is sent once it
            // connects.
            open->request.remove(0, end + 4);
            open->target->connectToHost(QHostAddress::LocalHost, words.value(1).mid(colon + 1).toUShort());
        });
        connect(open->target.get(), &QTcpSocket::connected, this, [open] {
            open->client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            if (!open->request.isEmpty())
                open->target->write(std::exchange(open->request, {}));
        });
        connect(open->target.get(), &QTcpSocket::readyRead, this,
                [open] { open->client->write(open->target->readAll()); });
        connect(open->target.get(), &QTcpSocket::disconnected, this, [open] { open->client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, this, [open] { open->target->disconnectFromHost(); });
    }
}

LoopbackProxy::AsSystemProxy::AsSystemProxy(const LoopbackProxy& proxy, QByteArray variable)
    : m_variable(std::move(variable))
    , m_noProxy(qgetenv("no_proxy"))
{
    qputenv(m_variable.constData(), proxy.url());
    qunsetenv("no_proxy");
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

LoopbackProxy::AsSystemProxy::~AsSystemProxy()
{
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    qunsetenv(m_variable.constData());
    // qgetenv() gives an empty array for an unset variable too, so only a value that held
    // something is put back.
    if (!m_noProxy.isEmpty())
        qputenv("no_proxy", m_noProxy);
}
