/*
 * Sends notices over a private bus and compares what a recording service received with what was
 * passed in. init() starts a fresh bus for every test and cleanup() drops it, so a service
 * registered by one test cannot be met by the next. The sender uses the bus's main connection and
 * the service a second one, as two processes would.
 */
#include "PrivateSessionBus.h"
#include "RecordingNotificationService.h"
#include "TestMain.h"
#include "platform/linux/dbus/FreedesktopNotifications.h"

#include <QTest>
#include <qcoro/qcorotask.h>

#include <memory>

using namespace Qt::StringLiterals;

// Notices to a notification daemon this test plays, on a bus of its own.
class TestFreedesktopNotifications : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noticeCarriesTheApp_data();
    void noticeCarriesTheApp();
    void withoutServiceNothingIsShown();

private:
    std::unique_ptr<PrivateSessionBus> m_bus;
};

void TestFreedesktopNotifications::init()
{
    // No services are started with the bus, so notices have a receiver only where a test registers
    // one.
    m_bus = std::make_unique<PrivateSessionBus>(PrivateSessionBus::Services::none);
    QVERIFY(m_bus->start());
}

void TestFreedesktopNotifications::cleanup()
{
    m_bus.reset();
}

void TestFreedesktopNotifications::noticeCarriesTheApp_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("received");

    // Holds an ampersand and both angle brackets: a&b must become a&amp;b and <x> become
    // &lt;x&gt;, each escaped once, and only when the service lists body-markup.
    const QString path = u"The settings file /home/a&b/<x>/defaults.json could not be read."_s;
    QTest::newRow("plain text service") << QStringList {u"body"_s} << path << path;
    // A service that reads markup gets the text escaped, so it shows as written.
    QTest::newRow("markup service") << QStringList {u"body"_s, u"body-markup"_s} << path
                                    << u"The settings file /home/a&amp;b/&lt;x&gt;/defaults.json could not be read."_s;
}

void TestFreedesktopNotifications::noticeCarriesTheApp()
{
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    QFETCH(QString, received);

    // Registered before the first notice, with the capabilities of the current row, since they
    // decide the form of the body.
    RecordingNotificationService service(m_bus->connectAnother(u"daemon"_s), capabilities);
    QVERIFY(service.isRegistered());
    FreedesktopNotifications notifications(u"Tamso Rorev"_s, u"com.tamso.rorev"_s, m_bus->connection());

    QVERIFY(QCoro::waitFor(notifications.notify(u"Tamso Rorev"_s, body)));
    // A second notice must arrive as an entry of its own, after the first and not in its place.
    QVERIFY(QCoro::waitFor(notifications.notify(u"Tamso Rorev"_s, u"second"_s)));
    QCOMPARE(service.notices().size(), 2);
    const RecordingNotificationService::Notice& notice = service.notices().first();
    QCOMPARE(notice.appName, u"Tamso Rorev"_s);
    QCOMPARE(notice.icon, u"com.tamso.rorev"_s);
    QCOMPARE(notice.desktopEntry, u"com.tamso.rorev"_s);
    QCOMPARE(notice.summary, u"Tamso Rorev"_s);
    QCOMPARE(notice.body, received);
    QCOMPARE(service.notices().last().body, u"second"_s);
}

void TestFreedesktopNotifications::withoutServiceNothingIsShown()
{
    // The bus works, but nobody on it takes notifications, so the caller must learn that nothing
    // was shown.
    FreedesktopNotifications notifications(u"Tamso Rorev"_s, u"com.tamso.rorev"_s, m_bus->connection());
    QVERIFY(!QCoro::waitFor(notifications.notify(u"Tamso Rorev"_s, u"text"_s)));
    // Nor without any bus.
    FreedesktopNotifications withoutBus(u"Tamso Rorev"_s, u"com.tamso.rorev"_s, QDBusConnection(u"not connected"_s));
    QVERIFY(!QCoro::waitFor(withoutBus.notify(u"Tamso Rorev"_s, u"text"_s)));
}

TAMSO_TEST_GUILESS_MAIN(TestFreedesktopNotifications)
#include "TestFreedesktopNotifications.moc"
