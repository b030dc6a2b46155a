#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUuid>

#include <sys/syscall.h>
#include <unistd.h>

// Invitations anyone can put in a user's calendar that each held a calendar
// query up, or kept a core busy for hours, and what tests count to see that
// nothing of a query keeps running.
namespace HostileInvitationsDetail {

// Called qualified: the tests' own utc() is found too, through QDateTime.
inline QString utc(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

inline QString event(const QString& uid, const QString& body)
{
    return QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:%2\r\n%3END:VEVENT\r\n")
        .arg(uid, HostileInvitationsDetail::utc(QDateTime::currentDateTimeUtc()), body);
}

} // namespace HostileInvitationsDetail

// By name, the VEVENTs of each form, around `now`.
inline QList<QPair<QString, QStringList>> hostileInvitations(const QDateTime& now)
{
    using namespace HostileInvitationsDetail;
    const auto repeating = [&](int count, const QString& rule, const QDateTime& start, const QString& end) {
        QStringList events;
        for (int index = 0; index < count; ++index)
            events.append(event(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                QStringLiteral("SUMMARY:Hostile\r\nDTSTART:%1\r\n%2RRULE:%3\r\n")
                                    .arg(HostileInvitationsDetail::utc(start), end, rule)));
        return events;
    };
    const QDateTime dayAgo = now.addDays(-1).addSecs(7);
    const QString second = QStringLiteral("DURATION:PT1S\r\n");
    QStringList hours;
    for (int hour = 0; hour < 23; ++hour)
        hours.append(QString::number(hour));
    const QString monthEightyOne = QStringLiteral("DTEND:20218123T114432Z\r\n");
    return {
        {QStringLiteral("every second, at a 60th second that never comes"),
         repeating(1, QStringLiteral("FREQ=SECONDLY;BYSECOND=60"), dayAgo, second)},
        {QStringLiteral("daily on 30 February, 23 hours by 10 minutes"),
         repeating(1,
                   QStringLiteral("FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30;BYHOUR=%1;BYMINUTE=0,6,12,18,24,30,36,42,48,54")
                       .arg(hours.join(u',')),
                   dayAgo, second)},
        {QStringLiteral("five daily on 30 February"),
         repeating(5, QStringLiteral("FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30"), dayAgo, second)},
        {QStringLiteral("five monthly on 31 February"),
         repeating(5, QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=2"), dayAgo, second)},
        {QStringLiteral("ten every second from a day ago"),
         repeating(10, QStringLiteral("FREQ=SECONDLY"), dayAgo, second)},
        {QStringLiteral("weekly from a year ago, ending in month 81"),
         repeating(1, QStringLiteral("FREQ=WEEKLY"), now.addDays(-365), monthEightyOne)},
        {QStringLiteral("daily from a year ago, ending in month 81"),
         repeating(1, QStringLiteral("FREQ=DAILY"), now.addDays(-365), monthEightyOne)},
        {QStringLiteral("600 daily meetings with one near now"),
         repeating(600, QStringLiteral("FREQ=DAILY"), now.addDays(-30).addSecs(120),
                   QStringLiteral("DURATION:PT30M\r\n"))},
    };
}

// A normal Meet meeting that starts a minute after `now`.
inline QString dueMeetMeeting(const QString& uid, const QDateTime& now)
{
    using namespace HostileInvitationsDetail;
    return event(uid, QStringLiteral("SUMMARY:Due\r\nLOCATION:https://meet.google.com/abc-defg-hij\r\n"
                                     "DTSTART:%1\r\nDTEND:%2\r\n")
                          .arg(HostileInvitationsDetail::utc(now.addSecs(60)),
                               HostileInvitationsDetail::utc(now.addSecs(1800))));
}

// Our own processes: the children of this one.
inline QList<qint64> childProcesses()
{
    QList<qint64> children;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // The name in parentheses may hold anything: the fields after its end.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self)
            children.append(pid);
    }
    return children;
}

// Those of our processes that were not among `before`.
inline QList<qint64> childProcessesSince(const QList<qint64>& before)
{
    QList<qint64> started;
    for (qint64 pid : childProcesses()) {
        if (!before.contains(pid))
            started.append(pid);
    }
    return started;
}

// Whether one of our processes since `before` waits for what it is to read on
// its standard input, as a calendar reader started ahead of its query does
// once it has reached the calendars.
inline bool aReaderWaits(const QList<qint64>& before)
{
    const QByteArray readingInput = QByteArray::number(SYS_read) + " 0x0 ";
    for (qint64 pid : childProcessesSince(before)) {
        QFile call(QStringLiteral("/proc/%1/syscall").arg(pid));
        if (call.open(QIODevice::ReadOnly) && call.readAll().startsWith(readingInput))
            return true;
    }
    return false;
}

inline qsizetype threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// CPU time of this process and of its children that ended, in seconds.
inline double cpuSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime, stime, cutime and cstime: the 14th to 17th fields of the line.
    double ticks = 0;
    for (int field = 11; field <= 14 && field < fields.size(); ++field)
        ticks += fields.at(field).toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// Threads of this process that are running or ready to run, but the caller.
inline int busyThreadCount()
{
    int busy = 0;
    const QString self = QString::number(gettid());
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (task == self || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
        if (state == "R")
            ++busy;
    }
    return busy;
}
