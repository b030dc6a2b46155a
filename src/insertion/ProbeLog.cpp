#include "insertion/ProbeLog.h"

#include "platform/AppPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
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

void ProbeLog::makeFolder()
{
    // Each missing folder on the way is made owner-only; folders that exist,
    // ours or not, are left as they are.
    const QString folder = QFileInfo(m_filePath).absolutePath();
    const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += u'/' + part;
        const QByteArray encoded = QFile::encodeName(path);
        if (::mkdir(encoded.constData(), 0700) == 0)
            ::chmod(encoded.constData(), 0700); // the umask may have taken bits away
        else if (errno != EEXIST)
            return;
    }
}

bool ProbeLog::append(const QString& line)
{
    if (!m_folderTried) {
        m_folderTried = true;
        makeFolder();
    }
    // One open per line: a new file is 0600 from its first byte, an existing one
    // keeps its mode and content, and something other than a file there (a folder,
    // a link that would carry dictated text elsewhere) is left alone.
    // Without blocking: opening a FIFO with nobody reading it would wait forever.
    const int fd = ::open(QFile::encodeName(m_filePath).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
    return written == bytes.size();
}
