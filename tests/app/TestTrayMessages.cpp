// Tray messages on a desktop of the test's own: with a real tray host (trayer) they
// appear as the tray's balloons, one at a time; without a tray they go to the
// desktop's notification service, and without that either to standard error.
#include "PrivateDesktopTest.h"
#include "PrivateSessionBus.h"
#include "RecordingNotificationService.h"
#include "TestTrayHost.h"
#include "app/SetupFinishedNotice.h"
#include "app/TrayMessages.h"
#include "app/TrayPresence.h"
#include "app/TrayTexts.h"
#include "design/TamsoMenuBarIcon.h"
#include "platform/fake/VirtualClock.h"
#include "platform/linux/dbus/FreedesktopNotifications.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What a file written through a FILE* holds so far.
QString written(std::FILE* file)
{
    std::fflush(file);
    const long end = std::ftell(file);
    QByteArray contents(end, '\0');
    std::rewind(file);
    contents.resize(qsizetype(std::fread(contents.data(), 1, std::size_t(end), file)));
    std::fseek(file, 0, SEEK_END);
    return QString::fromLocal8Bit(contents);
}

// The texts of the tray's balloons on screen now.
QStringList balloons()
{
    QStringList shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->inherits("QBalloonTip") || !window->isVisible())
            continue;
        QStringList texts;
        // The title and the message; the icon's label has no text.
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                texts << label->text();
        }
        shown << texts.join(u'|');
    }
    return shown;
}

// A session bus of the test's own whose notification service records every
// notice, and the app's tray messages, whose notifications go there.
struct NotifyingDesk
{
    explicit NotifyingDesk(std::FILE* standardError)
        : messages(clock, tray, &notifications, standardError)
    {
    }

    PrivateSessionBus bus {PrivateSessionBus::Services::none};
    bool started = bus.start();
    RecordingNotificationService service {bus.connectAnother(u"daemon"_s)};
    FreedesktopNotifications notifications {TrayTexts::title.toString(), u"com.tamso.rorev"_s, bus.connection()};
    VirtualClock clock;
    TrayPresence tray {QDBusConnection::sessionBus()};
    TrayMessages messages;
};

} // namespace

class TestTrayMessages : public QObject
{
    Q_OBJECT

public:
    explicit TestTrayMessages(PrivateDesktop& desktop)
        : m_desktop(desktop)
    {
    }

private slots:
    void init();
    void cleanup();

    void withoutATrayTheTextGoesToStandardError();
    void withoutATrayTheDesktopNotifies();
    void trayHostShowsOneMessageAtATime();
    void finishingSetupWithoutATrayNotifiesOnce_data();
    void finishingSetupWithoutATrayNotifiesOnce();
    void finishingSetupWithATrayNotifiesNothing();

private:
    PrivateDesktop& m_desktop;
    std::FILE* m_standardError = nullptr;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

void TestTrayMessages::init()
{
    m_standardError = std::tmpfile();
    QVERIFY(m_standardError);
    m_icon = std::make_unique<QSystemTrayIcon>(TamsoMenuBarIcon::icon(false));
}

void TestTrayMessages::cleanup()
{
    m_icon.reset();
    m_desktop.stopTrayHost();
    std::fclose(m_standardError);
}

void TestTrayMessages::withoutATrayTheTextGoesToStandardError()
{
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    // A bus where nothing shows notices.
    PrivateSessionBus bus(PrivateSessionBus::Services::none);
    QVERIFY(bus.start());
    FreedesktopNotifications notifications(TrayTexts::title.toString(), u"com.tamso.rorev"_s, bus.connection());
    VirtualClock clock;
    TrayPresence tray(QDBusConnection::sessionBus());
    TrayMessages messages(clock, tray, &notifications, m_standardError);

    // Posted during start-up, before the tray is set up: they wait for it.
    messages.post(u"first"_s);
    messages.post(QString());
    messages.post(u"second"_s);
    QCOMPARE(written(m_standardError), QString());

    m_icon->show();
    messages.setTrayIcon(m_icon.get());
    QTRY_COMPARE(written(m_standardError), u"first\nsecond\n"_s);
    messages.post(u"third"_s);
    QTRY_COMPARE(written(m_standardError), u"first\nsecond\nthird\n"_s);
    QVERIFY(balloons().isEmpty());
}

void TestTrayMessages::withoutATrayTheDesktopNotifies()
{
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    NotifyingDesk desk(m_standardError);
    QVERIFY(desk.started && desk.service.isRegistered());

    const QString shortcut = TrayTexts::shortcutFallback.toString();
    desk.messages.post(shortcut);
    m_icon->show();
    desk.messages.setTrayIcon(m_icon.get());
    desk.messages.post(u"second"_s);
    QTRY_COMPARE(desk.service.notices().size(), 2);
    QCOMPARE(desk.service.notices().first().summary, TrayTexts::title.toString());
    QCOMPARE(desk.service.notices().first().body, shortcut);
    QCOMPARE(desk.service.notices().last().body, u"second"_s);
    QCOMPARE(written(m_standardError), QString());
    QVERIFY(balloons().isEmpty());
}

void TestTrayMessages::trayHostShowsOneMessageAtATime()
{
    // A tray that starts announces itself to every client of the display, and
    // Qt's icon in an XEmbed tray docks again on hearing it, dropping the
    // balloon it shows then. The tray here is new: its announcement is heard
    // before any message, as on a desktop whose tray was there before the app.
    // (Asking for the tray first makes Qt listen for announcements.)
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    // The native interface is a QObject whose class is no public API.
    QSignalSpy announced(reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface()),
                         SIGNAL(systemTrayWindowChanged(QScreen*)));
    QVERIFY(m_desktop.startTrayHost());
    QTRY_VERIFY(!announced.isEmpty());
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    VirtualClock clock;
    TrayPresence tray(QDBusConnection::sessionBus());
    TrayMessages messages(clock, tray, nullptr, m_standardError);
    m_icon->show();
    messages.setTrayIcon(m_icon.get());

    messages.post(u"first"_s);
    messages.post(u"second"_s);
    const QString title = TrayTexts::title.toString();
    QTRY_COMPARE(balloons(), QStringList {title + u"|first"_s});
    // The tray shows only its latest balloon: the second waits for the first's time.
    clock.advance(TrayMessages::displayTime - std::chrono::milliseconds(1));
    QCOMPARE(balloons(), QStringList {title + u"|first"_s});
    clock.advance(std::chrono::milliseconds(1));
    QTRY_COMPARE(balloons(), QStringList {title + u"|second"_s});
    QCOMPARE(written(m_standardError), QString());
}

void TestTrayMessages::finishingSetupWithoutATrayNotifiesOnce_data()
{
    QTest::addColumn<QStringList>("shortcut");
    QTest::addColumn<QString>("says");
    QTest::newRow("the default") << QStringList {u"Alt"_s, u"Space"_s} << u"Press Alt+Space to start"_s;
    QTest::newRow("taken instead") << QStringList {u"Ctrl"_s, u"Alt"_s, u"Space"_s}
                                   << u"Press Ctrl+Alt+Space to start"_s;
    QTest::newRow("none registered") << QStringList() << u"No shortcut starts dictation yet"_s;
}

// Without a tray nothing shows that the app runs once onboarding's window
// closes: finishing setup sends one desktop notification with the shortcut
// in use and where the menu's actions are.
void TestTrayMessages::finishingSetupWithoutATrayNotifiesOnce()
{
    QFETCH(QStringList, shortcut);
    QFETCH(QString, says);
    NotifyingDesk desk(m_standardError);
    QVERIFY(desk.started && desk.service.isRegistered());
    m_icon->show();
    desk.messages.setTrayIcon(m_icon.get());
    SetupFinishedNotice notice(desk.tray, desk.messages, [&] { return shortcut; });
    QTRY_VERIFY(desk.tray.isKnown());

    notice.setupFinished();
    // A notice posted after it comes after it: there was one only.
    desk.messages.post(u"later"_s);
    QTRY_COMPARE(desk.service.notices().size(), 2);
    const QString body = desk.service.notices().first().body;
    QCOMPARE(desk.service.notices().first().summary, TrayTexts::title.toString());
    QVERIFY2(body.contains(says), qPrintable(body));
    QVERIFY2(body.contains(TrayTexts::menuInTheLauncher), qPrintable(body));
    QCOMPARE(desk.service.notices().last().body, u"later"_s);
    QCOMPARE(written(m_standardError), QString());
}

// Where a tray shows the icon and its menu, finishing setup adds nothing.
void TestTrayMessages::finishingSetupWithATrayNotifiesNothing()
{
    TestTrayHost host;
    QVERIFY(host.isRegistered());
    NotifyingDesk desk(m_standardError);
    QVERIFY(desk.started && desk.service.isRegistered());
    m_icon->show();
    desk.messages.setTrayIcon(m_icon.get());
    SetupFinishedNotice notice(desk.tray, desk.messages, [] { return QStringList {u"Alt"_s, u"Space"_s}; });
    QTRY_VERIFY(desk.tray.isAvailable());

    notice.setupFinished();
    // Told after it on the same connection, this notice is the first to arrive.
    desk.notifications.notify(TrayTexts::title.toString(), u"later"_s);
    QTRY_COMPARE(desk.service.notices().size(), 1);
    QCOMPARE(desk.service.notices().first().body, u"later"_s);
}

int main(int argc, char** argv)
{
    return execOnPrivateDesktop<TestTrayMessages>(argc, argv);
}

#include "TestTrayMessages.moc"
