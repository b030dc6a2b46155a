#include "platform/linux/desktop/XdgOpenWebAuthSession.h"

#include <QProcess>

XdgOpenWebAuthSession::XdgOpenWebAuthSession(std::chrono::milliseconds launchWait)
    : m_launchWait(launchWait)
{
}

bool XdgOpenWebAuthSession::openInBrowser(const QUrl& url)
{
    QProcess* process = m_launcher.start(url);
    if (!process)
        return false;
    // Opening usually takes a moment: xdg-open hands the page to the desktop or
    // to a browser already running and exits with its verdict.
    if (process->waitForFinished(int(m_launchWait.count())))
        return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    // Still running: it runs a browser in the foreground and is left to it.
    // Not running: it never started, there is no xdg-open on this system.
    return process->state() != QProcess::NotRunning;
}
