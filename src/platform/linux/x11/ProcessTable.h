#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// This user's processes as /proc shows them: alive or only waiting to be
// reaped, when each started, and the names they can be known by. Everything
// read there is bounded and checked: a process may end, or be replaced by
// another with the same id, between two reads. A process is read whole once;
// later reads list it from memory while /proc shows it unchanged, and read
// again only the state of those the caller watches.
class ProcessTable
{
public:
    struct Process
    {
        qint32 processId = 0;
        // Clock ticks after boot; with the id it tells a process from a later
        // one that reuses its id.
        quint64 startTime = 0;
        // A zombie has ended: it holds nothing but its exit status.
        bool ended = false;
        // The file name of the executable, "" when unreadable.
        QString executableName;
        // The Flatpak application id of a sandboxed process, else "".
        QString flatpakID;
    };

    // What one /proc/<pid>/stat line tells.
    struct Stat
    {
        char state = 0;
        quint64 startTime = 0;
    };

    // The processes whose state (ended or not) must be read now.
    using Watched = std::function<bool(const Process&)>;

    explicit ProcessTable(QByteArray procRoot = QByteArrayLiteral("/proc"));

    // Every process of this user, by id: those that are new to the table, or
    // `watched`, read now. Without `watched`, every process is watched.
    QHash<qint32, Process> read(const Watched& watched = {});

    // No process has this id, or the one that has it only waits to be reaped.
    static bool hasEnded(qint32 processId, const QByteArray& procRoot = QByteArrayLiteral("/proc"));

    static std::optional<Stat> parseStat(const QByteArray& line);
    // The application id of a .flatpak-info file, or "".
    static QString parseFlatpakInfo(const QByteArray& contents);

private:
    // A process as last read, with the inode of its /proc directory.
    struct Known
    {
        quint64 inode = 0;
        // Another user's process is listed neither now nor later.
        bool ours = false;
        // Read when the process was old enough to have run its program.
        bool namesSettled = false;
        Process process;
    };

    // A process keeps its id, start and /proc inode through exec(): one read
    // in the moment between a shell's fork and its exec of an application
    // would name it after the shell for good. Younger processes are read again.
    static constexpr double namesSettleSeconds = 5;
    bool isSettled(quint64 startTime) const;
    void readNames(Process& process) const;

    QByteArray m_procRoot;
    QHash<qint32, Known> m_known;
};
