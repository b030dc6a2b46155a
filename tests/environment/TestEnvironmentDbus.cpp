// Checks that scripts/test-env gives the D-Bus tests a private session bus that works end to end.
#include "TestMain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The interface name has to equal the one in Q_CLASSINFO below, which must be a literal and cannot
// use the constant.
const QString kServiceName = u"com.tamso.rorev.EnvironmentCheck"_s;
const QString kObjectPath = u"/com/tamso/rorev/EnvironmentCheck"_s;
const QString kInterfaceName = u"com.tamso.rorev.EnvironmentCheck"_s;

} // namespace

// The object offered on the bus. Its class info sets the interface under which the slots are
// exported; without it Qt would make up a name from the class and the call would not match.
class EnvironmentCheckObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.tamso.rorev.EnvironmentCheck")

public slots:
    // The prefix makes the reply differ from the request, so the test can tell that the slot
    // really ran.
    QString echo(const QString& text) { return u"echo:"_s + text; }
};

class TestEnvironmentDbus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void owningANameRegistersIt();
    void anotherConnectionCallsTheOwner();
};

void TestEnvironmentDbus::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QFAIL("DBUS_SESSION_BUS_ADDRESS is not set: run this test inside scripts/test-env");
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        QFAIL(qPrintable(u"cannot connect to the session bus: "_s + bus.lastError().message()));
}

// Runs after failed tests too, where an early return may have left the name or the object
// registered and would upset the next test. With nothing registered both calls do no harm.
void TestEnvironmentDbus::cleanup()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(kObjectPath);
    bus.unregisterService(kServiceName);
}

void TestEnvironmentDbus::owningANameRegistersIt()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* daemon = bus.interface();
    QVERIFY(daemon);
    // The name has to be free at first, or the check after registering would prove nothing.
    QVERIFY(!daemon->isServiceRegistered(kServiceName).value());

    QVERIFY2(bus.registerService(kServiceName), qPrintable(bus.lastError().message()));
    QVERIFY(daemon->isServiceRegistered(kServiceName).value());
    // The daemon reports the owner by its unique connection name, which is what baseService()
    // returns.
    QCOMPARE(daemon->serviceOwner(kServiceName).value(), bus.baseService());

    QVERIFY(bus.unregisterService(kServiceName));
    QVERIFY(!daemon->isServiceRegistered(kServiceName).value());
}

void TestEnvironmentDbus::anotherConnectionCallsTheOwner()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    EnvironmentCheckObject object;
    // Slots are only reachable from the bus when exported, and echo is not marked scriptable, so
    // all slots are asked for.
    QVERIFY(bus.registerObject(kObjectPath, &object, QDBusConnection::ExportAllSlots));
    QVERIFY2(bus.registerService(kServiceName), qPrintable(bus.lastError().message()));

    // A second, separate client of the daemon: the call travels through the bus, not within
    // one connection.
    const QString otherName = u"environment-check-caller"_s;
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, otherName);
    QVERIFY2(other.isConnected(), qPrintable(other.lastError().message()));
    QVERIFY(other.baseService() != bus.baseService());

    // Asynchronous and without introspection: the callee lives on this thread, so any blocking
    // call would wait on itself.
    QDBusMessage call = QDBusMessage::createMethodCall(kServiceName, kObjectPath, kInterfaceName, u"echo"_s);
    call << u"ping"_s;
    // The request leaves at once, while the QTRY wait below runs the event loop in which echo is
    // called and the reply comes in.
    QDBusPendingReply<QString> reply = other.asyncCall(call, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(reply.isFinished(), 5000);
    QVERIFY2(reply.isValid(), qPrintable(reply.error().message()));
    QCOMPARE(reply.value(), u"echo:ping"_s);

    // Drops the name from Qt's list; the connection closes once "other" goes out of scope as well.
    QDBusConnection::disconnectFromBus(otherName);
}

TAMSO_TEST_GUILESS_MAIN(TestEnvironmentDbus)

#include "TestEnvironmentDbus.moc"
