#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <memory>
#include <vector>

class QTcpSocket;

// An HTTP proxy on 127.0.0.1 that tunnels "CONNECT host:port" to that port on
// 127.0.0.1, whatever the host, and records each target. Tests point
// https_proxy or http_proxy at `url()`.
class LoopbackProxy : public QObject
{
public:
    explicit LoopbackProxy(QObject* parent = nullptr);
    ~LoopbackProxy() override;

    bool listen();
    // "http://127.0.0.1:<port>", as a proxy variable holds it.
    QByteArray url() const;

    // The "host:port" of every CONNECT, in order.
    const QList<QByteArray>& tunnels() const { return m_tunnels; }

    // While it lives, the proxy variable (https_proxy, http_proxy) names this
    // proxy, no_proxy is unset, and Qt reads the system's proxy settings, as
    // the app does.
    class AsSystemProxy
    {
    public:
        AsSystemProxy(const LoopbackProxy& proxy, QByteArray variable);
        ~AsSystemProxy();
        AsSystemProxy(const AsSystemProxy&) = delete;
        AsSystemProxy& operator=(const AsSystemProxy&) = delete;

    private:
        QByteArray m_variable;
        QByteArray m_noProxy;
    };

private:
    struct Tunnel;

    void accept();

    QTcpServer m_server;
    QList<QByteArray> m_tunnels;
    std::vector<std::unique_ptr<Tunnel>> m_open;
};
