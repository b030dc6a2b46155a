// The target application on a real X11 desktop, with openbox as window manager
// and with none: the tracker follows the application in front, ignores this app's
// own window, keeps the last other one, and a live addition brings it back to the
// front and types into it.
#include "PrivateDesktop.h"
#include "StartedTask.h"
#include "TargetApp.h"
#include "TestMain.h"
#include "X11InsertionStack.h"
#include "platform/fake/FakeFocusedElement.h"

#include <QCoreApplication>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A top-level window of this process, as our recording panel or settings window
// would be: it carries our process id.
class OwnWindow
{
public:
    explicit OwnWindow(Display* display)
        : m_display(display)
    {
        m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 50, 50, 200, 100, 0, 0, 0xffffff);
        const unsigned long pid = QCoreApplication::applicationPid();
        XChangeProperty(display, m_window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        XClassHint hint {const_cast<char*>("tamso-rorev"), const_cast<char*>("Tamso Rorev")};
        XSetClassHint(display, m_window, &hint);
        XMapRaised(display, m_window);
        XSync(display, False);
    }
    ~OwnWindow()
    {
        XDestroyWindow(m_display, m_window);
        XSync(m_display, False);
    }
    unsigned long window() const { return m_window; }

private:
    Display* m_display;
    unsigned long m_window;
};

} // namespace

class TestTargetTrackingOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void trackerAndActivation_data();
    void trackerAndActivation();
};

void TestTargetTrackingOnX11::trackerAndActivation_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("openbox") << true;
    QTest::newRow("no window manager") << false;
}

void TestTargetTrackingOnX11::trackerAndActivation()
{
    QFETCH(bool, windowManager);

    PrivateDesktop desktop;
    QVERIFY(desktop.start());
    if (windowManager) {
        QVERIFY(desktop.startWindowManager());
    }
    FakeFocusedElement focus; // no accessibility tree: typed into whatever has the focus
    X11InsertionStack stack(focus, desktop.displayName());
    QVERIFY(stack.trust.isProcessTrusted());
    TargetApplicationTracker tracker(stack.windows);

    TargetApp target;
    QProcessEnvironment environment = desktop.environment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    QVERIFY(target.start(environment));
    target.request(u"activate"_s);
    QTRY_COMPARE(stack.windows.frontmostApplication().value_or(RunningApplication {}).processId, target.processId());
    QCOMPARE(stack.windows.frontmostApplication()->localizedName, u"TamsoTestTarget"_s);
    if (windowManager) {
        // Heard from the window manager, without asking.
        QTRY_COMPARE(tracker.lastExternalProcessID(), target.processId());
    }
    QCOMPARE(tracker.currentTargetProcessID(), target.processId());

    // Our own window comes to the front: the target stays.
    Display* x = stack.display->handle();
    OwnWindow own(x);
    if (windowManager) {
        XEvent message {};
        message.xclient.type = ClientMessage;
        message.xclient.window = own.window();
        message.xclient.message_type = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
        message.xclient.format = 32;
        message.xclient.data.l[0] = 2;
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    } else {
        XSetInputFocus(x, own.window(), RevertToParent, CurrentTime);
    }
    XSync(x, False);
    QTRY_COMPARE(stack.windows.frontmostApplication().value_or(RunningApplication {}).processId,
                 qint32(QCoreApplication::applicationPid()));
    QCoreApplication::processEvents();
    QCOMPARE(tracker.currentTargetProcessID(), target.processId());

    // A live addition brings the target back and types into it.
    target.request(u"focus"_s, {{u"field"_s, u"line"_s}});
    const auto typed = startTask(stack.service.insertLiveAddition(u"brought back"_s, target.processId(), true));
    QTRY_VERIFY(typed->finished);
    QVERIFY(!typed->error);
    QCOMPARE(typed->value, std::optional(TextInsertionService::LiveAddition::typed));
    QCOMPARE(stack.windows.frontmostApplication()->processId, target.processId());
    QVERIFY(target.waitForText(u"line"_s, u"brought back"_s));

    target.stop();
    // An ended target is no longer a running application.
    QTRY_VERIFY(!stack.windows.runningApplication(target.processId()));
}

TAMSO_TEST_GUI_MAIN(TestTargetTrackingOnX11)
#include "TestTargetTrackingOnX11.moc"
