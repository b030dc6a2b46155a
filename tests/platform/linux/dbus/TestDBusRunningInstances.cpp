/*
 * Settles which of several bus connections owns one service name, and checks what the others can
 * ask of the owner. start() gives each player a connection of its own, so a single test process
 * can stand for several. A test first has its players claim the name, then sends requests from a
 * player that was refused and watches for the matching signals on the owner. Spies are attached
 * before the requests go out, and their counts are polled, since the signals travel through the
 * event loop. The connection names recorded by start() are what cleanup() needs to close them
 * again.
 */
#include "TestMain.h"
#include "platform/linux/dbus/DBusRunningInstances.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A name of this test's own, so the app's tests on the same bus never meet it.
const QString serviceName = u"com.tamso.rorev.test.Instances"_s;

using Claim = RunningInstances::Claim;

} // namespace

// Processes on the session bus, each played by a connection of its own.
class TestDBusRunningInstances : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void oneClaimAmongMany();
    void requestsReachTheInstance();
    void onlyActionNamesPassOn_data();
    void onlyActionNamesPassOn();
    void terminateThenRelease();
    void releasedWhenAlreadyGone();
    void requestsToNobodyFail();
    void withoutBusRunsAlone();

private:
    std::unique_ptr<DBusRunningInstances> start();

    // Not reset between tests, so names stay unique for the whole run. connectToBus() hands back
    // the existing connection when a name is already in use, which would turn two players into
    // one.
    int m_connections = 0;
    QStringList m_connectionNames;
};

void TestDBusRunningInstances::initTestCase()
{
    // Without a bus an instance counts itself as owner, as withoutBusRunsAlone() shows, so the
    // other tests would prove nothing. A failure here keeps Qt Test from running them.
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no session bus: run inside scripts/test-env");
}

void TestDBusRunningInstances::cleanup()
{
    // Qt keeps a named connection open until it is disconnected by that name. The instances were
    // locals of the test function, so they are already destroyed at this point.
    for (const QString& name : std::as_const(m_connectionNames))
        QDBusConnection::disconnectFromBus(name);
    m_connectionNames.clear();
}

std::unique_ptr<DBusRunningInstances> TestDBusRunningInstances::start()
{
    const QString name = u"process-%1"_s.arg(++m_connections);
    m_connectionNames << name;
    return std::make_unique<DBusRunningInstances>(serviceName,
                                                  QDBusConnection::connectToBus(QDBusConnection::SessionBus, name));
}

void TestDBusRunningInstances::oneClaimAmongMany()
{
    std::vector<std::unique_ptr<DBusRunningInstances>> starts;
    for (int i = 0; i < 5; ++i)
        starts.push_back(start());
    int owners = 0;
    // Claims are made in list order, so the first start wins and the sum is 1 + 0 + 0 + 0 + 0.
    for (const auto& instances : starts)
        owners += instances->claim() == Claim::Owned ? 1 : 0;
    QCOMPARE(owners, 1);
    QVERIFY(starts.front()->isOwner());
    // Asking again changes nothing.
    QCOMPARE(starts.front()->claim(), Claim::Owned);
    QCOMPARE(starts.back()->claim(), Claim::Taken);

    // Once it gives the claim up, the next one to ask gets it.
    starts.front()->withdraw();
    QVERIFY(!starts.front()->isOwner());
    // The order of asking counts, not the order of starting: the last start asks first and gets
    // the name. Had the refused claims been queued, starts[1] would have inherited it at the
    // withdrawal.
    QCOMPARE(starts.back()->claim(), Claim::Owned);
    QCOMPARE(starts[1]->claim(), Claim::Taken);
}

void TestDBusRunningInstances::requestsReachTheInstance()
{
    auto instance = start();
    auto other = start();
    QCOMPARE(instance->claim(), Claim::Owned);
    QCOMPARE(other->claim(), Claim::Taken);
    QSignalSpy activations(instance.get(), &RunningInstances::activateRequested);
    QSignalSpy reopens(instance.get(), &RunningInstances::reopenRequested);
    QSignalSpy urls(instance.get(), &RunningInstances::openUrlRequested);
    QSignalSpy actions(instance.get(), &RunningInstances::actionRequested);

    QVERIFY(QCoro::waitFor(other->activate()));
    QVERIFY(QCoro::waitFor(other->reopen()));
    // A query with two parameters and an encoded character, so the comparison below also covers
    // the URL's way across the bus.
    const QUrl callback(u"dedezuvezi://connect?code=vdk_1&email=ana%40example.com"_s);
    QVERIFY(QCoro::waitFor(other->openUrl(callback)));
    QTRY_COMPARE(activations.count(), 1);
    QTRY_COMPARE(reopens.count(), 1);
    QTRY_COMPARE(urls.count(), 1);
    QCOMPARE(urls.first().first().toUrl(), callback);
    QVERIFY(QCoro::waitFor(other->performAction(u"toggle-dictation"_s)));
    QTRY_COMPARE(actions.count(), 1);
    QCOMPARE(actions.first().first().toString(), u"toggle-dictation"_s);
}

void TestDBusRunningInstances::onlyActionNamesPassOn_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("capitals") << u"History"_s;
    QTest::newRow("control character") << u"quit\n"_s;
    QTest::newRow("path") << u"../quit"_s;
    QTest::newRow("space") << u"quit now"_s;
    // One character over the limit; the test itself sends a name of exactly the limit, so both
    // sides of the boundary are covered.
    QTest::newRow("too long") << QString(DBusRunningInstances::actionNameLimit + 1, u'a');
}

void TestDBusRunningInstances::onlyActionNamesPassOn()
{
    QFETCH(QString, name);
    auto instance = start();
    auto other = start();
    QCOMPARE(instance->claim(), Claim::Owned);
    QSignalSpy actions(instance.get(), &RunningInstances::actionRequested);

    // The call is answered; the name is dropped. A good name after it still arrives, alone.
    QVERIFY(QCoro::waitFor(other->performAction(name)));
    // Marks the end of the wait: had the bad name been passed on, it would be the first entry in
    // the spy and the last comparison would fail.
    QVERIFY(QCoro::waitFor(other->performAction(QString(DBusRunningInstances::actionNameLimit, u'a'))));
    QTRY_COMPARE(actions.count(), 1);
    QCOMPARE(actions.first().first().toString(), QString(DBusRunningInstances::actionNameLimit, u'a'));
}

void TestDBusRunningInstances::terminateThenRelease()
{
    auto instance = start();
    auto relaunch = start();
    QCOMPARE(instance->claim(), Claim::Owned);
    QCOMPARE(relaunch->claim(), Claim::Taken);
    QSignalSpy terminations(instance.get(), &RunningInstances::terminateRequested);
    QSignalSpy released(relaunch.get(), &RunningInstances::released);

    relaunch->terminate();
    QTRY_COMPARE(terminations.count(), 1);
    // Its quit may be held back: nothing is released until it gives the claim up.
    QTest::qWait(100);
    QCOMPARE(released.count(), 0);
    instance->withdraw();
    QTRY_COMPARE(released.count(), 1);
    // The release leaves the name free but does not hand it over; the relaunched process still has
    // to claim it.
    QCOMPARE(relaunch->claim(), Claim::Owned);
    QTest::qWait(100);
    QCOMPARE(released.count(), 1);
}

void TestDBusRunningInstances::releasedWhenAlreadyGone()
{
    auto relaunch = start();
    QSignalSpy released(relaunch.get(), &RunningInstances::released);
    // Nobody holds the name, so there is no owner to ask and no withdrawal to wait for. The signal
    // must come all the same, or a relaunch waiting for it would never go on.
    relaunch->terminate();
    QTRY_COMPARE(released.count(), 1);
    QTest::qWait(100);
    QCOMPARE(released.count(), 1);
}

void TestDBusRunningInstances::requestsToNobodyFail()
{
    // The name is left unclaimed, even by this instance, so the requests have no receiver and must
    // resolve to false instead of waiting.
    auto lone = start();
    QVERIFY(!QCoro::waitFor(lone->activate()));
    QVERIFY(!QCoro::waitFor(lone->openUrl(QUrl(u"dedezuvezi://connect"_s))));
}

void TestDBusRunningInstances::withoutBusRunsAlone()
{
    // Constructing a QDBusConnection from a name that was never connected gives an unconnected
    // object. The claim still succeeds, so an app without a bus can start, while requests fail and
    // no release is ever reported.
    DBusRunningInstances alone(serviceName, QDBusConnection(u"never connected"_s));
    QCOMPARE(alone.claim(), Claim::Owned);
    QVERIFY(!QCoro::waitFor(alone.reopen()));
    QSignalSpy released(&alone, &RunningInstances::released);
    alone.terminate();
    alone.withdraw();
    QTest::qWait(50);
    QCOMPARE(released.count(), 0);
}

TAMSO_TEST_GUILESS_MAIN(TestDBusRunningInstances)
#include "TestDBusRunningInstances.moc"
