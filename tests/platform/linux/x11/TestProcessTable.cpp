/*
 * Checks how processes are read from a /proc directory: parsing a stat line and a sandbox info
 * file, reading a tree into a hash by process id, and telling whether a process has ended. One
 * test builds a fake /proc in a temporary folder and changes it between reads, because the table
 * remembers processes from one read to the next. Others use the real /proc, two of them with
 * forked children that they kill and reap themselves.
 */
#include "TestMain.h"
#include "platform/linux/x11/ProcessTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Reading this user's processes from /proc, whose contents other processes
// choose: their command names, executables and sandbox files.
namespace {

// The test runs inside its folder's test executable, whose name is longer than the 15 bytes of
// /proc/<pid>/comm.
QString ownExecutableName()
{
    // A name taken from comm would be cut to 15 bytes and fail the comparisons with this one.
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace

class TestProcessTable : public QObject
{
    Q_OBJECT

private slots:
    void parseStat_data();
    void parseStat();
    void parseFlatpakInfo_data();
    void parseFlatpakInfo();
    void readsATreeOfProcesses();
    void readsTheRealProc();
    void aZombieHasEnded();
    void aProcessIsNamedAfterTheProgramItRuns();
};

namespace {

// A stat line whose start time (field 22) is `start`.
QByteArray statLine(const QByteArray& command, char state, const QByteArray& start)
{
    // Fields 1 to 3 are the id, the command in parentheses and the state. The loop adds 18 zeros
    // as fields 4 to 21, which puts the start time in field 22.
    QByteArray line = "4242 (" + command + ") " + state;
    for (int field = 4; field < 22; ++field) {
        line += " 0";
    }
    return line + ' ' + start + " 0 0 0\n";
}

} // namespace

void TestProcessTable::parseStat_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<char>("state");
    QTest::addColumn<quint64>("startTime");

    QTest::newRow("plain") << statLine("zoom", 'S', "123456") << true << 'S' << quint64(123456);
    QTest::newRow("zombie") << statLine("zoom", 'Z', "7") << true << 'Z' << quint64(7);
    // The line begins "4242 (a) R 1 (b) S". Ending the name at the first closing parenthesis would
    // give state R; only the last one leads to S.
    QTest::newRow("blanks and parentheses in the name")
        << statLine("a) R 1 (b", 'S', "99") << true << 'S' << quint64(99);
    QTest::newRow("a newline in the name") << statLine("a\nb", 'R', "5") << true << 'R' << quint64(5);
    // This is 2 to the power of 64, one more than quint64 holds. It must be refused, not wrapped
    // to 0.
    QTest::newRow("start time too large")
        << statLine("x", 'S', "18446744073709551616") << false << char(0) << quint64(0);
    QTest::newRow("start time not a number") << statLine("x", 'S', "12a") << false << char(0) << quint64(0);
    // Ends with field 6, long before the start time.
    QTest::newRow("cut short") << QByteArray("4242 (x) S 1 2 3") << false << char(0) << quint64(0);
    QTest::newRow("no name") << QByteArray("4242 x S") << false << char(0) << quint64(0);
    QTest::newRow("empty") << QByteArray() << false << char(0) << quint64(0);
}

void TestProcessTable::parseStat()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, parsed);
    QFETCH(char, state);
    QFETCH(quint64, startTime);

    const std::optional<ProcessTable::Stat> stat = ProcessTable::parseStat(line);
    QCOMPARE(stat.has_value(), parsed);
    // The state and start time in the rows of refused lines are fillers and are not compared.
    if (stat) {
        QCOMPARE(stat->state, state);
        QCOMPARE(stat->startTime, startTime);
    }
}

void TestProcessTable::parseFlatpakInfo_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("id");

    QTest::newRow("application") << QByteArray("[Application]\nname=us.zoom.Zoom\nruntime=runtime/x\n\n"
                                               "[Instance]\ninstance-id=1\n")
                                 << u"us.zoom.Zoom"_s;
    QTest::newRow("blanks around") << QByteArray("[Application]\r\n  name = com.slack.Slack \r\n")
                                   << u"com.slack.Slack"_s;
    QTest::newRow("trailing blank only") << QByteArray("[Application]\nname=com.slack.Slack  \n")
                                         << u"com.slack.Slack"_s;
    QTest::newRow("a name of another section")
        << QByteArray("[Runtime]\nname=org.freedesktop.Platform\n[Application]\nname=org.mozilla.firefox\n")
        << u"org.mozilla.firefox"_s;
    QTest::newRow("only another section") << QByteArray("[Runtime]\nname=org.freedesktop.Platform\n") << QString();
    // The escape ends before the Z, which is no hex digit, so a single byte of value 1 stands
    // inside the id.
    QTest::newRow("control characters") << QByteArray("[Application]\nname=us.zoom\x01Zoom\n") << QString();
    QTest::newRow("a path") << QByteArray("[Application]\nname=../../etc\n") << QString();
    QTest::newRow("too long") << QByteArray("[Application]\nname=" + QByteArray(256, 'a') + "\n") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestProcessTable::parseFlatpakInfo()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, id);
    QCOMPARE(ProcessTable::parseFlatpakInfo(contents), id);
}

void TestProcessTable::readsATreeOfProcesses()
{
    const QTemporaryDir proc;
    QVERIFY(proc.isValid());
    QDir root(proc.path());
    // An empty executable leaves out the exe link. A QVERIFY failing in here returns from the
    // lambda only: the failure is recorded, but the test goes on.
    auto addProcess = [&](const QString& id, const QByteArray& stat, const QString& executable) {
        QVERIFY(root.mkpath(id));
        QFile file(root.filePath(id + u"/stat"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stat);
        file.close();
        if (!executable.isEmpty()) {
            // The targets need not exist, since the name has to come from the text of the link.
            QVERIFY(QFile::link(executable, root.filePath(id + u"/exe"_s)));
        }
    };
    addProcess(u"100"_s, statLine("zoom", 'S', "500"), u"/opt/zoom/zoom"_s);
    // Linux adds " (deleted)" to the exe link once the running file is removed; the suffix must
    // not end up in the name.
    addProcess(u"101"_s, statLine("zoom", 'Z', "501"), u"/opt/zoom/zoom.real (deleted)"_s);
    addProcess(u"102"_s, statLine("bwrap", 'S', "502"), u"/app/bin/zoom"_s);
    QVERIFY(root.mkpath(u"102/root"_s));
    QFile info(root.filePath(u"102/root/.flatpak-info"_s));
    QVERIFY(info.open(QIODevice::WriteOnly));
    info.write("[Application]\nname=us.zoom.Zoom\n");
    info.close();
    // This entry and the next two must be left out: a stat that can't be parsed, a folder name
    // that is no number, and a number beyond the 2147483647 that qint32 holds.
    addProcess(u"103"_s, "garbage", {});
    addProcess(u"self"_s, statLine("x", 'S', "1"), {});
    addProcess(u"99999999999"_s, statLine("x", 'S', "1"), {});
    // A FIFO where the stat file should be is never waited on.
    QVERIFY(root.mkpath(u"104"_s));
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here, so
    // a plain open would hang the test.
    QCOMPARE(::mkfifo(QFile::encodeName(root.filePath(u"104/stat"_s)).constData(), 0600), 0);

    ProcessTable table(QFile::encodeName(proc.path()));
    const QHash<qint32, ProcessTable::Process> processes = table.read();
    // Of the seven entries only 100, 101 and 102 remain.
    QCOMPARE(processes.keys().size(), 3);
    QCOMPARE(processes.value(100).executableName, u"zoom"_s);
    QCOMPARE(processes.value(100).startTime, quint64(500));
    QVERIFY(!processes.value(100).ended);
    QCOMPARE(processes.value(101).executableName, u"zoom.real"_s);
    QVERIFY(processes.value(101).ended);
    QCOMPARE(processes.value(102).flatpakID, u"us.zoom.Zoom"_s);
    QCOMPARE(processes.value(102).executableName, u"zoom"_s);

    // Known processes keep their names; only the watched ones' state is read again.
    QVERIFY(QFile::remove(root.filePath(u"100/exe"_s)));
    QVERIFY(QFile::link(u"/usr/bin/firefox"_s, root.filePath(u"100/exe"_s)));
    {
        // The end of the block closes the file, which flushes the new line before the table reads
        // it.
        QFile stat(root.filePath(u"100/stat"_s));
        QVERIFY(stat.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stat.write(statLine("zoom", 'Z', "500"));
    }
    const auto nothingWatched = [](const ProcessTable::Process&) {
        return false;
    };
    // Process 100 is a zombie in the tree by now, but as it isn't watched, the table still gives
    // the state from the first read.
    QVERIFY(!table.read(nothingWatched).value(100).ended);
    const ProcessTable::Process watched =
        table.read([](const ProcessTable::Process& process) { return process.processId == 100; }).value(100);
    QVERIFY(watched.ended);
    // Still the first name, although the exe link now points to firefox.
    QCOMPARE(watched.executableName, u"zoom"_s);

    // Another process under a known id has a directory of its own: its names are read anew.
    QVERIFY(root.mkpath(u"next"_s));
    QVERIFY(QDir(root.filePath(u"100"_s)).removeRecursively());
    QVERIFY(root.rename(u"next"_s, u"100"_s));
    {
        QFile stat(root.filePath(u"100/stat"_s));
        QVERIFY(stat.open(QIODevice::WriteOnly));
        stat.write(statLine("firefox", 'S', "900"));
    }
    QVERIFY(QFile::link(u"/usr/bin/firefox"_s, root.filePath(u"100/exe"_s)));
    // Even with nothing watched, the start time and state are new as well: a replaced process is
    // read in full.
    const ProcessTable::Process replaced = table.read(nothingWatched).value(100);
    QCOMPARE(replaced.executableName, u"firefox"_s);
    QCOMPARE(replaced.startTime, quint64(900));
    QVERIFY(!replaced.ended);
    // Gone from /proc, gone from the table.
    QVERIFY(QDir(root.filePath(u"101"_s)).removeRecursively());
    QVERIFY(!table.read(nothingWatched).contains(101));
}

void TestProcessTable::readsTheRealProc()
{
    ProcessTable table;
    const QHash<qint32, ProcessTable::Process> processes = table.read();
    const ProcessTable::Process self = processes.value(qint32(QCoreApplication::applicationPid()));
    QCOMPARE(self.executableName, ownExecutableName());
    QVERIFY(!self.ended);
    QVERIFY(self.startTime > 0);
}

void TestProcessTable::aZombieHasEnded()
{
    QVERIFY(!ProcessTable::hasEnded(qint32(::getpid())));
    // To kill(), 0 means the caller's process group and -1 every process it may signal, so a bare
    // kill() probe would take both for living processes.
    QVERIFY(ProcessTable::hasEnded(0));
    QVERIFY(ProcessTable::hasEnded(-1));

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child just waits to be killed. Should pause() return, _exit() ends it without running
    // the exit handlers it inherited from the test.
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    QVERIFY(!ProcessTable::hasEnded(child));
    ::kill(child, SIGKILL);
    // Waits for the end without reaping: the child stays a zombie, which kill() still finds.
    siginfo_t info {};
    QCOMPARE(::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
    // Signal 0 is not delivered; the call only checks that the id still exists.
    QCOMPARE(::kill(child, 0), 0);
    QVERIFY(ProcessTable::hasEnded(child));
    ::waitpid(child, nullptr, 0);
    // Now the zombie is reaped and its id is gone, the other way of having ended.
    QVERIFY(ProcessTable::hasEnded(child));
}

// What a shell does when it starts an application: fork, then exec. A read
// between the two must not name the application after the shell.
void TestProcessTable::aProcessIsNamedAfterTheProgramItRuns()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath(u"zoom"_s);
    QVERIFY(QFile::copy(u"/bin/sleep"_s, program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    // Encoded before the fork, so that the child need not allocate memory: it could deadlock on a
    // lock that another thread held at that moment.
    const QByteArray path = QFile::encodeName(program);

    // The pipe holds the child between fork and exec until the table has been read once.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        char go = 0;
        ::close(ready[1]);
        // If the parent's end closes without a byte written, read() returns 0 and the child exits.
        // This works because the child has closed its own copy of the write end.
        if (::read(ready[0], &go, 1) == 1)
            ::execl(path.constData(), "zoom", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[0]);
    // Runs too when a comparison below fails and returns early, so the child is never left behind.
    auto reap = qScopeGuard([&] {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    });

    ProcessTable table;
    const auto nothingWatched = [](const ProcessTable::Process&) {
        return false;
    };
    // Until it calls exec, the child runs the test's own executable. This read also makes the
    // process known to the table.
    QCOMPARE(table.read(nothingWatched).value(child).executableName, ownExecutableName());
    QCOMPARE(::write(ready[1], "x", 1), ssize_t(1));
    ::close(ready[1]);
    // Repeated, as exec comes some time after the write. The id and start time stay the same
    // across exec, so the name must be renewed for a process the table already knows.
    QTRY_COMPARE(table.read(nothingWatched).value(child).executableName, u"zoom"_s);
}

TAMSO_TEST_GUILESS_MAIN(TestProcessTable)

#include "TestProcessTable.moc"
