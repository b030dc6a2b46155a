#include "AppProcess.h"
#include "FileTesting.h"
#include "TestKeyring.h"
#include "TestMain.h"
#include "platform/linux/dbus/DBusRunningInstances.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString identifier = u"com.tamso.rorev"_s;

// Whether the process has ended or ends within 10 s. The event loop runs
// meanwhile: the app may be calling this test, which plays the instance.
bool finishes(const QProcess& process)
{
    return QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 10000);
}

bool endedByItself(const QProcess& process)
{
    return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

// The process that holds the instance's name; 0 for none.
qint64 instanceProcess()
{
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(identifier);
    return pid.isValid() ? qint64(pid.value()) : 0;
}

// Whether a window titled `title` of that process is on the screen.
bool showsWindow(qint64 processId, const QString& title)
{
    QProcess search;
    search.start(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(processId), u"--name"_s,
                                u"^"_s + title + u'$'});
    return search.waitForFinished(5000) && search.exitCode() == 0;
}

} // namespace

// The application itself, started as separate processes on the test session
// bus, against an instance this test plays or against each other.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void secondLaunchReopensTheRunningInstance();
    void signInCallbackIsForwarded();
    void simultaneousStartsLeaveOneInstance();
    void relaunchTakesOverOnceTheInstanceHasGone();
    void terminateRequestEndsTheApp();
    void terminationSignalsTakeTheQuitPath_data();
    void terminationSignalsTakeTheQuitPath();

private:
    std::unique_ptr<QProcess> startApp(const QStringList& arguments = {});
    // Until that process holds the instance's name; false after 10 s.
    bool becomesTheInstance(const QProcess& app);
    void stop(QProcess& app);

    TestKeyring m_keyring;
    QTemporaryDir m_home;
    std::vector<std::unique_ptr<QProcess>> m_apps;
};

void TestSingleInstance::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no session bus: run inside scripts/test-env");
    // The app reads its keychain at start: it must meet this private keyring,
    // not start one of its own on the shared test bus.
    QCOMPARE(m_keyring.start(), TestKeyring::Start::Ready);
    // Onboarding done, speech access configured, starting hidden: no window.
    QVERIFY(writeAppDefaults(m_home.filePath(u"config"_s),
                             {
                                 {u"onboarding.completed.v1"_s, true},
                                 {u"app.startHidden"_s, true},
                                 {u"soniox.tokenEndpoint"_s, u"https://tokens.example/dictation-token"_s},
                             }));
}

void TestSingleInstance::init()
{
    QCOMPARE(instanceProcess(), 0);
}

void TestSingleInstance::cleanup()
{
    for (const auto& app : m_apps) {
        if (app->state() != QProcess::NotRunning) {
            app->kill();
            app->waitForFinished();
        }
    }
    m_apps.clear();
    QTRY_COMPARE(instanceProcess(), 0);
}

std::unique_ptr<QProcess> TestSingleInstance::startApp(const QStringList& arguments)
{
    auto app = std::make_unique<QProcess>();
    ::startApp(*app, m_home.path(), arguments);
    return app;
}

bool TestSingleInstance::becomesTheInstance(const QProcess& app)
{
    QDeadlineTimer deadline(10000);
    while (instanceProcess() != app.processId() && !deadline.hasExpired())
        QTest::qWait(20);
    return instanceProcess() == app.processId();
}

void TestSingleInstance::stop(QProcess& app)
{
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    QVERIFY(finishes(app));
    QVERIFY(endedByItself(app));
}

void TestSingleInstance::secondLaunchReopensTheRunningInstance()
{
    DBusRunningInstances running(identifier);
    QCOMPARE(running.claim(), RunningInstances::Claim::Owned);
    QSignalSpy activations(&running, &RunningInstances::activateRequested);
    QSignalSpy reopens(&running, &RunningInstances::reopenRequested);
    QSignalSpy terminations(&running, &RunningInstances::terminateRequested);

    auto& app = *m_apps.emplace_back(startApp());
    QVERIFY(finishes(app));
    QVERIFY(endedByItself(app));
    QTRY_COMPARE(activations.count(), 1);
    QTRY_COMPARE(reopens.count(), 1);
    QCOMPARE(terminations.count(), 0);
    QCOMPARE(instanceProcess(), QCoreApplication::applicationPid());
}

void TestSingleInstance::signInCallbackIsForwarded()
{
    DBusRunningInstances running(identifier);
    QCOMPARE(running.claim(), RunningInstances::Claim::Owned);
    QSignalSpy urls(&running, &RunningInstances::openUrlRequested);
    QSignalSpy reopens(&running, &RunningInstances::reopenRequested);

    const QUrl callback(u"dedezuvezi://connect?code=vdk_abc&email=ana%40example.com"_s);
    auto& app = *m_apps.emplace_back(startApp({callback.toString(QUrl::FullyEncoded)}));
    QVERIFY(finishes(app));
    QVERIFY(endedByItself(app));
    QTRY_COMPARE(urls.count(), 1);
    QCOMPARE(urls.first().first().toUrl(), callback);
    QCOMPARE(reopens.count(), 0);
}

void TestSingleInstance::simultaneousStartsLeaveOneInstance()
{
    for (int round = 1; round <= 10; ++round) {
        const QByteArray where = "round " + QByteArray::number(round);
        auto& first = *m_apps.emplace_back(startApp());
        auto& second = *m_apps.emplace_back(startApp());
        QVERIFY2(first.waitForStarted() && second.waitForStarted(), where);

        // One of them hands over to the other and ends by itself.
        QDeadlineTimer deadline(15000);
        while (first.state() != QProcess::NotRunning && second.state() != QProcess::NotRunning
               && !deadline.hasExpired())
            QTest::qWait(20);
        QProcess& loser = first.state() == QProcess::NotRunning ? first : second;
        QProcess& survivor = &loser == &first ? second : first;
        QVERIFY2(endedByItself(loser), where);
        QVERIFY2(becomesTheInstance(survivor), where);
        QTest::qWait(200);
        QVERIFY2(survivor.state() == QProcess::Running, where);

        // The survivor was told of the other start and reopened: its settings window.
        QTRY_VERIFY2_WITH_TIMEOUT(showsWindow(survivor.processId(), u"Tamso Rorev"_s), where, 10000);

        // A third start hands over too.
        auto& third = *m_apps.emplace_back(startApp());
        QVERIFY2(finishes(third), where);
        QVERIFY2(endedByItself(third), where);
        QCOMPARE(instanceProcess(), survivor.processId());

        stop(survivor);
        QTRY_COMPARE(instanceProcess(), 0);
        m_apps.clear();
    }
}

void TestSingleInstance::relaunchTakesOverOnceTheInstanceHasGone()
{
    auto running = std::make_unique<DBusRunningInstances>(identifier);
    QCOMPARE(running->claim(), RunningInstances::Claim::Owned);
    QSignalSpy terminations(running.get(), &RunningInstances::terminateRequested);

    auto& app = *m_apps.emplace_back(startApp({u"--relaunch"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(terminations.count(), 1, 10000);
    // It waits while the old instance is still there...
    QTest::qWait(300);
    QCOMPARE(app.state(), QProcess::Running);
    QCOMPARE(instanceProcess(), QCoreApplication::applicationPid());
    // ...and takes over once it has gone.
    running.reset();
    QVERIFY(becomesTheInstance(app));
    QCOMPARE(app.state(), QProcess::Running);
}

void TestSingleInstance::terminateRequestEndsTheApp()
{
    auto& app = *m_apps.emplace_back(startApp());
    QVERIFY(becomesTheInstance(app));

    DBusRunningInstances other(identifier);
    QCOMPARE(other.claim(), RunningInstances::Claim::Taken);
    QSignalSpy released(&other, &RunningInstances::released);
    other.terminate();
    QTRY_COMPARE_WITH_TIMEOUT(released.count(), 1, 10000);
    QVERIFY(finishes(app));
    QVERIFY(endedByItself(app));
}

void TestSingleInstance::terminationSignalsTakeTheQuitPath_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void TestSingleInstance::terminationSignalsTakeTheQuitPath()
{
    QFETCH(int, signalNumber);

    // The signal comes the moment the app can be found, a few times over: the
    // handler must already be there.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QDBusServiceWatcher watcher(identifier, QDBusConnection::sessionBus(),
                                    QDBusServiceWatcher::WatchForRegistration);
        auto& app = *m_apps.emplace_back(startApp());
        connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &app,
                [&app, signalNumber] { ::kill(static_cast<pid_t>(app.processId()), signalNumber); });
        QVERIFY(finishes(app));
        // Ended by its own quit, not by the signal.
        QVERIFY(endedByItself(app));
        QCOMPARE(instanceProcess(), 0);
        m_apps.clear();
    }
}

TAMSO_TEST_GUILESS_MAIN(TestSingleInstance)
#include "TestSingleInstance.moc"
