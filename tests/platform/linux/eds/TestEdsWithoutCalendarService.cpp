#include "PrivateSessionBus.h"
#include "TestMain.h"
#include "platform/linux/eds/EdsCalendarEvents.h"

#include <QTest>

#include <gio/gio.h>

// A desktop whose session bus has no calendar service.
class TestEdsWithoutCalendarService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void restrictedAndEmpty();
};

void TestEdsWithoutCalendarService::restrictedAndEmpty()
{
    // Settings would go to dconf over this bus, whose client also ends the process with it.
    qputenv("GSETTINGS_BACKEND", "memory");
    PrivateSessionBus bus(PrivateSessionBus::Services::none);
    QVERIFY(bus.start());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    // GLib ends a process whose session bus goes away; this one outlives the test's bus.
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    QVERIFY(connection);
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    g_object_unref(connection);

    EdsCalendarEvents events;
    QCOMPARE(events.authorizationStatus(), CalendarAuthorization::NotDetermined);
    QTRY_COMPARE_WITH_TIMEOUT(events.authorizationStatus(), CalendarAuthorization::Restricted, 30000);
    const QDateTime now = QDateTime::currentDateTime();
    // Answered at once: there is nothing to ask.
    const QFuture<std::optional<QList<CalendarEvent>>> answer = events.events(now.addSecs(-900), now.addSecs(900));
    QVERIFY(answer.isFinished());
    QCOMPARE(answer.result(), QList<CalendarEvent>());

    QVERIFY(!QCoro::waitFor(events.requestAccess()));
    QCOMPARE(events.authorizationStatus(), CalendarAuthorization::Restricted);
}

TAMSO_TEST_GUILESS_MAIN(TestEdsWithoutCalendarService)
#include "TestEdsWithoutCalendarService.moc"
