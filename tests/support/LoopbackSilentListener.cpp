/*
 * Holds accepted sockets as children of the listener and neither reads nor writes them, so a
 * client connects and then waits in vain.
 */
#include "LoopbackSilentListener.h"

LoopbackSilentListener::LoopbackSilentListener(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* connection = m_server.nextPendingConnection()) {
            connection->setParent(this);
            m_connections.append(connection);
        }
    });
}

bool LoopbackSilentListener::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}
