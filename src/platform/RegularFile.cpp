#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace RegularFile {

namespace {

RegularFileReading unreadable(const struct stat& info)
{
    RegularFileReading reading;
    reading.status = RegularFileReading::Status::Unreadable;
    reading.info = info;
    return reading;
}

} // namespace

RegularFileReading read(const QString& path, qint64 maximumSize)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // There but not to be opened (its permissions, a socket): unreadable, not missing.
        struct stat info
        {
        };
        if (errno == ENOENT || ::stat(name.constData(), &info) != 0)
            return {};
        return unreadable(info);
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return unreadable(info);
    }
    if (!S_ISREG(info.st_mode) || info.st_size > maximumSize) {
        ::close(fd);
        return unreadable(info);
    }

    // As much as the file holds, and one byte more to notice that it grew.
    QByteArray contents;
    contents.resize(qsizetype(info.st_size) + 1);
    qint64 total = 0;
    bool failed = false;
    while (true) {
        if (total == contents.size()) {
            // Grew while read: on, by chunks, up to the cap.
            if (total > maximumSize)
                break;
            contents.resize(qsizetype(std::min<qint64>(maximumSize + 1, total + (qint64(1) << 16))));
        }
        const ssize_t n = ::read(fd, contents.data() + total, size_t(contents.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        total += n;
    }
    ::close(fd);
    if (failed || total > maximumSize)
        return unreadable(info);
    contents.truncate(qsizetype(total));
    RegularFileReading reading;
    reading.status = RegularFileReading::Status::Read;
    reading.contents = std::move(contents);
    reading.info = info;
    return reading;
}

} // namespace RegularFile
