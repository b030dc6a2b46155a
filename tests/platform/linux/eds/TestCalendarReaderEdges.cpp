#include "CalendarLog.h"
#include "CalendarServiceFixture.h"
#include "HostileInvitations.h"
#include "TestMain.h"
#include "platform/linux/eds/CalendarQuery.h"
#include "platform/linux/eds/CalendarReaders.h"
#include "platform/linux/eds/EdsCalendarEvents.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <time.h>

using namespace Qt::StringLiterals;

namespace {

// Processor time of a process's main thread, where the reader expands.
std::chrono::milliseconds mainThreadTime(qint64 pid)
{
    const QList<QByteArray> fields = statFields(u"/proc/%1/task/%1/stat"_s.arg(pid));
    if (fields.size() < 13)
        return {};
    return std::chrono::milliseconds((fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000
                                     / sysconf(_SC_CLK_TCK));
}

// The children of this process that were not there before, once `count` of
// them have each spent `busy` on the processor, or as many as did within 30 s.
QList<qint64> busyNewChildren(const QList<qint64>& before, qsizetype count, std::chrono::milliseconds busy)
{
    QList<qint64> found;
    (void)QTest::qWaitFor(
        [&] {
            found.clear();
            for (qint64 pid : childProcesses()) {
                if (!before.contains(pid) && mainThreadTime(pid) >= busy)
                    found.append(pid);
            }
            return found.size() >= count;
        },
        30000);
    return found;
}

// The peak of this process's resident memory since `resetPeak`, in bytes.
qint64 peakMemory()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
    }
    return -1;
}

// How long this thread has waited for a processor while ready to run.
std::chrono::nanoseconds timeWaitingForProcessor()
{
    QFile schedstat(u"/proc/thread-self/schedstat"_s);
    if (!schedstat.open(QIODevice::ReadOnly))
        return {};
    return std::chrono::nanoseconds(schedstat.readAll().split(' ').value(1).toLongLong());
}

std::chrono::nanoseconds threadProcessorTime()
{
    timespec time {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// How often this thread has gone to sleep: to wait for a lock, a file, a
// process.
long timesSlept()
{
    rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// Measures a stall of the calling thread: the time a call kept it from its
// event loop. That is the processor time it took, and the time it slept if it
// went to sleep; not the time it stood ready while others ran, which a loaded
// machine (or the host of a virtual one) takes at any moment, and which the
// kernel tells only roughly.
class Stall
{
public:
    Stall()
        : m_sleptBefore(timesSlept())
        , m_waitedBefore(timeWaitingForProcessor())
        , m_ranBefore(threadProcessorTime())
    {
        m_clock.start();
    }
    std::chrono::nanoseconds elapsed() const
    {
        const std::chrono::nanoseconds ran = threadProcessorTime() - m_ranBefore;
        if (!slept())
            return ran;
        return std::max(ran, std::chrono::nanoseconds(m_clock.nsecsElapsed())
                                 - (timeWaitingForProcessor() - m_waitedBefore));
    }
    bool slept() const { return timesSlept() != m_sleptBefore; }

private:
    long m_sleptBefore;
    std::chrono::nanoseconds m_waitedBefore;
    std::chrono::nanoseconds m_ranBefore;
    QElapsedTimer m_clock;
};

void resetPeakMemory()
{
    QFile refs(u"/proc/self/clear_refs"_s);
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace

// What the reader process says or does at the edges of what it is meant to.
enum class ReaderEdge {
    StoppedWhileExpanding,
    FullLeftOutList,
    CorruptRecord,
    HugeCount,
    KilledByAnother,
    CutAfterARead,
    BudgetSpent,
    AppKilled,
};
Q_DECLARE_METATYPE(ReaderEdge)

// The calendar reader process at the edges of what it is meant to do, against
// evolution-data-server's own registry and calendar factory (see
// CalendarServiceFixture).
class TestCalendarReaderEdges : public QObject, private CalendarServiceFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void theReadersEdgesLeaveTheMeeting_data();
    void theReadersEdgesLeaveTheMeeting();

private:
    void stoppingNeverWaits();
    void aFullLeftOutListStillAnswers();
    void aCorruptRecordEndsTheQuery();
    void aHugeCountIsRefused();
    void aDeathNotOursBlamesNothing();
    void whatWasReadBeforeACutStays();
    void theNearestAreReadFirst();
    void anOrphanedReaderEnds();
};

void TestCalendarReaderEdges::initTestCase()
{
    if (!PrivateCalendarService::isInstalled())
        QSKIP("evolution-data-server is not installed (scripts/setup installs it)");
    const QString problem = startService();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestCalendarReaderEdges::cleanupTestCase()
{
    stopService();
}

void TestCalendarReaderEdges::init()
{
    const QString problem = createCalendar();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestCalendarReaderEdges::cleanup()
{
    removeCalendar();
}

void TestCalendarReaderEdges::theReadersEdgesLeaveTheMeeting_data()
{
    QTest::addColumn<ReaderEdge>("edge");

    QTest::newRow("100 queries stopped while their reader expands, the machine loaded")
        << ReaderEdge::StoppedWhileExpanding;
    QTest::newRow("a left-out list full of long identifiers") << ReaderEdge::FullLeftOutList;
    QTest::newRow("a record that does not decode, mid-answer") << ReaderEdge::CorruptRecord;
    QTest::newRow("a record of ten million occurrences") << ReaderEdge::HugeCount;
    QTest::newRow("a reader killed by another than its deadline") << ReaderEdge::KilledByAnother;
    QTest::newRow("an expansion cut off after a repeating meeting was read") << ReaderEdge::CutAfterARead;
    QTest::newRow("the query's steps spent before the last events") << ReaderEdge::BudgetSpent;
    QTest::newRow("the app killed while its reader expands") << ReaderEdge::AppKilled;
}

// Whatever the reader process says or does, or however it ends, the app never
// waits for it, is never blinded by it, and never reads or hides an event for
// the wrong reason.
void TestCalendarReaderEdges::theReadersEdgesLeaveTheMeeting()
{
    QFETCH(ReaderEdge, edge);
    switch (edge) {
    case ReaderEdge::StoppedWhileExpanding:
        return stoppingNeverWaits();
    case ReaderEdge::FullLeftOutList:
        return aFullLeftOutListStillAnswers();
    case ReaderEdge::CorruptRecord:
        return aCorruptRecordEndsTheQuery();
    case ReaderEdge::HugeCount:
        return aHugeCountIsRefused();
    case ReaderEdge::KilledByAnother:
        return aDeathNotOursBlamesNothing();
    case ReaderEdge::CutAfterARead:
        return whatWasReadBeforeACutStays();
    case ReaderEdge::BudgetSpent:
        return theNearestAreReadFirst();
    case ReaderEdge::AppKilled:
        return anOrphanedReaderEnds();
    }
}

// A query stopped (as at its deadline, or at quit) while its reader expands a
// rule that never ends: the GUI thread kills the reader and goes on; the
// process object goes once the process has.
void TestCalendarReaderEdges::stoppingNeverWaits()
{
    const QString problem = m_calendar->receive(hostileInvitations(nowInSeconds()).front().second);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // One busy loop for each processor this test may run on.
    std::vector<std::unique_ptr<QProcess>> load;
    const auto unload = [&] {
        for (const std::unique_ptr<QProcess>& loop : load) {
            loop->kill();
            loop->waitForFinished();
        }
        load.clear();
    };
    const auto unloadOnFailure = qScopeGuard(unload);
    for (int core = 0; core < QThread::idealThreadCount(); ++core) {
        load.push_back(std::make_unique<QProcess>());
        load.back()->start(u"sh"_s, {u"-c"_s, u"while :; do :; done"_s});
        QVERIFY(load.back()->waitForStarted());
    }
    QList<qint64> before = childProcesses();
    // None started ahead: each query starts its own, as the stall is measured.
    CalendarReaders readers(QStringLiteral(TAMSO_CALENDAR_READER), std::chrono::seconds(60));
    QList<qint64> readerProcesses;
    std::chrono::nanoseconds longestStart {};
    std::chrono::nanoseconds longestStop {};
    int stopsThatSlept = 0;
    // A hundred stops, ten at a time: the readers start together rather than
    // one after another, and each is stopped while it expands.
    for (int round = 0; round < 10; ++round) {
        std::vector<std::unique_ptr<CalendarQuery>> running;
        for (int query = 0; query < 10; ++query) {
            const QDateTime now = nowInSeconds();
            CalendarReadRequest request;
            request.from = now.addSecs(-900).toSecsSinceEpoch();
            request.to = now.addSecs(900).toSecsSinceEpoch();
            request.sourceUids = {m_calendar->uid()};
            request.maxOccurrences = qint32(EdsCalendarEvents::maxOccurrences);
            request.maxOccurrencesPerEvent = qint32(EdsCalendarEvents::maxOccurrencesPerEvent);
            request.expansionSteps = EdsCalendarEvents::maxQueryExpansionSteps;
            request.expansionStepsPerEvent = EdsCalendarEvents::maxExpansionSteps;
            const Stall stall;
            running.push_back(
                std::make_unique<CalendarQuery>(readers, request, std::chrono::seconds(60), std::chrono::seconds(60)));
            longestStart = std::max(longestStart, stall.elapsed());
        }
        const QList<qint64> busy = busyNewChildren(before, qsizetype(running.size()), std::chrono::milliseconds(20));
        QVERIFY2(
            busy.size() == qsizetype(running.size()),
            qPrintable(u"round %1 had %2 readers at work of %3"_s.arg(round).arg(busy.size()).arg(running.size())));
        readerProcesses.append(busy);
        before.append(busy);
        for (std::unique_ptr<CalendarQuery>& query : running) {
            const Stall stall;
            query.reset();
            longestStop = std::max(longestStop, stall.elapsed());
            stopsThatSlept += stall.slept() ? 1 : 0;
        }
    }
    unload();
    // Starting a reader forks this process, which a loaded machine may hold
    // up: told, not judged here.
    qInfo("the GUI thread's longest stall starting a query: %.2f ms, stopping one: %.2f ms; stops that slept: %d",
          double(longestStart.count()) / 1e6, double(longestStop.count()) / 1e6, stopsThatSlept);
    QCOMPARE_LT(longestStop, std::chrono::milliseconds(20));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::all_of(readerProcesses.cbegin(), readerProcesses.cend(),
                               [](qint64 pid) { return !QFile::exists(u"/proc/%1"_s.arg(pid)); });
        },
        2000));
}

// Ten thousand malformed invitations with identifiers as long as the calendar
// keeps, left out: the requests that tell the reader so stay small, the
// meeting is answered on every later query, and one more is still
// remembered.
void TestCalendarReaderEdges::aFullLeftOutListStillAnswers()
{
    const QDateTime now = nowInSeconds();
    const QString meeting = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto malformed = [&](int index) {
        // Told apart in their first characters, which the log shows.
        const QString uid = (u"long-%1-"_s.arg(index) + QString(1024, u'x')).left(1024);
        return vevent(uid, u"SUMMARY:Hostile\r\nDTSTART:%1\r\nDTEND:20218123T114432Z\r\nRRULE:FREQ=WEEKLY\r\n"_s.arg(
                               utc(now.addDays(-365))));
    };
    QStringList hostile;
    for (int index = 0; index < int(EdsCalendarEvents::maxLeftOut); ++index)
        hostile.append(malformed(index));
    QString problem = m_calendar->receive(hostile);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    problem = m_calendar->add({dueMeetMeeting(meeting, now)});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    CalendarLog log;
    const auto events = connected(std::chrono::seconds(30));
    // The first query leaves them out; the next is read with the list full.
    for (int tick = 0; tick < 2; ++tick) {
        const std::optional<QList<CalendarEvent>> found = answerOf(events->events(now.addSecs(-900), now.addSecs(900)));
        QVERIFY2(found, qPrintable(u"no answer on tick %1"_s.arg(tick)));
        QCOMPARE(occurrencesOf(*found, meeting).size(), 1);
    }
    QCOMPARE(log.count(u"left out until it changes"_s), EdsCalendarEvents::maxLeftOut);
    QCOMPARE(log.count(u"refused"_s), 0);

    // One more: remembered in place of the one left out longest ago.
    problem = m_calendar->receive({malformed(int(EdsCalendarEvents::maxLeftOut))});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString newest = u"long-%1-"_s.arg(EdsCalendarEvents::maxLeftOut);
    for (int tick = 0; tick < 2; ++tick) {
        const std::optional<QList<CalendarEvent>> found = answerOf(events->events(now.addSecs(-900), now.addSecs(900)));
        QVERIFY2(found, qPrintable(u"no answer on tick %1"_s.arg(tick)));
        QCOMPARE(occurrencesOf(*found, meeting).size(), 1);
    }
    QCOMPARE(log.count(newest), 1);
}

// A reader that tells a record that does not decode mid-answer: the query
// ends at once with what came whole before it, and nothing twice.
void TestCalendarReaderEdges::aCorruptRecordEndsTheQuery()
{
    qputenv("TAMSO_FAKE_READER", "corrupt");
    const auto unset = qScopeGuard([] { qunsetenv("TAMSO_FAKE_READER"); });
    CalendarLog log;
    EdsCalendarEvents events(std::chrono::seconds(30), QStringLiteral(TAMSO_FAKE_CALENDAR_READER));
    QTRY_COMPARE_WITH_TIMEOUT(events.authorizationStatus(), CalendarAuthorization::FullAccess, 30000);
    const QDateTime now = nowInSeconds();
    QElapsedTimer answered;
    answered.start();
    const std::optional<QList<CalendarEvent>> found = answerOf(events.events(now.addSecs(-900), now.addSecs(900)));
    QVERIFY(found);
    QCOMPARE_LT(answered.elapsed(), 10000);
    QCOMPARE(occurrencesOf(*found, u"Due"_s).size(), 1);
    QCOMPARE(occurrencesOf(*found, u"After"_s).size(), 0);
    QCOMPARE(log.count(u"does not read"_s), 1);
}

// A record that claims ten million occurrences (every one written out) is
// refused before it is held, and the answer is what came before it.
void TestCalendarReaderEdges::aHugeCountIsRefused()
{
    // The decoder takes as many occurrences as the app asked for, no more.
    CalendarEvent occurrence;
    occurrence.eventID = u"Due"_s;
    occurrence.start = nowInSeconds();
    const qsizetype limit = EdsCalendarEvents::maxOccurrencesPerEvent;
    const CalendarReadRecord full {CalendarReadRecord::Kind::Occurrences, {}, QList<CalendarEvent>(limit, occurrence)};
    const CalendarReadRecord over {
        CalendarReadRecord::Kind::Occurrences, {}, QList<CalendarEvent>(limit + 1, occurrence)};
    QVERIFY(CalendarReadRecord::decoded(full.framed().mid(4), limit));
    QVERIFY(!CalendarReadRecord::decoded(over.framed().mid(4), limit));

    qputenv("TAMSO_FAKE_READER", "huge");
    const auto unset = qScopeGuard([] { qunsetenv("TAMSO_FAKE_READER"); });
    CalendarLog log;
    EdsCalendarEvents events(std::chrono::seconds(30), QStringLiteral(TAMSO_FAKE_CALENDAR_READER));
    QTRY_COMPARE_WITH_TIMEOUT(events.authorizationStatus(), CalendarAuthorization::FullAccess, 30000);
    const QDateTime now = nowInSeconds();
    resetPeakMemory();
    const qint64 before = peakMemory();
    const std::optional<QList<CalendarEvent>> found = answerOf(events.events(now.addSecs(-900), now.addSecs(900)));
    const qint64 grown = peakMemory() - before;
    QVERIFY(found);
    QCOMPARE(occurrencesOf(*found, u"Due"_s).size(), 1);
    QCOMPARE(log.count(u"too much at once"_s), 1);
    qInfo("memory grown while refusing the record: %.1f MB", double(grown) / 1e6);
    QCOMPARE_LT(grown, 32 * 1024 * 1024);
}

// A reader killed while it expands, but not by its event's deadline (by
// another program, or the system short of memory): the event is not left out
// for it, and the rest of the query is still read. Only its own deadline, on
// a later query, leaves it out.
void TestCalendarReaderEdges::aDeathNotOursBlamesNothing()
{
    const QDateTime now = nowInSeconds();
    CalendarLog log;
    const QList<qint64> children = childProcesses();
    // A second of the expanding thread's time for the event.
    const auto events = connected(std::chrono::seconds(10));
    // A first read, before the invitation comes, has the next query's reader
    // started ahead: once it waits, the time it spends is the query's.
    QVERIFY(answerOf(events->events(now.addSecs(-900), now.addSecs(900))));
    const QString meeting = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString problem = m_calendar->receive(hostileInvitations(now).front().second);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    problem = m_calendar->add({dueMeetMeeting(meeting, now)});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The first read's own reader may not have been reaped yet.
    QVERIFY(
        QTest::qWaitFor([&] { return aReaderWaits(children) && childProcessesSince(children).size() == 1; }, 30000));
    const QList<qint64> waiting = childProcessesSince(children);
    const qint64 reader = waiting.front();
    const std::chrono::milliseconds started = mainThreadTime(reader);

    QFuture<std::optional<QList<CalendarEvent>>> answer = events->events(now.addSecs(-900), now.addSecs(900));
    // At work on the never-ending rule: the single events take it a few milliseconds.
    QVERIFY(QTest::qWaitFor([&] { return mainThreadTime(reader) - started >= std::chrono::milliseconds(300); }, 30000));
    QVERIFY(!answer.isFinished());
    ::kill(pid_t(reader), SIGTERM);
    std::optional<QList<CalendarEvent>> found = answerOf(answer);
    QVERIFY(found);
    QCOMPARE(occurrencesOf(*found, meeting).size(), 1);
    QCOMPARE(log.count(u"left out"_s), 0);

    found = answerOf(events->events(now.addSecs(-900), now.addSecs(900)));
    QVERIFY(found);
    QCOMPARE(occurrencesOf(*found, meeting).size(), 1);
    QCOMPARE(log.count(u"reading it took too long"_s), 1);
}

// A daily meeting, expanded first (its expansion starts nearer the span),
// then an invitation whose expansion outlasts its share of the query: the
// reader is killed at the invitation's deadline, and the one that follows
// reads on after both. The meeting read before the cut is in the answer.
void TestCalendarReaderEdges::whatWasReadBeforeACutStays()
{
    const QDateTime now = nowInSeconds();
    const QString meeting = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString problem = m_calendar->add(
        {vevent(meeting, u"SUMMARY:Standup\r\nLOCATION:https://meet.google.com/abc-defg-hij\r\nDTSTART:%1\r\n"
                         "DURATION:PT15M\r\nRRULE:FREQ=DAILY\r\n"_s.arg(utc(now.addSecs(60).addDays(-2))))});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Its expansion starts a day ago, some seconds before the meeting's last
    // start before the span; libical looks for a 30 February for hours.
    problem = m_calendar->receive(hostileInvitations(now).at(1).second);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    CalendarLog log;
    const auto events = connected(std::chrono::seconds(5));
    const std::optional<QList<CalendarEvent>> found = answerOf(events->events(now.addSecs(-900), now.addSecs(900)));
    QVERIFY(found);
    QCOMPARE(log.count(u"reading it took too long"_s), 1);
    QCOMPARE(occurrencesOf(*found, meeting).size(), 1);
}

// More repeating events than the query's steps reach: those whose expansion
// starts nearest now are read, whatever their place in the calendar; rules
// that ended long ago cost what they run to; those not reached are logged,
// once each.
void TestCalendarReaderEdges::theNearestAreReadFirst()
{
    const QDateTime now = nowInSeconds();
    const QDateTime at = now.addSecs(60);
    const int day = at.date().day();
    QStringList days {QString::number(day)};
    for (int other = 1; days.size() < 10; ++other) {
        if (other != day)
            days.append(QString::number(other));
    }
    const auto monthly = [&](const QString& uid, const QDateTime& start, const QString& rest) {
        return vevent(uid,
                      u"SUMMARY:%1\r\nDTSTART:%2\r\nDURATION:PT30M\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=%3%4\r\n"_s.arg(
                          uid, utc(start), days.join(u','), rest));
    };
    // From 1950 on ten days a month: some ten thousand steps each.
    QStringList far;
    QStringList components;
    for (int index = 0; index < 25; ++index) {
        // Of one length: none is the start of another.
        far.append(u"far-%1"_s.arg(index, 2, 10, QChar(u'0')));
        components.append(monthly(far.back(), QDateTime(QDate(1950, 1, day), at.time(), Qt::UTC), {}));
    }
    // As many steps, were the rule's end not counted; nearer than the far ones.
    for (int index = 0; index < 30; ++index)
        components.append(monthly(u"ended-%1"_s.arg(index), QDateTime(QDate(1960, 1, day), at.time(), Qt::UTC),
                                  u";UNTIL=19610101T000000Z"_s));
    // Started a few months ago on today's day; last in the calendar.
    int monthsAgo = 2;
    while (at.addMonths(-monthsAgo).date().day() != day)
        ++monthsAgo;
    QStringList near;
    for (int index = 0; index < 3; ++index) {
        near.append(u"near-%1"_s.arg(index));
        components.append(monthly(near.back(), at.addMonths(-monthsAgo), {}));
    }
    const QString problem = m_calendar->add(components);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    CalendarLog log;
    const auto events = connected(std::chrono::seconds(30));
    QStringList read;
    for (int tick = 0; tick < 2; ++tick) {
        const std::optional<QList<CalendarEvent>> found = answerOf(events->events(now.addSecs(-900), now.addSecs(900)));
        QVERIFY(found);
        for (const QString& uid : std::as_const(near))
            QCOMPARE(occurrencesOf(*found, uid).size(), 1);
        read.clear();
        for (const QString& uid : std::as_const(far)) {
            if (!occurrencesOf(*found, uid).isEmpty())
                read.append(uid);
        }
        QVERIFY2(!read.isEmpty(), "the rules that ended took the query's steps");
        QVERIFY2(read.size() < far.size(), "every event fitted the query's steps");
    }
    qsizetype notRead = 0;
    for (const QString& uid : std::as_const(far)) {
        if (read.contains(uid))
            continue;
        ++notRead;
        // Once over both queries.
        QCOMPARE(log.count(u"nearer now: "_s + uid), 1);
    }
    QCOMPARE(log.count(u"nearer now:"_s), notRead);
}

// The app killed outright while its reader expands a rule that never ends:
// the reader ends with it. A reader whose parent is not the app that started
// it ends at once, and every reader has a limit of processor time.
void TestCalendarReaderEdges::anOrphanedReaderEnds()
{
    const QString problem = m_calendar->receive(hostileInvitations(nowInSeconds()).front().second);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    QProcess app;
    const auto endApp = qScopeGuard([&] {
        app.kill();
        app.waitForFinished();
    });
    app.start(QStringLiteral(TAMSO_QUIT_WHILE_READING), {QStringLiteral(TAMSO_CALENDAR_READER), u"--stay"_s});
    QVERIFY(QTest::qWaitFor([&] { return app.canReadLine(); }, 60000));
    const qint64 reader = app.readLine().trimmed().toLongLong();
    QVERIFY2(reader > 0, "the program had no reader at work");
    // Set as the reader starts, which a loaded machine may hold up past the
    // moment the program told it (with the end that comes with its parent's).
    QByteArray cpuLimit;
    const bool limited = QTest::qWaitFor(
        [&] {
            QFile limits(u"/proc/%1/limits"_s.arg(reader));
            if (!limits.open(QIODevice::ReadOnly))
                return false;
            for (const QByteArray& line : limits.readAll().split('\n')) {
                if (line.startsWith("Max cpu time"))
                    cpuLimit = line;
            }
            return !cpuLimit.isEmpty() && !cpuLimit.contains("unlimited");
        },
        10000);
    QVERIFY2(limited, cpuLimit.constData());
    app.kill();
    QVERIFY(app.waitForFinished(5000));
    QVERIFY(QTest::qWaitFor([&] { return processEnded(reader); }, 2000));

    // Started by one that is not the app it names (as one orphaned between
    // its start and its first step): it reads nothing and ends.
    QProcess orphan;
    orphan.start(QStringLiteral(TAMSO_CALENDAR_READER), {u"1"_s, u"10"_s});
    QVERIFY(orphan.waitForFinished(5000));
    QCOMPARE(orphan.exitStatus(), QProcess::NormalExit);
    QCOMPARE(orphan.exitCode(), 1);
}

TAMSO_TEST_GUILESS_MAIN(TestCalendarReaderEdges)
#include "TestCalendarReaderEdges.moc"
