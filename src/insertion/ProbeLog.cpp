#include "insertion/ProbeLog.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

ProbeLog::ProbeLog(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString ProbeLog::pathIn(const AppPaths& paths)
{
    return paths.logs() + u"/Tamso Rorev/caret-probe.log"_s;
}

void ProbeLog::append(const QString& line)
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    // Opened by hand so that a new file is owner-only from its first byte.
    const int fd = ::open(QFile::encodeName(m_filePath).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0) {
            break;
        }
        written += n;
    }
    ::close(fd);
}
