#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;
// The suffix mkostemp() fills in below.
constexpr QLatin1StringView temporarySuffix(".tmp-XXXXXX");
// Far longer than any write takes: a temporary file this old belongs to no write
// still running, in this process or another instance.
constexpr qint64 leftoverAgeSeconds = 60 * 60;

[[noreturn]] void fail(const QString& what, const QString& path, int error)
{
    throw FileWriteError(u"%1 %2: %3"_s.arg(what, path, qt_error_string(error)));
}

// Closes on every path out of write(), including the exceptions.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now so that a failing close (a delayed write error on some
    // filesystems) is seen before the rename.
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// Removes the temporary file unless it was renamed over the target.
class TemporaryFile
{
public:
    explicit TemporaryFile(QByteArray path)
        : m_path(std::move(path))
    {
    }
    ~TemporaryFile()
    {
        if (m_armed)
            ::unlink(m_path.constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const QByteArray& path() const { return m_path; }
    void keep() { m_armed = false; }

private:
    QByteArray m_path;
    bool m_armed = true;
};

// mkdir -p, with every folder we create owner-only. Returns 0 or an errno value.
int makeFolders(const QByteArray& folder)
{
    struct stat info
    {
    };
    if (::stat(folder.constData(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash > 0) {
        if (const int error = makeFolders(folder.left(slash)))
            return error;
    }
    if (::mkdir(folder.constData(), folderMode) != 0) {
        // Someone else may have created it in the meantime.
        const int error = errno;
        return error == EEXIST && ::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) ? 0 : error;
    }
    // The umask may have narrowed the mode so far that we could not use the folder.
    ::chmod(folder.constData(), folderMode);
    return 0;
}

void prepareFolder(const QString& folder)
{
    const QByteArray encoded = QFile::encodeName(folder);
    if (const int error = makeFolders(encoded))
        fail(u"Could not create the folder"_s, folder, error);
    struct stat info
    {
    };
    if (::stat(encoded.constData(), &info) != 0)
        fail(u"Could not create the folder"_s, folder, errno);
    if ((info.st_mode & 07777) != folderMode && ::chmod(encoded.constData(), folderMode) != 0)
        fail(u"Could not restrict the folder"_s, folder, errno);
}

// A write cut short (the app killed between creating its temporary file and the
// rename) leaves the temporary file behind; nothing else ever removes it.
void removeLeftoverTemporaryFiles(const QString& folder)
{
    static const QRegularExpression temporaryName(u"^.+\\.tmp-[A-Za-z0-9]{6}$"_s);
    // Modification times come from the system's clock, so the age does too.
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-leftoverAgeSeconds);
    const QFileInfoList candidates =
        QDir(folder).entryInfoList({u"*.tmp-*"_s}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& candidate : candidates) {
        if (temporaryName.match(candidate.fileName()).hasMatch() && candidate.lastModified().toUTC() < cutoff)
            ::unlink(QFile::encodeName(candidate.absoluteFilePath()).constData());
    }
}

int writeAll(int fd, QByteArrayView contents)
{
    const char* next = contents.constData();
    qsizetype left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        next += written;
        left -= written;
    }
    return 0;
}

// Small parts are gathered into writes of about this size: one system call
// per part makes a file of many small parts much slower to write.
constexpr qsizetype gatheredWriteSize = 1 << 20;

int writeParts(int fd, const QList<QByteArrayView>& parts)
{
    if (parts.size() == 1)
        return writeAll(fd, parts.first());
    qsizetype total = 0;
    for (const QByteArrayView part : parts)
        total += part.size();
    QByteArray gathered;
    gathered.reserve(std::min(total, gatheredWriteSize));
    const auto flush = [&] {
        const int error = writeAll(fd, gathered);
        gathered.resize(0);
        return error;
    };
    for (const QByteArrayView part : parts) {
        if (gathered.size() + part.size() > gatheredWriteSize) {
            if (const int error = flush())
                return error;
        }
        if (part.size() >= gatheredWriteSize) {
            if (const int error = writeAll(fd, part))
                return error;
            continue;
        }
        gathered.append(part);
    }
    return flush();
}

int fsyncRetrying(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

} // namespace

namespace AtomicFile {

bool makeFolders(const QString& folder)
{
    return ::makeFolders(QFile::encodeName(folder)) == 0;
}

void write(const QString& path, const QByteArray& contents)
{
    write(path, QList<QByteArrayView> {contents});
}

void write(const QString& path, const QList<QByteArrayView>& parts)
{
    const QFileInfo target(path);
    if (target.fileName().isEmpty())
        fail(u"Could not write"_s, path, EISDIR);
    const QString folder = target.absolutePath();
    prepareFolder(folder);
    removeLeftoverTemporaryFiles(folder);

    // mkostemp creates the file 0600; the umask can only narrow that, and the
    // fchmod below restores exactly 0600 before any byte is written.
    QByteArray pattern = QFile::encodeName(target.absoluteFilePath() + temporarySuffix);
    Descriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd.get() < 0)
        fail(u"Could not create a temporary file in"_s, folder, errno);
    TemporaryFile temporary(pattern);

    if (::fchmod(fd.get(), fileMode) != 0)
        fail(u"Could not restrict"_s, QFile::decodeName(temporary.path()), errno);
    if (const int error = writeParts(fd.get(), parts))
        fail(u"Could not write"_s, path, error);
    if (const int error = fsyncRetrying(fd.get()))
        fail(u"Could not write"_s, path, error);
    if (fd.close() != 0)
        fail(u"Could not write"_s, path, errno);
    if (::rename(temporary.path().constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        fail(u"Could not replace"_s, path, errno);
    temporary.keep();

    // Makes the rename itself durable. The new contents are in place by now; a
    // failure here is still reported because a crash could undo the rename.
    Descriptor folderFd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0)
        fail(u"Could not open the folder"_s, folder, errno);
    if (const int error = fsyncRetrying(folderFd.get()); error != 0 && error != EINVAL)
        fail(u"Could not flush the folder"_s, folder, error);
}

QString asidePath(const QString& path, const QDateTime& now)
{
    return path + u".unreadable-"_s + now.toUTC().toString(u"yyyyMMdd-HHmmss"_s);
}

QString renameAside(const QString& path, const QDateTime& now)
{
    const QByteArray from = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::lstat(from.constData(), &info) != 0)
        return {};

    const QString stem = asidePath(path, now);
    for (int counter = 1; counter < 10000; ++counter) {
        const QString candidate = counter == 1 ? stem : stem + u'-' + QString::number(counter);
        const QByteArray to = QFile::encodeName(candidate);
        // RENAME_NOREPLACE keeps an earlier aside copy from ever being overwritten.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return candidate;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return {};
        // The filesystem cannot refuse to replace: check first and accept the small race.
        if (::lstat(to.constData(), &info) == 0)
            continue;
        return ::rename(from.constData(), to.constData()) == 0 ? candidate : QString();
    }
    return {};
}

} // namespace AtomicFile
