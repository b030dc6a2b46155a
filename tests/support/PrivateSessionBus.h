#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QTemporaryDir>

// A D-Bus session bus of the test's own, for tests that change what the desktop's
// services report (the accessibility bus turned off), which the shared test bus
// must not see. With `Services::desktop` the bus starts the session services that
// are installed, as the desktop's bus does; with `Services::none` nothing answers
// for them. The services never see the test display and keep their settings in
// memory, so nothing of theirs reaches the shared desktop.
class PrivateSessionBus
{
public:
    enum class Services { desktop, none };

    explicit PrivateSessionBus(Services services);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool start();
    // The test's connection to the bus; not connected before start().
    QDBusConnection connection();
    // Another connection of the test process, as a service of its own would have.
    QDBusConnection connectAnother(const QString& name);
    // Where clients reach the bus (DBUS_SESSION_BUS_ADDRESS); empty before start().
    const QString& address() const { return m_address; }

private:
    Services m_services;
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};
