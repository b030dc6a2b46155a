// The app on a desktop without any tray, as on GNOME without a tray extension:
// started hidden it still opens its settings window, and the desktop entry's
// actions, each Exec line run as the launcher runs it, reach the running app
// while the process the launcher started hands over and ends; with no app
// running, an action starts it.
#include "AppProcess.h"
#include "FileTesting.h"
#include "PrivateDesktop.h"
#include "TestKeyring.h"
#include "TestMain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <map>

using namespace Qt::StringLiterals;

namespace {

constexpr int timeout = 10000;
const QString identifier = u"com.tamso.rorev"_s;

qint64 instanceProcess()
{
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(identifier);
    return pid.isValid() ? qint64(pid.value()) : 0;
}

// The ids of the windows titled `title` of that process that are on the screen.
QStringList visibleWindows(qint64 processId, const QString& title)
{
    QProcess search;
    search.start(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(processId), u"--name"_s,
                                u"^"_s + title + u'$'});
    if (!search.waitForFinished(5000) || search.exitCode() != 0)
        return {};
    return QString::fromLatin1(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The `side`-pixel image among the window's _NET_WM_ICON images; null when it has none.
QImage windowIcon(Display* display, Window window, int side)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QImage found;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data)
            == Success
        && format == 32) {
        // Width, height, then that many ARGB pixels, image after image; Xlib
        // hands 32-bit items over as longs.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long at = 0; at + 2 <= count && found.isNull();) {
            const unsigned long width = values[at], height = values[at + 1];
            if (width == 0 || height == 0 || width * height > count - at - 2)
                break;
            if (width == unsigned(side) && height == unsigned(side)) {
                found = QImage(side, side, QImage::Format_ARGB32);
                for (int i = 0; i < side * side; ++i)
                    found.setPixel(i % side, i / side, QRgb(values[at + 2 + i] & 0xFFFFFFFFu));
            }
            at += 2 + width * height;
        }
    }
    if (data)
        XFree(data);
    return found;
}

// Each "[Desktop Action <name>]" group's Exec line, the program filled in as installing does.
std::map<QString, QStringList> desktopActions()
{
    QFile entry(QStringLiteral(TAMSO_DESKTOP_ENTRY_TEMPLATE));
    if (!entry.open(QIODevice::ReadOnly))
        return {};
    std::map<QString, QStringList> actions;
    QString group;
    const QRegularExpression actionGroup(u"^\\[Desktop Action ([a-z-]+)\\]$"_s);
    for (const QString& line : QString::fromUtf8(entry.readAll()).split(u'\n')) {
        if (line.startsWith(u'['))
            group = actionGroup.match(line).captured(1);
        else if (!group.isEmpty() && line.startsWith(u"Exec="_s))
            actions[group] = line.mid(5)
                                 .replace(u"@TAMSO_EXECUTABLE@"_s, QStringLiteral(TAMSO_APP_EXECUTABLE))
                                 .split(u' ', Qt::SkipEmptyParts);
    }
    return actions;
}

} // namespace

class TestDesktopActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void everyActionReachesTheRunningApp();

private:
    // Runs the action's Exec line: the process must hand over and end by itself.
    void runAction(const QString& name);

    TestKeyring m_keyring;
    QTemporaryDir m_home;
    QTcpServer m_tokenEndpoint;
    std::vector<QTcpSocket*> m_keyRequests;
    std::map<QString, QStringList> m_actions;
    QProcess m_app;
    // With openbox, which minimises and restores windows as a user's desktop does.
    PrivateDesktop m_desktop;
    Display* m_display = nullptr;
};

void TestDesktopActions::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no session bus: run inside scripts/test-env");
    QVERIFY(m_desktop.start());
    QVERIFY(m_desktop.startWindowManager());
    // The app, its launcher and xdotool all meet this desktop.
    qputenv("DISPLAY", m_desktop.displayName());
    m_display = XOpenDisplay(m_desktop.displayName().constData());
    QVERIFY(m_display);
    // No tray of either kind: no XEmbed tray on the screen, no StatusNotifier host on the bus.
    QCOMPARE(XGetSelectionOwner(m_display, XInternAtom(m_display, "_NET_SYSTEM_TRAY_S0", False)), Window(None));
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(u"org.kde.StatusNotifierWatcher"_s));
    QCOMPARE(m_keyring.start(), TestKeyring::Start::Ready);

    m_actions = desktopActions();
    QCOMPARE(m_actions.size(), std::size_t(6));

    // Takes every key request and never answers: a dictation or meeting that
    // asks for one has started.
    QVERIFY(m_tokenEndpoint.listen(QHostAddress::LocalHost));
    connect(&m_tokenEndpoint, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_tokenEndpoint.nextPendingConnection())
            m_keyRequests.push_back(socket);
    });
    // A user who finished onboarding and asked to start hidden; nothing typed
    // into other applications, so a dictation does not wait for Accessibility.
    QVERIFY(writeAppDefaults(
        m_home.filePath(u"config"_s),
        {
            {u"onboarding.completed.v1"_s, true},
            {u"app.startHidden"_s, true},
            {u"dictation.autoInsert"_s, false},
            {u"soniox.tokenEndpoint"_s, u"https://127.0.0.1:%1/dictation-token"_s.arg(m_tokenEndpoint.serverPort())},
        }));
}

void TestDesktopActions::cleanupTestCase()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void TestDesktopActions::cleanup()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished();
    }
}

void TestDesktopActions::runAction(const QString& name)
{
    const QStringList command = m_actions.at(name);
    QProcess launcher;
    startApp(launcher, m_home.path(), command.mid(1));
    QVERIFY2(launcher.waitForFinished(timeout), qPrintable(name));
    QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
    QCOMPARE(launcher.exitCode(), 0);
    QCOMPARE(instanceProcess(), m_app.processId());
}

void TestDesktopActions::everyActionReachesTheRunningApp()
{
    startApp(m_app, m_home.path());
    QTRY_COMPARE_WITH_TIMEOUT(instanceProcess(), m_app.processId(), timeout);
    const qint64 app = m_app.processId();

    // Started hidden with no tray to show it: the settings window says it runs.
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindows(app, u"Tamso Rorev"_s).isEmpty(), timeout);

    // The window carries the app's icon: its 16-pixel image is the icon theme's.
    const QImage themeIcon = QImage(QStringLiteral(TAMSO_ICON_THEME_DIR "/16x16/apps/com.tamso.rorev.png"))
                                 .convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!themeIcon.isNull());
    const QImage shown = windowIcon(m_display, Window(visibleWindows(app, u"Tamso Rorev"_s).first().toULong()), 16);
    QVERIFY2(!shown.isNull(), "the settings window has no 16-pixel icon");
    for (int y = 3; y <= 12; ++y) {
        for (int x = 3; x <= 12; ++x)
            QCOMPARE(shown.pixel(x, y), themeIcon.pixel(x, y));
    }

    // "Settings" brings the window back from the task bar.
    QProcess minimise;
    minimise.start(u"xdotool"_s, {u"windowminimize"_s, u"--sync"_s, visibleWindows(app, u"Tamso Rorev"_s).first()});
    QVERIFY(minimise.waitForFinished(timeout));
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(app, u"Tamso Rorev"_s).isEmpty(), timeout);
    runAction(u"settings"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindows(app, u"Tamso Rorev"_s).isEmpty(), timeout);

    runAction(u"history"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindows(app, u"History"_s).isEmpty(), timeout);

    runAction(u"setup-guide"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindows(app, u"Welcome to Tamso Rorev"_s).isEmpty(), timeout);

    // A dictation starts: it asks the token endpoint for a key. Chosen again,
    // the action stops it.
    QVERIFY(m_keyRequests.empty());
    runAction(u"toggle-dictation"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!m_keyRequests.empty(), timeout);
    runAction(u"toggle-dictation"_s);

    // A meeting starts and stops; the key it asks for is the one already on its way.
    runAction(u"record-meeting"_s);
    runAction(u"record-meeting"_s);

    // "Quit" ends the app by its own way out.
    const QStringList quit = m_actions.at(u"quit"_s);
    QProcess launcher;
    startApp(launcher, m_home.path(), quit.mid(1));
    QVERIFY(launcher.waitForFinished(timeout));
    QCOMPARE(launcher.exitCode(), 0);
    QVERIFY(m_app.waitForFinished(timeout));
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
    QTRY_COMPARE(instanceProcess(), 0);

    // With no app running, "Quit" starts nothing and ends at once.
    QProcess nothingRunning;
    startApp(nothingRunning, m_home.path(), quit.mid(1));
    QVERIFY(nothingRunning.waitForFinished(timeout));
    QCOMPARE(nothingRunning.exitCode(), 0);
    QCOMPARE(instanceProcess(), 0);

    // With no app running, "History" starts the app, which opens its history.
    startApp(m_app, m_home.path(), m_actions.at(u"history"_s).mid(1));
    QTRY_COMPARE_WITH_TIMEOUT(instanceProcess(), m_app.processId(), timeout);
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindows(m_app.processId(), u"History"_s).isEmpty(), timeout);
    QProcess quitAgain;
    startApp(quitAgain, m_home.path(), quit.mid(1));
    QVERIFY(quitAgain.waitForFinished(timeout));
    QCOMPARE(quitAgain.exitCode(), 0);
    QVERIFY(m_app.waitForFinished(timeout));
    QCOMPARE(m_app.exitCode(), 0);
}

TAMSO_TEST_GUILESS_MAIN(TestDesktopActions)
#include "TestDesktopActions.moc"
