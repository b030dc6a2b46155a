#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>

// An X server of the test's own (Xvfb, which picks a free display number), with or
// without a window manager (openbox). For tests that need a desktop they can change
// or break without disturbing the shared one.
class PrivateDesktop
{
public:
    PrivateDesktop();
    ~PrivateDesktop();

    bool start();
    // Starts openbox and waits until it announces itself as the EWMH window manager.
    bool startWindowManager();
    void stopWindowManager();
    void stop();

    // ":N"
    QByteArray displayName() const { return m_displayName; }
    // The calling process's environment pointed at this display.
    QProcessEnvironment environment() const;

private:
    bool windowManagerAnnounced() const;

    QProcess m_server;
    QProcess m_windowManager;
    QByteArray m_displayName;
};
