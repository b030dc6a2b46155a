#include "platform/linux/desktop/XdgOpenWebAuthSession.h"

#include <QProcess>

using namespace Qt::StringLiterals;

XdgOpenWebAuthSession::XdgOpenWebAuthSession(std::chrono::milliseconds launchWait)
    : m_launchWait(launchWait)
{
}

bool XdgOpenWebAuthSession::openInBrowser(const QUrl& url)
{
    if (!url.isValid())
        return false;
    auto* process = new QProcess(&m_stillRunning);
    process->setProgram(u"xdg-open"_s);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    // Its complaints belong in the app's own output; a browser run in the
    // foreground could otherwise fill a pipe nobody reads.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    // Opening usually takes a moment: xdg-open hands the page to the desktop or
    // to a browser already running and exits with its verdict.
    if (process->waitForFinished(int(m_launchWait.count()))) {
        const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return opened;
    }
    if (process->state() == QProcess::NotRunning) {
        // It never started: no xdg-open on this system.
        delete process;
        return false;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
}
