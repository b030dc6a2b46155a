#include "HostileInvitations.h"
#include "LocalCalendar.h"
#include "PrivateSessionBus.h"
#include "TestMain.h"
#include "meetings/detection/CalendarWatch.h"
#include "platform/linux/eds/EdsCalendarEvents.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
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
    std::unique_ptr<PrivateSessionBus> m_bus;
    ESourceRegistry* m_registry = nullptr;
};

void TestCalendarWatchOnCalendarService::initTestCase()
{
    if (!QFile::exists(u"/usr/libexec/evolution-source-registry"_s))
        QSKIP("evolution-data-server is not installed (scripts/setup installs it)");
    QVERIFY(m_home.isValid());
    // The services the bus starts inherit these, so they keep everything in here.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, m_home.filePath(QString::fromLatin1(name)).toUtf8());
    qputenv("GSETTINGS_BACKEND", "memory");
    m_bus = std::make_unique<PrivateSessionBus>(PrivateSessionBus::Services::desktop);
    QVERIFY(m_bus->start());
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toUtf8());
    // GLib ends a process whose session bus goes away; this one outlives the test's bus.
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    QVERIFY(connection);
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    g_object_unref(connection);
    GError* error = nullptr;
    m_registry = e_source_registry_new_sync(nullptr, &error);
    QVERIFY2(m_registry, error ? error->message : "no registry");
}

void TestCalendarWatchOnCalendarService::cleanupTestCase()
{
    if (m_registry)
        g_object_unref(m_registry);
    m_bus.reset();
}

// Every hostile form at once beside a Meet meeting due in a minute, asked
// for on every 4-s tick for a minute at the app's own bound: the meeting is
// in every answer, nothing of ours runs on once the ticks end, and this
// process with its readers spent less than 5 % of a core.
void TestCalendarWatchOnCalendarService::hostileInvitationsCostLittleOverAMinute()
{
    LocalCalendar calendar(m_registry);
    QString problem = calendar.create();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    for (const auto& [name, hostile] : hostileInvitations(now)) {
        problem = calendar.receive(hostile);
        QVERIFY2(problem.isEmpty(), qPrintable(name + u": "_s + problem));
    }
    const QString meeting = QUuid::createUuid().toString(QUuid::WithoutBraces);
    problem = calendar.add({dueMeetMeeting(meeting, now)});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    EdsCalendarEvents events(std::chrono::seconds(1), QStringLiteral(TAMSO_CALENDAR_READER));
    QTRY_VERIFY_WITH_TIMEOUT(events.authorizationStatus() != CalendarAuthorization::NotDetermined, 30000);
    QCOMPARE(events.authorizationStatus(), CalendarAuthorization::FullAccess);
    CalendarWatch watch(events);
    const QList<qint64> children = childProcesses();

    const double spentBefore = cpuSeconds();
    QElapsedTimer minute;
    minute.start();
    QList<int> ticksWithout;
    for (int tick = 0; tick < 15; ++tick) {
        QFuture<QList<CalendarVideoMeeting>> answer = watch.videoMeetings(QDateTime::currentDateTimeUtc());
        QVERIFY(QTest::qWaitFor([&] { return answer.isFinished(); }, 10000));
        const QList<CalendarVideoMeeting> meetings = answer.result();
        if (std::none_of(meetings.cbegin(), meetings.cend(),
                         [&](const CalendarVideoMeeting& found) { return found.id.startsWith(meeting); }))
            ticksWithout.append(tick);
        QTest::qWait(int(std::max<qint64>(0, 4000 * (tick + 1) - minute.elapsed())));
    }
    const double share = (cpuSeconds() - spentBefore) / (double(minute.elapsed()) / 1000);
    qInfo("%.1f %% of a core over %.0f s", share * 100, double(minute.elapsed()) / 1000);
    QCOMPARE(ticksWithout, QList<int>());
    QCOMPARE(childProcesses(), children);
    QCOMPARE(busyThreadCount(), 0);
    QCOMPARE_LT(share, 0.05);
}

TAMSO_TEST_GUILESS_MAIN(TestCalendarWatchOnCalendarService)
#include "TestCalendarWatchOnCalendarService.moc"
