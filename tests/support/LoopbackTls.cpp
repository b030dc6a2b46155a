/*
 * Makes a throwaway certificate authority and a server certificate signed by it, by running the
 * openssl tool in a temporary folder and loading the resulting PEM files into Qt objects. The
 * first call of `shared()` does the work and later calls return the same result; a failed step
 * leaves its reason in `failure`, which `error()` hands out. The network manager at the end adds
 * given authorities to the TLS configuration of each request it creates.
 */
#include "LoopbackTls.h"

#include <QFile>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Empty until a step of `make()` fails, so it has a meaning only after `shared()` has returned
// null.
QString failure;

bool runOpenssl(const QString& folder, const QStringList& arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(u"openssl"_s, arguments);
    // `waitForFinished()` is also false when the program could not be started, so a machine
    // without openssl ends up here too, as does a run of over 60 seconds.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        failure = u"openssl %1: %2 %3"_s.arg(arguments.join(u' '), openssl.errorString(),
                                             QString::fromLocal8Bit(openssl.readAll()));
        return false;
    }
    return true;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<LoopbackTls> make()
{
    // The folder and the files in it are deleted when this function returns, on each path, so
    // whatever is needed later must be read into memory before that.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        failure = u"no temporary folder"_s;
        return std::nullopt;
    }
    const QString path = folder.path();
    QFile extensions(folder.filePath(u"server.ext"_s));
    if (!extensions.open(QIODevice::WriteOnly)
        || extensions.write("basicConstraints=CA:FALSE\n"
                            "keyUsage=digitalSignature,keyEncipherment\n"
                            "extendedKeyUsage=serverAuth\n"
                            "subjectAltName=IP:127.0.0.1,DNS:proxied.tamso.test\n")
               < 0) {
        failure = u"cannot write the certificate extensions"_s;
        return std::nullopt;
    }
    // Closing flushes the buffered text to disk; openssl, a separate process, reads this file in
    // the third command below.
    extensions.close();

    // `-nodes` leaves the private keys unencrypted: openssl asks for no passphrase, and `QSslKey`
    // can load the key without one.
    const QStringList ecKey {u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};
    // The order matters: the last command reads the authority's files from the first and the
    // signing request from the second. `&&` stops at the first failure, so `failure` describes
    // that one.
    const bool made = runOpenssl(path, QStringList {u"req"_s, u"-x509"_s} + ecKey
                                           + QStringList {u"-keyout"_s, u"ca.key"_s, u"-out"_s, u"ca.pem"_s, u"-days"_s,
                                                          u"2"_s, u"-subj"_s, u"/CN=Tamso Loopback Test CA"_s})
                      && runOpenssl(path, QStringList {u"req"_s} + ecKey
                                              + QStringList {u"-keyout"_s, u"server.key"_s, u"-out"_s, u"server.csr"_s,
                                                             u"-subj"_s, u"/CN=127.0.0.1"_s})
                      && runOpenssl(path, {u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"ca.pem"_s,
                                           u"-CAkey"_s, u"ca.key"_s, u"-CAcreateserial"_s, u"-out"_s, u"server.pem"_s,
                                           u"-days"_s, u"2"_s, u"-extfile"_s, u"server.ext"_s});
    if (!made)
        return std::nullopt;

    LoopbackTls tls;
    tls.authority = QSslCertificate(readFile(folder.filePath(u"ca.pem"_s)), QSsl::Pem);
    tls.certificate = QSslCertificate(readFile(folder.filePath(u"server.pem"_s)), QSsl::Pem);
    // The algorithm named here must match the `ec` key type requested above, or the key comes out
    // null.
    tls.key = QSslKey(readFile(folder.filePath(u"server.key"_s)), QSsl::Ec, QSsl::Pem);
    if (tls.authority.isNull() || tls.certificate.isNull() || tls.key.isNull()) {
        failure = u"openssl wrote files Qt cannot read"_s;
        return std::nullopt;
    }
    return tls;
}

} // namespace

const LoopbackTls* LoopbackTls::shared()
{
    // A function-local static is initialized once, even when threads race for it. A failure is
    // kept as well: later calls return null without running openssl again.
    static const std::optional<LoopbackTls> tls = make();
    return tls ? &*tls : nullptr;
}

QString LoopbackTls::error()
{
    return failure;
}

TrustingNetworkAccessManager::TrustingNetworkAccessManager(QList<QSslCertificate> authorities, QObject* parent)
    : QNetworkAccessManager(parent)
    , m_authorities(std::move(authorities))
{
}

QNetworkReply* TrustingNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest& request,
                                                           QIODevice* outgoingData)
{
    // The request comes in const, so a copy is changed. The authorities are appended to those
    // already in its configuration, which leaves the other authorities and settings of the caller
    // in force.
    QNetworkRequest trusting(request);
    QSslConfiguration configuration = trusting.sslConfiguration();
    configuration.addCaCertificates(m_authorities);
    trusting.setSslConfiguration(configuration);
    return QNetworkAccessManager::createRequest(operation, trusting, outgoingData);
}
