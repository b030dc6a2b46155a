#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// A certificate authority and a server certificate for IP:127.0.0.1 and the
// name `proxiedHost`, made with the openssl tool once per test process. Loopback HTTPS servers present the
// certificate; clients trust it only by adding the authority, as a test's own
// network manager does.
class LoopbackTls
{
public:
    // Null when openssl failed; `error()` then says why.
    static const LoopbackTls* shared();
    static QString error();

    // A name that resolves nowhere: Qt sends requests for loopback addresses
    // past any proxy, so tests of proxies name the server by this and let the
    // proxy take it to 127.0.0.1.
    static constexpr const char* proxiedHost = "proxied.tamso.test";

    QSslCertificate authority;
    QSslCertificate certificate;
    QSslKey key;
};

// A network manager that also trusts the loopback authority, for each request
// it makes. Verification stays on.
class TrustingNetworkAccessManager : public QNetworkAccessManager
{
public:
    explicit TrustingNetworkAccessManager(QList<QSslCertificate> authorities, QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    QList<QSslCertificate> m_authorities;
};
