#include "FileTesting.h"
#include "TestKeyring.h"
#include "platform/linux/dbus/DBusRunningInstances.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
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

// Whether the process has ended or ends within 10 s. (waitForFinished() alone
// says false for a process whose end the event loop already saw.)
bool finishes(QProcess& process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(10000);
}

} // namespace

// The application itself, started as a second process on the test session bus,
// against an instance this test plays or observes.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void secondLaunchReopensTheRunningInstance();
    void signInCallbackIsForwarded();
    void relaunchAsksTheRunningInstanceToQuit();
    void terminateRequestEndsTheApp();
    void terminationSignalsTakeTheQuitPath_data();
    void terminationSignalsTakeTheQuitPath();

private:
    std::unique_ptr<QProcess> startApp(const QStringList& arguments);
    // The bus name of the app's process, once it shows up.
    QString waitForInstance(const QProcess& app);

    TestKeyring m_keyring;
    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_app;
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
    QVERIFY(DBusRunningInstances(identifier).others().isEmpty());
}

void TestSingleInstance::cleanup()
{
    if (m_app && m_app->state() != QProcess::NotRunning) {
        m_app->kill();
        m_app->waitForFinished();
    }
    m_app.reset();
}

std::unique_ptr<QProcess> TestSingleInstance::startApp(const QStringList& arguments)
{
    auto app = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
    environment.insert(u"XDG_DATA_HOME"_s, m_home.filePath(u"data"_s));
    environment.insert(u"XDG_STATE_HOME"_s, m_home.filePath(u"state"_s));
    app->setProcessEnvironment(environment);
    app->setProcessChannelMode(QProcess::ForwardedChannels);
    app->start(QStringLiteral(TAMSO_APP_EXECUTABLE), arguments);
    return app;
}

QString TestSingleInstance::waitForInstance(const QProcess& app)
{
    const QString name = identifier + u".pid"_s + QString::number(app.processId());
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    QDeadlineTimer deadline(10000);
    while (!bus->isServiceRegistered(name).value() && !deadline.hasExpired())
        QTest::qWait(20);
    return bus->isServiceRegistered(name).value() ? name : QString();
}

void TestSingleInstance::secondLaunchReopensTheRunningInstance()
{
    DBusRunningInstances running(identifier);
    QSignalSpy activations(&running, &RunningInstances::activateRequested);
    QSignalSpy reopens(&running, &RunningInstances::reopenRequested);
    QSignalSpy terminations(&running, &RunningInstances::terminateRequested);

    m_app = startApp({});
    QVERIFY(finishes(*m_app));
    QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app->exitCode(), 0);
    QTRY_COMPARE(activations.count(), 1);
    QTRY_COMPARE(reopens.count(), 1);
    QCOMPARE(terminations.count(), 0);
    // It left nothing behind on the bus.
    QVERIFY(running.others().isEmpty());
}

void TestSingleInstance::signInCallbackIsForwarded()
{
    DBusRunningInstances running(identifier);
    QSignalSpy urls(&running, &RunningInstances::openUrlRequested);
    QSignalSpy reopens(&running, &RunningInstances::reopenRequested);

    const QUrl callback(u"dedezuvezi://connect?token=vdk_abc&email=ana%40example.com"_s);
    m_app = startApp({callback.toString(QUrl::FullyEncoded)});
    QVERIFY(finishes(*m_app));
    QCOMPARE(m_app->exitCode(), 0);
    QTRY_COMPARE(urls.count(), 1);
    QCOMPARE(urls.first().first().toUrl(), callback);
    QCOMPARE(reopens.count(), 0);
}

void TestSingleInstance::relaunchAsksTheRunningInstanceToQuit()
{
    auto running = std::make_unique<DBusRunningInstances>(identifier);
    QSignalSpy terminations(running.get(), &RunningInstances::terminateRequested);

    m_app = startApp({u"--relaunch"_s});
    QTRY_COMPARE_WITH_TIMEOUT(terminations.count(), 1, 10000);
    // The old instance goes; the new one stays and takes over.
    running.reset();
    QVERIFY(!waitForInstance(*m_app).isEmpty());
    QCOMPARE(m_app->state(), QProcess::Running);
}

void TestSingleInstance::terminateRequestEndsTheApp()
{
    m_app = startApp({});
    const QString name = waitForInstance(*m_app);
    QVERIFY(!name.isEmpty());

    DBusRunningInstances observer(identifier);
    QCOMPARE(observer.others(), QStringList {name});
    QSignalSpy ended(&observer, &RunningInstances::instanceEnded);
    observer.terminate(name);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
    QCOMPARE(ended.first().first().toString(), name);
    QVERIFY(finishes(*m_app));
    QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app->exitCode(), 0);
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

    m_app = startApp({});
    const QString name = waitForInstance(*m_app);
    QVERIFY(!name.isEmpty());
    ::kill(static_cast<pid_t>(m_app->processId()), signalNumber);
    QVERIFY(finishes(*m_app));
    // Ended by its own quit, not by the signal.
    QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app->exitCode(), 0);
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value());
}

QTEST_MAIN(TestSingleInstance)
#include "TestSingleInstance.moc"
