#include "platform/linux/x11/ProcessTable.h"

#include <QByteArrayView>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype statLimit = 4096;
constexpr qsizetype flatpakInfoLimit = 64 * 1024;
constexpr qsizetype applicationIdLimit = 255;

// A small file of /proc or of a sandbox, read whole up to `limit` bytes; a
// FIFO or device planted at the path is never waited on. `owner` gets the
// file's user.
std::optional<QByteArray> readSmallFile(int directory, const char* path, qsizetype limit, uid_t* owner = nullptr)
{
    const int fd = ::openat(directory, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    if (owner) {
        *owner = info.st_uid;
    }
    // Files of /proc report no size: read until the end or the limit.
    QByteArray contents;
    char buffer[4096];
    while (contents.size() < limit) {
        const ssize_t n = ::read(fd, buffer, size_t(std::min<qsizetype>(sizeof buffer, limit - contents.size())));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        contents.append(buffer, n);
    }
    ::close(fd);
    return contents;
}

std::optional<qint32> processIdOf(const char* name)
{
    qint64 value = 0;
    if (!*name) {
        return std::nullopt;
    }
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9' || value > std::numeric_limits<qint32>::max() / 10) {
            return std::nullopt;
        }
        value = value * 10 + (*c - '0');
    }
    if (value <= 0 || value > std::numeric_limits<qint32>::max()) {
        return std::nullopt;
    }
    return qint32(value);
}

bool isApplicationIdCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
           || c == '-';
}

} // namespace

ProcessTable::ProcessTable(QByteArray procRoot)
    : m_procRoot(std::move(procRoot))
{
}

bool ProcessTable::hasEnded(qint32 processId, const QByteArray& procRoot)
{
    if (processId <= 0) {
        return true;
    }
    const QByteArray path = procRoot + '/' + QByteArray::number(processId) + "/stat";
    const std::optional<QByteArray> line = readSmallFile(AT_FDCWD, path.constData(), statLimit);
    if (!line) {
        // Another user's process, or none: only the kernel can tell.
        return ::kill(processId, 0) == -1 && errno == ESRCH;
    }
    const std::optional<Stat> stat = parseStat(*line);
    return stat && (stat->state == 'Z' || stat->state == 'X');
}

QHash<qint32, ProcessTable::Process> ProcessTable::read(const Watched& watched)
{
    QHash<qint32, Process> processes;
    DIR* proc = ::opendir(m_procRoot.constData());
    if (!proc) {
        m_known.clear();
        return processes;
    }
    const uid_t user = ::getuid();
    const int procFd = ::dirfd(proc);
    QHash<qint32, Known> known;
    known.reserve(m_known.size());
    while (const dirent* entry = ::readdir(proc)) {
        const std::optional<qint32> processId = processIdOf(entry->d_name);
        if (!processId) {
            continue;
        }
        // /proc gives a new process a new inode, also under a reused id: an
        // unchanged one is the process read before, whose owner and names
        // stand. Only the state of what the caller watches is read again.
        const quint64 inode = entry->d_ino;
        const auto before = m_known.constFind(*processId);
        if (before != m_known.cend() && inode != 0 && before->inode == inode
            && (!before->ours || (before->namesSettled && watched && !watched(before->process)))) {
            known.insert(*processId, *before);
            if (before->ours) {
                processes.insert(*processId, before->process);
            }
            continue;
        }
        // The stat file is owned by the process's user, as its directory is.
        uid_t owner = 0;
        const auto line = readSmallFile(procFd, (QByteArray(entry->d_name) + "/stat").constData(), statLimit, &owner);
        if (!line) {
            continue;
        }
        if (owner != user) {
            known.insert(*processId, Known {inode, false, true, {}});
            continue;
        }
        const std::optional<Stat> stat = parseStat(*line);
        if (!stat) {
            continue;
        }
        Process process {*processId, stat->startTime, stat->state == 'Z' || stat->state == 'X', {}, {}};
        const bool settled = isSettled(stat->startTime);
        if (before != m_known.cend() && before->ours && before->namesSettled
            && before->process.startTime == stat->startTime) {
            process.executableName = before->process.executableName;
            process.flatpakID = before->process.flatpakID;
        } else {
            readNames(process);
        }
        known.insert(*processId, Known {inode, true, settled, process});
        processes.insert(*processId, std::move(process));
    }
    ::closedir(proc);
    // Processes that are gone are forgotten.
    m_known = std::move(known);
    return processes;
}

bool ProcessTable::isSettled(quint64 startTime) const
{
    timespec now {};
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        return true;
    }
    const double age = double(now.tv_sec) + double(now.tv_nsec) / 1e9 - double(startTime) / double(ticksPerSecond);
    return age >= namesSettleSeconds;
}

void ProcessTable::readNames(Process& process) const
{
    const QByteArray directory = m_procRoot + '/' + QByteArray::number(process.processId);
    char target[PATH_MAX];
    const ssize_t length = ::readlink((directory + "/exe").constData(), target, sizeof target);
    if (length > 0 && size_t(length) < sizeof target) {
        QByteArrayView path(target, length);
        // An executable replaced since the start still names the process.
        if (path.endsWith(" (deleted)")) {
            path.chop(10);
        }
        const qsizetype slash = path.lastIndexOf('/');
        process.executableName = QString::fromUtf8(path.sliced(slash + 1));
    }
    if (const int root = ::open((directory + "/root").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); root >= 0) {
        if (const auto info = readSmallFile(root, ".flatpak-info", flatpakInfoLimit)) {
            process.flatpakID = parseFlatpakInfo(*info);
        }
        ::close(root);
    }
}

std::optional<ProcessTable::Stat> ProcessTable::parseStat(const QByteArray& line)
{
    // "pid (comm) state ppid …": the command may hold blanks and parentheses,
    // so the fields start after the last ')'.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) {
        return std::nullopt;
    }
    const QList<QByteArray> fields = line.sliced(close + 1).trimmed().split(' ');
    // The state is field 3 of the line, the start time field 22.
    constexpr qsizetype startTimeField = 22 - 3;
    if (fields.size() <= startTimeField || fields[0].size() != 1) {
        return std::nullopt;
    }
    bool ok = false;
    const quint64 startTime = fields[startTimeField].toULongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return Stat {fields[0].at(0), startTime};
}

QString ProcessTable::parseFlatpakInfo(const QByteArray& contents)
{
    bool inApplication = false;
    for (QByteArrayView line : contents.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inApplication = line == "[Application]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inApplication || equals < 0 || line.first(equals).trimmed() != "name") {
            continue;
        }
        const QByteArrayView id = line.sliced(equals + 1).trimmed();
        if (id.isEmpty() || id.size() > applicationIdLimit
            || !std::all_of(id.begin(), id.end(), isApplicationIdCharacter)) {
            return {};
        }
        return QString::fromLatin1(id);
    }
    return {};
}
