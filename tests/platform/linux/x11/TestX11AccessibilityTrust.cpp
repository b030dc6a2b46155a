// Trust on the test display with the desktop's real assistive-technology bus
// launcher, each case on a session bus of its own: off as a desktop starts, turned
// on when the user allows it, on for a screen reader, and off when the launcher is
// missing or does not answer.
#include "PrivateSessionBus.h"
#include "TestMain.h"
#include "platform/linux/x11/X11AccessibilityTrust.h"
#include "platform/linux/x11/X11Display.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// How long the test's own marker question waits for its answer.
constexpr int markerTimeoutMs = 5000;

// The launcher's own answer for one of its switches, waiting for it to start;
// nothing when it does not answer.
std::optional<bool> launcherSwitch(const QDBusConnection& bus, const QString& name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s,
                                                      u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << u"org.a11y.Status"_s << name;
    const QDBusMessage reply = bus.call(get, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return qdbus_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

void setLauncherSwitch(const QDBusConnection& bus, const QString& name, bool on)
{
    QDBusMessage set = QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s,
                                                      u"org.freedesktop.DBus.Properties"_s, u"Set"_s);
    set << u"org.a11y.Status"_s << name << QVariant::fromValue(QDBusVariant(on));
    bus.call(set, QDBus::Block, 10000);
}

// Takes every call to its path and never answers, as a hung launcher.
class SilentLauncher final : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

// The answer to a question asked without waiting, once it came; none when it
// never did. The event loop runs meanwhile, as the app's does.
std::optional<bool> answerOf(QFuture<bool> answer)
{
    if (!QTest::qWaitFor([&] { return answer.isFinished(); }, 10000)) {
        return std::nullopt;
    }
    return answer.result();
}

} // namespace

class TestX11AccessibilityTrust : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void launcherStates_data();
    void launcherStates();
    void missingLauncherReadsOff();
    void silentLauncherReadsOffInTime();

private:
    std::unique_ptr<X11Display> m_display;
};

void TestX11AccessibilityTrust::initTestCase()
{
    m_display = X11Display::open();
    QVERIFY2(m_display, "no X display: run inside scripts/test-env");
}

void TestX11AccessibilityTrust::launcherStates_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("trusted");

    QTest::newRow("as a desktop starts: off") << QString() << false;
    QTest::newRow("the user allows it") << u"requestAccess"_s << true;
    QTest::newRow("a screen reader runs") << u"ScreenReaderEnabled"_s << true;
}

void TestX11AccessibilityTrust::launcherStates()
{
    QFETCH(QString, change);
    QFETCH(bool, trusted);
    PrivateSessionBus bus(PrivateSessionBus::Services::desktop);
    QVERIFY(bus.start());
    QCOMPARE(launcherSwitch(bus.connection(), u"IsEnabled"_s), std::optional(false));
    X11AccessibilityTrust trust(m_display.get(), bus.connection());
    QVERIFY(!trust.isProcessTrusted());

    if (change == u"requestAccess"_s)
        trust.requestAccess();
    else if (!change.isEmpty())
        setLauncherSwitch(bus.connection(), change, true);

    QTRY_COMPARE(trust.isProcessTrusted(), trusted);
    QCOMPARE(answerOf(trust.askIsProcessTrusted()), std::optional(trusted));
    if (change == u"requestAccess"_s)
        QCOMPARE(launcherSwitch(bus.connection(), u"IsEnabled"_s), std::optional(true));
    // Without a display nothing can be typed, whatever the bus says.
    QVERIFY(!X11AccessibilityTrust(nullptr, bus.connection()).isProcessTrusted());
    QCOMPARE(answerOf(X11AccessibilityTrust(nullptr, bus.connection()).askIsProcessTrusted()), std::optional(false));
}

void TestX11AccessibilityTrust::missingLauncherReadsOff()
{
    PrivateSessionBus bus(PrivateSessionBus::Services::none);
    QVERIFY(bus.start());
    X11AccessibilityTrust trust(m_display.get(), bus.connection());
    QVERIFY(!trust.isProcessTrusted());
    trust.requestAccess();
    QTest::qWait(200);
    QVERIFY(!trust.isProcessTrusted());
    QCOMPARE(answerOf(trust.askIsProcessTrusted()), std::optional(false));
}

void TestX11AccessibilityTrust::silentLauncherReadsOffInTime()
{
    PrivateSessionBus bus(PrivateSessionBus::Services::none);
    QVERIFY(bus.start());
    SilentLauncher launcher;
    QDBusConnection launcherConnection = bus.connectAnother(u"launcher"_s);
    QVERIFY(launcherConnection.registerService(u"org.a11y.Bus"_s));
    QVERIFY(launcherConnection.registerVirtualObject(u"/org/a11y/bus"_s, &launcher));
    X11AccessibilityTrust trust(m_display.get(), bus.connection());

    // A question of the test's own, just before, that runs out of time after
    // 5 s: the app is asked before every insertion, so its answer comes while
    // that question is still unanswered.
    const QDBusPendingCall unanswered =
        bus.connection().asyncCall(QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s,
                                                                  u"org.freedesktop.DBus.Properties"_s, u"GetAll"_s),
                                   markerTimeoutMs);
    QVERIFY(!trust.isProcessTrusted());
    QVERIFY(!unanswered.isFinished());

    // Asked without waiting: the question returns before any answer, and
    // the launcher's silence settles it as off.
    const QFuture<bool> answer = trust.askIsProcessTrusted();
    QVERIFY(!answer.isFinished());
    QCOMPARE(answerOf(answer), std::optional(false));
}

TAMSO_TEST_GUILESS_MAIN(TestX11AccessibilityTrust)
#include "TestX11AccessibilityTrust.moc"
