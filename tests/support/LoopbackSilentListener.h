#pragma once

#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

// A TCP listener on 127.0.0.1 that takes every connection and never says a
// word: not even the TLS handshake is answered. Connections stay open until it goes.
class LoopbackSilentListener : public QObject
{
public:
    explicit LoopbackSilentListener(QObject* parent = nullptr);

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    int acceptedCount() const { return int(m_connections.size()); }

private:
    QTcpServer m_server;
    QList<QTcpSocket*> m_connections;
};
