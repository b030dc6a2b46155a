#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// This user's processes as /proc shows them: alive or only waiting to be
// reaped, when each started, and the names they can be known by. Everything
// read there is bounded and checked: a process may end, or be replaced by
// another with the same id, between two reads.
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

    explicit ProcessTable(QByteArray procRoot = QByteArrayLiteral("/proc"));

    // Every process of this user, read now, by id. Names are read once per
    // process and remembered while it runs.
    QHash<qint32, Process> read();

    static std::optional<Stat> parseStat(const QByteArray& line);
    // The application id of a .flatpak-info file, or "".
    static QString parseFlatpakInfo(const QByteArray& contents);

private:
    struct Names
    {
        quint64 startTime = 0;
        QString executableName;
        QString flatpakID;
    };

    Names namesOf(qint32 processId, quint64 startTime);

    QByteArray m_procRoot;
    QHash<qint32, Names> m_names;
};
