#include "HostileInvitations.h"
#include "LocalCalendar.h"
#include "PrivateCalendarService.h"
#include "TestMain.h"
#include "meetings/detection/CalendarWatch.h"
#include "platform/linux/eds/EdsCalendarEvents.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <libecal/libecal.h>
#include <memory>

using namespace Qt::StringLiterals;

// The calendar watch as the meeting detector uses it, over the real backend
// and evolution-data-server's registry and calendar factory on a session bus
// of this test's own.
class TestCalendarWatchOnCalendarService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void hostileInvitationsCostLittleOverAMinute();

private:
    QTemporaryDir m_home;
    std::unique_ptr<PrivateCalendarService> m_service;
    ESourceRegistry* m_registry = nullptr;
};

void TestCalendarWatchOnCalendarService::initTestCase()
{
    if (!PrivateCalendarService::isInstalled())
        QSKIP("evolution-data-server is not installed (scripts/setup installs it)");
    QVERIFY(m_home.isValid());
    m_service = std::make_unique<PrivateCalendarService>();
    const QString problem = m_service->start(m_home.path());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    m_registry = m_service->registry();
}

void TestCalendarWatchOnCalendarService::cleanupTestCase()
{
    m_registry = nullptr;
    m_service.reset();
}

// Every hostile form at once beside a Meet meeting due in a minute, asked
// for on every 4-s tick for a minute at the app's own bound: the meeting is
// in every answer, the first tick's readers end with its read, and after it
// nothing of ours runs: the reader ahead waits without a share of a core.
void TestCalendarWatchOnCalendarService::hostileInvitationsCostLittleOverAMinute()
{
    LocalCalendar calendar(m_registry);
    QString problem = calendar.create();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QList<qint64> children = childProcesses();
    EdsCalendarEvents events(std::chrono::seconds(1), QStringLiteral(TAMSO_CALENDAR_READER));
    QTRY_VERIFY_WITH_TIMEOUT(events.authorizationStatus() != CalendarAuthorization::NotDetermined, 30000);
    QCOMPARE(events.authorizationStatus(), CalendarAuthorization::FullAccess);
    // The app's first read starts a reader of its own, and one ahead for the
    // next: here before the invitations came.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    const auto firstRead = events.events(now.addSecs(-900), now.addSecs(900));
    QVERIFY(QTest::qWaitFor([&] { return firstRead.isFinished(); }, 10000));
    for (const auto& [name, hostile] : hostileInvitations(now)) {
        problem = calendar.receive(hostile);
        QVERIFY2(problem.isEmpty(), qPrintable(name + u": "_s + problem));
    }
    const QString meeting = QUuid::createUuid().toString(QUuid::WithoutBraces);
    problem = calendar.add({dueMeetMeeting(meeting, now)});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    CalendarWatch watch(events);
    QVERIFY(QTest::qWaitFor([&] { return aReaderWaits(children); }, 30000));

    QElapsedTimer minute;
    minute.start();
    QList<int> ticksWithout;
    double idleSince = 0;
    qint64 idleStart = 0;
    for (int tick = 0; tick < 15; ++tick) {
        QFuture<QList<CalendarVideoMeeting>> answer = watch.videoMeetings(QDateTime::currentDateTimeUtc());
        QVERIFY(QTest::qWaitFor([&] { return answer.isFinished(); }, 10000));
        const QList<CalendarVideoMeeting> meetings = answer.result();
        if (std::none_of(meetings.cbegin(), meetings.cend(),
                         [&](const CalendarVideoMeeting& found) { return found.id.startsWith(meeting); }))
            ticksWithout.append(tick);
        if (tick == 0) {
            // The first tick read the invitations; its readers are gone within
            // its second, but for the one waiting ahead of the next read.
            QVERIFY(QTest::qWaitFor([&] { return childProcessesSince(children).size() <= 1; }, 2000));
            idleSince = cpuSeconds();
            idleStart = minute.elapsed();
        }
        // Not QTest::qWait, whose own polling would be counted.
        QEventLoop between;
        QTimer::singleShot(int(std::max<qint64>(0, 4000 * (tick + 1) - minute.elapsed())), &between, &QEventLoop::quit);
        between.exec();
    }
    // The rest of the minute is answered from what the first tick read: a
    // share of a core spent there is a poll, a spin or a reader that does
    // not wait. What the first tick's reading costs is the calendar query
    // bench's to measure, with the machine's clock.
    const double idleShare = (cpuSeconds() - idleSince) / (double(minute.elapsed() - idleStart) / 1000);
    qInfo("%.2f %% of a core over the %.0f s after the first tick", idleShare * 100,
          double(minute.elapsed() - idleStart) / 1000);
    QCOMPARE(ticksWithout, QList<int>());
    // The readers of the last query are gone; at most one waits for the next.
    QCOMPARE_LE(childProcessesSince(children).size(), 1);
    QVERIFY(aReaderWaits(children));
    QCOMPARE(busyThreadCount(), 0);
    QCOMPARE_LT(idleShare, 0.01);
}

TAMSO_TEST_GUILESS_MAIN(TestCalendarWatchOnCalendarService)
#include "TestCalendarWatchOnCalendarService.moc"
