#pragma once

#include "PrivateXServer.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>

// An X server of the test's own with or without a window manager (openbox) and a
// system tray, for tests that change the desktop (its focus, its keymap, its window
// manager, its tray) or end it, which the shared test desktop must not see.
class PrivateDesktop
{
public:
    PrivateDesktop();
    ~PrivateDesktop();

    // `screen`: width x height x depth, 640x480x24 unless a test's windows need more.
    bool start(const QByteArray& screen = QByteArrayLiteral("640x480x24"));
    // Starts openbox and waits until it announces itself as the EWMH window manager
    // and manages windows.
    bool startWindowManager();
    void stopWindowManager();
    // To stall it (SIGSTOP) as a loaded machine does; 0 while it is not running.
    qint64 windowManagerProcessId() const { return m_windowManager.processId(); }
    // Starts a system tray (trayer, an XEmbed tray host) and waits until it owns the tray selection.
    bool startTrayHost();
    void stopTrayHost();
    void stop();

    // ":N"
    QByteArray displayName() const { return m_server.name(); }
    // The calling process's environment pointed at this display.
    QProcessEnvironment environment() const;

private:
    bool windowManagerAnnounced() const;
    bool windowManagerManages() const;
    bool trayAnnounced() const;

    PrivateXServer m_server;
    QProcess m_windowManager;
    QProcess m_trayHost;
};
