// The application started as a new user starts it: on a desktop of the test's own
// with openbox in its stock configuration (which holds Alt+Space for its window
// menu), with or without a tray host, on a session bus of its own and with fresh
// XDG folders.
#include "PrivateDesktop.h"
#include "RecordingNotificationService.h"
#include "TargetApp.h"
#include "TestMain.h"
#include "app/TrayTexts.h"
#include "shortcut/GlobalHotKeyError.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QByteArray storedAltSpace = "{\"trigger\":{\"keyCombo\":{\"keyCode\":49,\"modifiers\":2048}}}";
const QByteArray storedCtrlAltSpace = "{\"trigger\":{\"keyCombo\":{\"keyCode\":49,\"modifiers\":6144}}}";

unsigned char lastXError = 0;

int recordXError(Display*, XErrorEvent* error)
{
    lastXError = error->error_code;
    return 0;
}

// A session bus with no services to activate: the app finds no keyring and no
// other instance on it, whatever the shared test bus holds.
class PrivateBus
{
public:
    ~PrivateBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    bool start(const QString& folder)
    {
        const QString config = folder + u"/bus.conf"_s;
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // Anyone may talk to anyone; no service directories, so nothing is activated.
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n"
                   "  <type>session</type>\n"
                   "  <listen>unix:dir="
                   + QFile::encodeName(folder)
                   + "</listen>\n"
                     "  <auth>EXTERNAL</auth>\n"
                     "  <policy context=\"default\">\n"
                     "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                     "    <allow eavesdrop=\"true\"/>\n"
                     "    <allow own=\"*\"/>\n"
                     "  </policy>\n"
                     "</busconfig>\n");
        file.close();
        m_daemon.start(u"dbus-daemon"_s, {u"--config-file="_s + config, u"--nofork"_s, u"--print-address=1"_s});
        if (!m_daemon.waitForStarted(5000))
            return false;
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(10000))
                return false;
        }
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        return true;
    }

    const QString& address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// A Secret Service that takes every call and answers none until told, as a
// keyring daemon that hangs: each lookup waits for the bus's time-out.
class SilentSecretService final : public QDBusVirtualObject
{
public:
    // On the bus's thread.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.type() == QDBusMessage::MethodCallMessage) {
            const QMutexLocker lock(&m_mutex);
            m_held.append(message);
            ++m_calls;
        }
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    int calls() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_calls;
    }

    // Answers the calls held so far, late: "not supported", which makes
    // libsecret go on to its next call (a session of another kind, or the
    // session after the properties), as long as it still waits for the answer.
    void answerHeld(const QDBusConnection& connection)
    {
        QList<QDBusMessage> held;
        {
            const QMutexLocker lock(&m_mutex);
            held.swap(m_held);
        }
        for (const QDBusMessage& call : std::as_const(held))
            connection.send(call.createErrorReply(QDBusError::NotSupported, u"not supported"_s));
    }

private:
    mutable QMutex m_mutex;
    QList<QDBusMessage> m_held;
    int m_calls = 0;
};

} // namespace

class TestFirstStartOnOpenbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartTakesCtrlAltSpace_data();
    void firstStartTakesCtrlAltSpace();
    void bothChordsHeldByAnotherClient();
    void storedChoiceIsKept();
    void unreadableSettingsFileIsLeftAsItWas();
    void onboardingDoesNotWaitForASilentKeyring();

private:
    void startApp();
    // Until the app shows its first window, which start-up does after the shortcut.
    bool waitUntilStarted();
    // SIGTERM, the way out a session takes; true when the app quit by itself.
    bool quitApp();
    // Lines of the app's standard error equal to `text`.
    int linesOnStandardError(const QString& text) const;
    // The app's tray balloons on screen: override-redirect tooltip windows of its process.
    int balloonsShown() const;
    bool appHasClientWindow() const;
    // Whether this test could take Ctrl+Alt+Space itself; it gives it back at once.
    bool ctrlAltSpaceIsFree();
    // A grab of Ctrl+Alt+Space by this test, as another application would hold it.
    bool holdCtrlAltSpace();
    QString defaultsPath() const { return m_home->filePath(u"config/tamso-rorev/defaults.json"_s); }
    QJsonObject defaultsFile() const;
    void writeDefaultsFile(const QByteArray& contents);
    quint32 windowPid(Window window) const;

    PrivateDesktop m_desktop;
    Display* m_display = nullptr;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<QProcess> m_app;
    QByteArray m_standardError;
};

void TestFirstStartOnOpenbox::initTestCase()
{
    QVERIFY(m_desktop.start());
    QVERIFY(m_desktop.startWindowManager());
    m_display = XOpenDisplay(m_desktop.displayName().constData());
    QVERIFY(m_display);
    XSetErrorHandler(recordXError);
}

void TestFirstStartOnOpenbox::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY(m_bus->start(m_home->path()));
    m_standardError.clear();
}

void TestFirstStartOnOpenbox::cleanup()
{
    if (m_app && m_app->state() != QProcess::NotRunning) {
        m_app->kill();
        m_app->waitForFinished(5000);
    }
    m_app.reset();
    m_bus.reset();
    m_desktop.stopTrayHost();
    XUngrabKey(m_display, AnyKey, AnyModifier, DefaultRootWindow(m_display));
    XSync(m_display, False);
}

void TestFirstStartOnOpenbox::startApp()
{
    m_app = std::make_unique<QProcess>();
    QProcessEnvironment environment = m_desktop.environment();
    environment.insert(u"HOME"_s, m_home->path());
    for (const char* folder : {"CONFIG", "DATA", "STATE", "CACHE"})
        environment.insert(u"XDG_%1_HOME"_s.arg(QLatin1StringView(folder)),
                           m_home->filePath(QString::fromLatin1(folder).toLower()));
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_bus->address());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.remove(u"AT_SPI_BUS_ADDRESS"_s);
    m_app->setProcessEnvironment(environment);
    m_app->setProcessChannelMode(QProcess::SeparateChannels);
    m_app->setStandardOutputFile(QProcess::nullDevice());
    connect(m_app.get(), &QProcess::readyReadStandardError, this,
            [this] { m_standardError += m_app->readAllStandardError(); });
    m_app->start(QStringLiteral(TAMSO_APP_EXECUTABLE), {});
    QVERIFY(m_app->waitForStarted(10000));
}

bool TestFirstStartOnOpenbox::waitUntilStarted()
{
    return TargetApp::waitUntil([this] { return appHasClientWindow(); }, 20s);
}

bool TestFirstStartOnOpenbox::quitApp()
{
    ::kill(pid_t(m_app->processId()), SIGTERM);
    const bool ended = m_app->state() == QProcess::NotRunning || m_app->waitForFinished(10000);
    m_standardError += m_app->readAllStandardError();
    return ended && m_app->exitStatus() == QProcess::NormalExit && m_app->exitCode() == 0;
}

int TestFirstStartOnOpenbox::linesOnStandardError(const QString& text) const
{
    return int(QString::fromLocal8Bit(m_standardError).split(u'\n').count(text));
}

quint32 TestFirstStartOnOpenbox::windowPid(Window window) const
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    quint32 pid = 0;
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data)
            == Success
        && count == 1 && format == 32)
        pid = quint32(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

bool TestFirstStartOnOpenbox::appHasClientWindow() const
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, "_NET_CLIENT_LIST", False),
                           0, 1024, False, XA_WINDOW, &type, &format, &count, &after, &data)
        != Success)
        return false;
    bool found = false;
    const auto* windows = reinterpret_cast<unsigned long*>(data);
    for (unsigned long i = 0; i < count && !found; ++i)
        found = windowPid(Window(windows[i])) == quint32(m_app->processId());
    if (data)
        XFree(data);
    return found;
}

int TestFirstStartOnOpenbox::balloonsShown() const
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return 0;
    const Atom windowType = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False);
    const Atom tooltip = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
    int balloons = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable
            || !attributes.override_redirect || windowPid(children[i]) != quint32(m_app->processId()))
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long types = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, children[i], windowType, 0, 8, False, XA_ATOM, &type, &format, &types, &after,
                               &data)
                == Success
            && types > 0 && reinterpret_cast<Atom*>(data)[0] == tooltip)
            ++balloons;
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return balloons;
}

bool TestFirstStartOnOpenbox::ctrlAltSpaceIsFree()
{
    if (!holdCtrlAltSpace())
        return false;
    XUngrabKey(m_display, XKeysymToKeycode(m_display, XK_space), ControlMask | Mod1Mask, DefaultRootWindow(m_display));
    XSync(m_display, False);
    return true;
}

bool TestFirstStartOnOpenbox::holdCtrlAltSpace()
{
    lastXError = 0;
    XGrabKey(m_display, XKeysymToKeycode(m_display, XK_space), ControlMask | Mod1Mask, DefaultRootWindow(m_display),
             False, GrabModeAsync, GrabModeAsync);
    XSync(m_display, False);
    return lastXError == 0;
}

QJsonObject TestFirstStartOnOpenbox::defaultsFile() const
{
    QFile file(defaultsPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void TestFirstStartOnOpenbox::writeDefaultsFile(const QByteArray& contents)
{
    QVERIFY(QDir().mkpath(QFileInfo(defaultsPath()).path()));
    QFile file(defaultsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
}

// The shortcut as the defaults file keeps data.
static QByteArray storedShortcut(const QJsonObject& defaults)
{
    return QByteArray::fromBase64(
        defaults.value(u"dictation.shortcut"_s).toObject().value(u"data"_s).toString().toLatin1());
}

void TestFirstStartOnOpenbox::firstStartTakesCtrlAltSpace_data()
{
    QTest::addColumn<bool>("trayHost");
    QTest::addColumn<bool>("notificationService");
    QTest::newRow("without a tray or notifications") << false << false;
    QTest::newRow("without a tray, with notifications") << false << true;
    QTest::newRow("with a tray host") << true << true;
}

void TestFirstStartOnOpenbox::firstStartTakesCtrlAltSpace()
{
    QFETCH(bool, trayHost);
    QFETCH(bool, notificationService);
    if (trayHost)
        QVERIFY(m_desktop.startTrayHost());
    const QString connectionName = u"notification-daemon"_s;
    std::unique_ptr<RecordingNotificationService> notifications;
    if (notificationService) {
        notifications = std::make_unique<RecordingNotificationService>(
            QDBusConnection::connectToBus(m_bus->address(), connectionName));
        QVERIFY(notifications->isRegistered());
    }
    // The stock openbox holds the default.
    QVERIFY(ctrlAltSpaceIsFree());

    startApp();
    QVERIFY(waitUntilStarted());
    QCOMPARE(storedShortcut(defaultsFile()), storedCtrlAltSpace);
    // Held by the app now.
    QVERIFY(!ctrlAltSpaceIsFree());
    const QString told = TrayTexts::shortcutFallback.toString();
    const bool notified = !trayHost && notificationService;
    if (trayHost)
        QTRY_COMPARE(balloonsShown(), 1);
    else if (notified)
        QTRY_COMPARE(notifications->notices().size(), 1);
    else
        QTRY_COMPARE(linesOnStandardError(told), 1);

    QVERIFY(quitApp());
    QCOMPARE(linesOnStandardError(told), trayHost || notified ? 0 : 1);
    if (notifications) {
        QCOMPARE(notifications->notices().size(), notified ? 1 : 0);
        if (notified) {
            const RecordingNotificationService::Notice& notice = notifications->notices().constFirst();
            QCOMPARE(notice.body, told);
            QCOMPARE(notice.summary, TrayTexts::title.toString());
            QCOMPARE(notice.appName, u"Tamso Rorev"_s);
            QCOMPARE(notice.icon, u"com.tamso.rorev"_s);
        }
        notifications.reset();
        QDBusConnection::disconnectFromBus(connectionName);
    }
    QVERIFY(ctrlAltSpaceIsFree());
}

void TestFirstStartOnOpenbox::bothChordsHeldByAnotherClient()
{
    QVERIFY(holdCtrlAltSpace());

    startApp();
    QVERIFY(waitUntilStarted());
    const QString error = GlobalHotKeyError::unavailable().description();
    QTRY_COMPARE(linesOnStandardError(error), 1);
    // Nothing stored: the next start tries the default again.
    QVERIFY(QFile::exists(defaultsPath()));
    QVERIFY(!defaultsFile().contains(u"dictation.shortcut"_s));

    QVERIFY(quitApp());
    QCOMPARE(linesOnStandardError(error), 1);
    QCOMPARE(linesOnStandardError(TrayTexts::shortcutFallback.toString()), 0);
}

void TestFirstStartOnOpenbox::storedChoiceIsKept()
{
    // The user chose Alt+Space themselves, though openbox holds it.
    const QJsonObject chosen {
        {u"dictation.shortcut"_s, QJsonObject {{u"data"_s, QString::fromLatin1(storedAltSpace.toBase64())}}},
        {u"speech.frequentWordsEnabled"_s, false},
    };
    writeDefaultsFile(QJsonDocument(chosen).toJson());

    startApp();
    QVERIFY(waitUntilStarted());
    QVERIFY(quitApp());
    QCOMPARE(defaultsFile(), chosen);
    QVERIFY(ctrlAltSpaceIsFree());
    QCOMPARE(linesOnStandardError(TrayTexts::shortcutFallback.toString()), 0);
    QCOMPARE(linesOnStandardError(GlobalHotKeyError::unavailable().description()), 0);
}

void TestFirstStartOnOpenbox::unreadableSettingsFileIsLeftAsItWas()
{
    // A hand edit that left a trailing comma.
    const QByteArray edited = "{\n    \"app.startHidden\": true,\n    \"onboarding.completed.v1\": true,\n}\n";
    writeDefaultsFile(edited);

    startApp();
    QVERIFY(waitUntilStarted());
    QVERIFY(quitApp());

    QFile file(defaultsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), edited);
    QCOMPARE(QDir(QFileInfo(defaultsPath()).path()).entryList(QDir::Files), QStringList {u"defaults.json"_s});
    // Told once, with where the file will be kept.
    const QString pattern =
        QRegularExpression::escape(TrayTexts::settingsUnreadable.toString().arg(defaultsPath(), u"ASIDEPATH"_s))
            .replace(u"ASIDEPATH"_s, QRegularExpression::escape(defaultsPath()) + u"\\.unreadable-\\d{8}-\\d{6}"_s);
    const QStringList lines = QString::fromLocal8Bit(m_standardError).split(u'\n');
    QCOMPARE(lines.filter(QRegularExpression(u"^"_s + pattern + u"$"_s)).size(), 1);
}

void TestFirstStartOnOpenbox::onboardingDoesNotWaitForASilentKeyring()
{
    const QString connectionName = u"silent-secrets"_s;
    SilentSecretService secrets;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_bus->address(), connectionName);
        QVERIFY(bus.isConnected());
        QVERIFY(bus.registerVirtualObject(u"/"_s, &secrets, QDBusConnection::SubPath));
        QVERIFY(bus.registerService(u"org.freedesktop.secrets"_s));
    }

    // A question of the test's own to the keyring before the app starts, which
    // waits as long as D-Bus lets a call wait, as the app's calls to it do.
    const QString askerName = u"keyring-asker"_s;
    QDBusConnection asker = QDBusConnection::connectToBus(m_bus->address(), askerName);
    QVERIFY(asker.isConnected());
    const QDBusPendingCall unanswered =
        asker.asyncCall(QDBusMessage::createMethodCall(u"org.freedesktop.secrets"_s, u"/org/freedesktop/secrets"_s,
                                                       u"org.freedesktop.Secret.Service"_s, u"OpenSession"_s)
                        << u"plain"_s << QVariant::fromValue(QDBusVariant(QString())));
    QTRY_COMPARE(secrets.calls(), 1);

    // A new user: onboarding is the first window, and the keychain cannot change that.
    startApp();
    QVERIFY(waitUntilStarted());
    // The window mapped while the app's calls to the keyring were unanswered
    // and none could have run out of time: the question asked before them
    // still waits.
    QVERIFY(!unanswered.isFinished());
    const int asked = secrets.calls();
    QVERIFY(asked > 1);
    // Answered now, late, the app's calls still reach it: it goes on to its next.
    secrets.answerHeld(QDBusConnection(connectionName));
    QTRY_VERIFY(secrets.calls() > asked);
    QVERIFY(quitApp());
    QDBusConnection::disconnectFromBus(askerName);
    QDBusConnection::disconnectFromBus(connectionName);
}

TAMSO_TEST_GUILESS_MAIN(TestFirstStartOnOpenbox)
#include "TestFirstStartOnOpenbox.moc"
