#include "PrivateSessionBus.h"

#include <QFile>

using namespace Qt::StringLiterals;

PrivateSessionBus::PrivateSessionBus(Services services)
    : m_services(services)
{
}

PrivateSessionBus::~PrivateSessionBus()
{
    for (const QString& name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    // The services it started leave on their own once their bus is gone.
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

bool PrivateSessionBus::start()
{
    if (!m_folder.isValid())
        return false;
    const QString configPath = m_folder.filePath(u"bus.conf"_s);
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly))
        return false;
    m_address = u"unix:path="_s + m_folder.filePath(u"bus"_s);
    config.write(uR"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>%1</listen>
  <auth>EXTERNAL</auth>
  %2
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)"_s.arg(m_address, m_services == Services::desktop ? u"<standard_session_servicedirs/>"_s : QString())
                     .toUtf8());
    config.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_s);
    environment.insert(u"GSETTINGS_BACKEND"_s, u"memory"_s);
    m_daemon.setProcessEnvironment(environment);
    // The services the daemon starts write their warnings to its standard
    // error; a pipe nobody reads fills, and a calendar service held up
    // writing to it stopped answering and was dropped from the bus.
    m_daemon.setStandardErrorFile(QProcess::nullDevice());
    m_daemon.setProgram(u"dbus-daemon"_s);
    m_daemon.setArguments(
        {u"--config-file="_s + configPath, u"--nofork"_s, u"--nopidfile"_s, u"--nosyslog"_s, u"--print-address=1"_s});
    m_daemon.start();
    if (!m_daemon.waitForStarted(5000))
        return false;
    // The daemon prints its address once it accepts connections.
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(10000))
            return false;
    }
    return connection().isConnected();
}

QDBusConnection PrivateSessionBus::connection()
{
    return connectAnother(u"test"_s);
}

QDBusConnection PrivateSessionBus::connectAnother(const QString& name)
{
    // Connections are named process-wide: the address keeps two buses apart.
    const QString connectionName = name + u'@' + m_address;
    if (!m_connections.contains(connectionName))
        m_connections.append(connectionName);
    return QDBusConnection::connectToBus(m_address, connectionName);
}
