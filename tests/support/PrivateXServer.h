#pragma once

#include <QByteArray>
#include <QProcess>

// An Xvfb of the test's own, for tests that change the server (its keymap) or end it,
// which the shared test desktop must not see.
class PrivateXServer
{
public:
    ~PrivateXServer() { kill(); }

    // `screen`: Xvfb's width x height x depth.
    bool start(const QByteArray& screen = QByteArrayLiteral("640x480x24"))
    {
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments(
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
             // Without it the server resets whenever its last client leaves, and
             // refuses the connections that arrive meanwhile.
             QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"), QString::fromLatin1(screen)});
        m_server.start();
        // Xvfb prints its display number once it accepts connections, which on
        // a loaded machine can take well over ten seconds. The wait follows the
        // server: it ends when the number comes or Xvfb fails to run or exits;
        // a server that hangs is ended with the test by the test's own time-out.
        while (!m_server.canReadLine()) {
            if (!m_server.waitForReadyRead(-1)) {
                qWarning("Xvfb gave no display: %s\n%s",
                         qPrintable(m_server.error() == QProcess::FailedToStart
                                        ? m_server.errorString()
                                        : QStringLiteral("exit status %1").arg(m_server.exitCode())),
                         m_server.readAllStandardError().constData());
                return false;
            }
        }
        m_name = QByteArrayLiteral(":") + m_server.readLine().trimmed();
        return true;
    }

    void kill()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
    }

    // The display name, ":<number>".
    QByteArray name() const { return m_name; }

private:
    QProcess m_server;
    QByteArray m_name;
};
