// Call windows of other processes on a desktop of the test's own with openbox:
// the real X server, window manager, processes and /proc, seen through the
// scanner the detector uses.
#include "PrivateDesktopTest.h"
#include "TargetApp.h"
#include "meetings/detection/MeetingWindowScanner.h"
#include "platform/fake/FakeAccessibilityTrust.h"
#include "platform/linux/x11/WindowTitleText.h"
#include "platform/linux/x11/X11ApplicationWindows.h"
#include "platform/linux/x11/X11Display.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString zoom = u"us.zoom.xos"_s;
const QString chrome = u"com.google.Chrome"_s;
constexpr int timeout = 10000;

} // namespace

class TestX11ApplicationWindows : public QObject
{
    Q_OBJECT

public:
    explicit TestX11ApplicationWindows(PrivateDesktop& desktop)
        : m_desktop(desktop)
    {
    }

private slots:
    void initTestCase();
    void cleanup();

    void oneSightingPerApplicationInTheOrderTheyAppeared_data();
    void oneSightingPerApplicationInTheOrderTheyAppeared();
    void retitledMinimisedAndClosed();
    void aReusedWindowIdBelongsToItsNewClient_data();
    void aReusedWindowIdBelongsToItsNewClient();
    void aZombieIsNotRunning();
    void theServerKnowsTheProcessBetterThanTheWindow();
    void hostileTitlesAreBoundedAndClean();

private:
    // A copy of the target app named `name`, with that WM_CLASS.
    std::unique_ptr<TargetApp> startApp(const QString& name, const QString& windowClass, const QString& title,
                                        const QString& instance = {});
    QString copyOf(const QString& program, const QString& name);
    // What runningApplications() lists of the processes this test started.
    QList<ApplicationProcess> ours();
    // Shows the process in m_processes.
    void started(qint32 processId);

    PrivateDesktop& m_desktop;
    QTemporaryDir m_programs;
    // The processes this test started, each an entry of the real /proc: the
    // scanner reads this view of it. This user's other processes are no part
    // of the test, and may be programs of the same names (the same test run
    // elsewhere on the machine): those without a window are listed once per
    // application, the oldest, and one of theirs would stand for ours.
    QTemporaryDir m_processes;
    std::unique_ptr<X11Display> m_display;
    std::unique_ptr<X11ApplicationWindows> m_windows;
    FakeAccessibilityTrust m_trust;
    std::unique_ptr<MeetingWindowScanner> m_scanner;
    QList<std::shared_ptr<TargetApp>> m_apps;
    QSet<qint32> m_started;
};

void TestX11ApplicationWindows::initTestCase()
{
    QVERIFY(m_programs.isValid());
    QVERIFY(m_processes.isValid());
    QVERIFY(m_desktop.startWindowManager());
    m_display = X11Display::open();
    QVERIFY(m_display);
    m_windows = std::make_unique<X11ApplicationWindows>(m_display.get(), QFile::encodeName(m_processes.path()));
    m_scanner = std::make_unique<MeetingWindowScanner>(*m_windows, m_trust);
}

void TestX11ApplicationWindows::cleanup()
{
    m_apps.clear();
    m_trust.setTrusted(true);
    QTRY_COMPARE_WITH_TIMEOUT(ours(), QList<ApplicationProcess> {}, timeout);
    for (const qint32 processId : std::as_const(m_started)) {
        QFile::remove(m_processes.filePath(QString::number(processId)));
    }
    m_started.clear();
}

QList<ApplicationProcess> TestX11ApplicationWindows::ours()
{
    QList<ApplicationProcess> listed = m_windows->runningApplications();
    listed.removeIf([&](const ApplicationProcess& application) { return !m_started.contains(application.processId); });
    return listed;
}

void TestX11ApplicationWindows::started(qint32 processId)
{
    m_started.insert(processId);
    const QString number = QString::number(processId);
    QVERIFY(QFile::link(u"/proc/"_s + number, m_processes.filePath(number)));
}

QString TestX11ApplicationWindows::copyOf(const QString& program, const QString& name)
{
    const QString path = m_programs.filePath(name);
    if (!QFile::exists(path)) {
        QFile::copy(program, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return path;
}

std::unique_ptr<TargetApp> TestX11ApplicationWindows::startApp(const QString& name, const QString& windowClass,
                                                               const QString& title, const QString& instance)
{
    auto app = std::make_unique<TargetApp>();
    app->setProgram(copyOf(TargetApp::programPath(), name));
    app->setArguments({u"--class"_s, windowClass, u"--title"_s, title});
    QProcessEnvironment environment = m_desktop.environment();
    if (!instance.isEmpty()) {
        environment.insert(u"RESOURCE_NAME"_s, instance);
    }
    if (!app->start(environment)) {
        return nullptr;
    }
    started(app->processId());
    return app;
}

void TestX11ApplicationWindows::oneSightingPerApplicationInTheOrderTheyAppeared_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("trusted") << true;
    QTest::newRow("not trusted") << false;
}

void TestX11ApplicationWindows::oneSightingPerApplicationInTheOrderTheyAppeared()
{
    QFETCH(bool, trusted);
    m_trust.setTrusted(trusted);
    // Named by WM_CLASS only: the program's own name means nothing.
    std::shared_ptr<TargetApp> browser =
        startApp(u"target-a"_s, u"Google-chrome"_s, u"Meet \u2013 abc-defg-hij - Google Chrome"_s, u"crx_abc"_s);
    QVERIFY(browser);
    m_apps.append(browser);
    std::shared_ptr<TargetApp> notes = startApp(u"target-b"_s, u"Gedit"_s, u"Meeting notes"_s);
    QVERIFY(notes);
    m_apps.append(notes);
    // Named by its executable and WM_CLASS both.
    std::shared_ptr<TargetApp> zoomApp = startApp(u"zoom"_s, u"zoom"_s, u"Zoom Meeting"_s);
    QVERIFY(zoomApp);
    m_apps.append(zoomApp);

    const QList<MeetingSighting> expected {
        {u"Google Meet"_s, chrome, u"Meet \u2013 abc-defg-hij - Google Chrome"_s},
        {u"Zoom"_s, zoom, u"Zoom Meeting"_s},
    };
    QTRY_COMPARE_WITH_TIMEOUT(m_scanner->sightings(), expected, timeout);
    QCOMPARE(ours(), (QList<ApplicationProcess> {{chrome, browser->processId()}, {zoom, zoomApp->processId()}}));
    QVERIFY(m_scanner->isRunning(zoom));
}

void TestX11ApplicationWindows::retitledMinimisedAndClosed()
{
    std::shared_ptr<TargetApp> app = startApp(u"zoom"_s, u"zoom"_s, u"Zoom Meeting"_s);
    QVERIFY(app);
    m_apps.append(app);
    const MeetingSighting seen {u"Zoom"_s, zoom, u"Zoom Meeting"_s};
    QTRY_COMPARE_WITH_TIMEOUT(m_scanner->sightings(), QList<MeetingSighting> {seen}, timeout);

    app->request(u"setTitle"_s, {{u"title"_s, u"Zoom Meeting - 3 participants"_s}});
    QTRY_COMPARE_WITH_TIMEOUT(m_windows->accessibilityTitles(app->processId()),
                              QStringList {u"Zoom Meeting - 3 participants"_s}, timeout);
    QVERIFY(m_scanner->isStillVisible(seen));

    // Minimised: in the application's own window list, not on screen.
    app->request(u"minimize"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m_windows->windowServerTitles().isEmpty(), timeout);
    QCOMPARE(m_windows->accessibilityTitles(app->processId()), QStringList {u"Zoom Meeting - 3 participants"_s});
    QVERIFY(m_scanner->isStillVisible(seen));
    m_trust.setTrusted(false);
    QVERIFY(!m_scanner->isStillVisible(seen));
    m_trust.setTrusted(true);

    app->request(u"show"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_windows->windowServerTitles().value(app->processId()),
                              QStringList {u"Zoom Meeting - 3 participants"_s}, timeout);

    // The window closed, the process lives on: running, but no call.
    app->request(u"unmap"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_scanner->sightings(), QList<MeetingSighting> {}, timeout);
    QVERIFY(!m_scanner->isStillVisible(seen));
    QVERIFY(m_scanner->isRunning(zoom));
    QCOMPARE(ours(), (QList<ApplicationProcess> {{zoom, app->processId()}}));

    app->stop();
    QTRY_COMPARE_WITH_TIMEOUT(ours(), QList<ApplicationProcess> {}, timeout);
}

void TestX11ApplicationWindows::aReusedWindowIdBelongsToItsNewClient_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("windowManagerStalls");
    QTest::newRow("trusted") << true << false;
    QTest::newRow("not trusted") << false << false;
    QTest::newRow("trusted, the window manager stopped for 2 s") << true << true;
    QTest::newRow("not trusted, the window manager stopped for 2 s") << false << true;
}

void TestX11ApplicationWindows::aReusedWindowIdBelongsToItsNewClient()
{
    QFETCH(bool, trusted);
    QFETCH(bool, windowManagerStalls);
    m_trust.setTrusted(trusted);
    std::shared_ptr<TargetApp> first = startApp(u"zoom"_s, u"zoom"_s, u"Zoom Meeting"_s);
    QVERIFY(first);
    QTRY_COMPARE_WITH_TIMEOUT(m_scanner->sightings(), (QList<MeetingSighting> {{u"Zoom"_s, zoom, u"Zoom Meeting"_s}}),
                              timeout);

    // A window manager that stalls still lists the window of the client that
    // left when the next one's window takes its id.
    const pid_t windowManager = pid_t(m_desktop.windowManagerProcessId());
    QVERIFY(windowManager > 0);
    auto resume = qScopeGuard([windowManager] { ::kill(windowManager, SIGCONT); });
    QTimer stall;
    stall.setSingleShot(true);
    // Looks go on meanwhile, before and after the next client makes its window.
    QTimer looks;
    connect(&looks, &QTimer::timeout, this, [this] { m_scanner->sightings(); });
    connect(&stall, &QTimer::timeout, this, [windowManager, &looks] {
        looks.stop();
        ::kill(windowManager, SIGCONT);
    });
    if (windowManagerStalls) {
        // Stopped for 2 s: the next client's window is shown only afterwards.
        QCOMPARE(::kill(windowManager, SIGSTOP), 0);
        stall.start(2000);
        looks.start(100);
    }
    const unsigned long window = first->window();
    first->stop();
    // The X server gives the next client the lowest free id base: the same,
    // and the same program makes its windows in the same order.
    std::shared_ptr<TargetApp> next =
        startApp(u"target-a"_s, u"Google-chrome"_s, u"Meet \u2013 abc-defg-hij - Google Chrome"_s, u"crx_abc"_s);
    QVERIFY(next);
    m_apps.append(next);
    QCOMPARE(next->window(), window);

    QTRY_COMPARE_WITH_TIMEOUT(
        m_scanner->sightings(),
        (QList<MeetingSighting> {{u"Google Meet"_s, chrome, u"Meet \u2013 abc-defg-hij - Google Chrome"_s}}), timeout);
    QCOMPARE(ours(), (QList<ApplicationProcess> {{chrome, next->processId()}}));
    QVERIFY(!m_scanner->isRunning(zoom));
}

void TestX11ApplicationWindows::aZombieIsNotRunning()
{
    // Webex's helper, which has no window.
    const QString webex = u"com.cisco.webexmeetingsapp"_s;
    const QByteArray program = QFile::encodeName(copyOf(u"/bin/sleep"_s, u"CiscoCollabHost"_s));
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::execl(program.constData(), "CiscoCollabHost", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    started(child);
    auto reap = qScopeGuard([&] {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    });
    QTRY_VERIFY_WITH_TIMEOUT(m_scanner->isRunning(webex), timeout);
    QCOMPARE(ours(), (QList<ApplicationProcess> {{webex, child}}));

    ::kill(child, SIGKILL);
    // Waits for the end without reaping: the child stays a zombie.
    siginfo_t info {};
    QCOMPARE(::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
    QVERIFY(!m_scanner->isRunning(webex));
    QCOMPARE(ours(), QList<ApplicationProcess> {});
}

void TestX11ApplicationWindows::theServerKnowsTheProcessBetterThanTheWindow()
{
    std::shared_ptr<TargetApp> app = startApp(u"zoom"_s, u"zoom"_s, u"Zoom Meeting"_s);
    QVERIFY(app);
    m_apps.append(app);
    // What a Flatpak's window states: its pid inside the sandbox.
    Display* x = m_display->handle();
    const unsigned long sandboxPid = 2;
    XChangeProperty(x, app->window(), XInternAtom(x, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&sandboxPid), 1);
    QVERIFY(!m_display->sync());

    // Read afresh: what a window belongs to is remembered while it lives.
    X11ApplicationWindows windows(m_display.get());
    QTRY_COMPARE_WITH_TIMEOUT(windows.accessibilityTitles(app->processId()), QStringList {u"Zoom Meeting"_s}, timeout);
    QCOMPARE(windows.accessibilityTitles(2), QStringList {});
}

void TestX11ApplicationWindows::hostileTitlesAreBoundedAndClean()
{
    std::shared_ptr<TargetApp> app = startApp(u"zoom"_s, u"zoom"_s, u"Zoom"_s);
    QVERIFY(app);
    m_apps.append(app);
    const QString title = u"Zoom\tMeeting\u0007\u0085"_s + QString(100000, u'x');
    app->request(u"setTitle"_s, {{u"title"_s, title}});

    QString expected = u"Zoom Meeting  "_s;
    expected += QString(WindowTitleText::maxLength - expected.size(), u'x');
    QTRY_COMPARE_WITH_TIMEOUT(m_windows->accessibilityTitles(app->processId()), QStringList {expected}, timeout);
    QCOMPARE(m_scanner->sightings(), (QList<MeetingSighting> {{u"Zoom"_s, zoom, expected}}));
}

int main(int argc, char** argv)
{
    return execOnPrivateDesktop<TestX11ApplicationWindows>(argc, argv);
}

#include "TestX11ApplicationWindows.moc"
