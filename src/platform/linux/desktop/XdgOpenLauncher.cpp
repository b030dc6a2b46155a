#include "platform/linux/desktop/XdgOpenLauncher.h"

#include <QProcess>
#include <QUrl>

using namespace Qt::StringLiterals;

QProcess* XdgOpenLauncher::start(const QUrl& url)
{
    if (!url.isValid())
        return nullptr;
    auto* process = new QProcess(&m_runs);
    process->setProgram(u"xdg-open"_s);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    // Its complaints belong in the app's own output; a program run in the
    // foreground could otherwise fill a pipe nobody reads.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start();
    return process;
}
