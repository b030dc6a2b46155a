// The meeting prompt and the recording badge on a real X server with openbox in
// its stock configuration: clicks on them act while the keyboard stays with
// the application being typed into, and they stay above a full-screen window.
#include "FakeMeetingRecorder.h"
#include "PrivateDesktopTest.h"
#include "TargetApp.h"
#include "XTestInput.h"
#include "design/TamsoButton.h"
#include "design/TamsoScrambleButton.h"
#include "meetings/capture/MeetingBadgeController.h"
#include "meetings/capture/MeetingBadgeWindow.h"
#include "meetings/prompt/MeetingPromptController.h"
#include "meetings/prompt/MeetingPromptWindow.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "platform/linux/desktop/QtScreenLayout.h"
#include "platform/linux/desktop/SystemClock.h"
#include "platform/linux/x11/X11CompositingManager.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11WindowSystem.h"

#include <QRandomGenerator>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Runs the prompt and the badge through their real controllers and windows, with only the recorder
// faked. The display connection, the window system and the target application are made once for
// the run, while init() builds a new recorder and new controllers for each test. The tests act
// through synthetic X input and judge by what the X server and the target report.
class TestMeetingCardsOnX11 : public QObject
{
    Q_OBJECT

public:
    explicit TestMeetingCardsOnX11(PrivateDesktop& desktop)
        : m_desktop(desktop)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void answeringLeavesTheKeyboardWhereItWas();
    void cardsStayAboveAFullScreenWindow();
    void everyStopClickStopsTheRecorder();

private:
    void showPrompt();
    void showBadge();
    // The window in front at `point`, of those the root holds.
    Window topmostAt(QPoint point) const;
    Window activeWindow() const;
    void makeTargetFullScreen();

    PrivateDesktop& m_desktop;
    // Declared ahead of the window system and the compositor, which are built from its raw
    // pointer: members go in reverse order, so the connection outlives both.
    std::unique_ptr<X11Display> m_display;
    TargetApp m_target;
    SystemClock m_clock;
    QtScheduler m_scheduler;
    QtScreenLayout m_screens;
    // A fixed seed, so the windows draw the same random sequence in each run.
    QRandomGenerator m_random {11};
    std::unique_ptr<X11WindowSystem> m_windows;
    std::unique_ptr<X11CompositingManager> m_compositor;
    std::unique_ptr<FakeMeetingRecorder> m_recorder;
    std::unique_ptr<MeetingPromptController> m_prompts;
    std::unique_ptr<MeetingBadgeController> m_badge;
    // Not owned: the makeWindow callbacks in init() set these two pointers and hand the windows
    // themselves to the controllers. They may be used only after a show and before cleanup()
    // resets the controllers.
    MeetingPromptWindow* m_promptWindow = nullptr;
    MeetingBadgeWindow* m_badgeWindow = nullptr;
    int m_recordings = 0;
};

void TestMeetingCardsOnX11::initTestCase()
{
    // The manager comes first, because activating the target, reading the active window and going
    // full-screen all depend on it.
    QVERIFY(m_desktop.startWindowManager());
    m_display = X11Display::open();
    QVERIFY(m_display);
    QVERIFY(m_target.start(m_desktop.environment()));
    m_windows = std::make_unique<X11WindowSystem>(m_display.get());
    m_compositor = std::make_unique<X11CompositingManager>(m_display.get());
}

void TestMeetingCardsOnX11::init()
{
    m_recorder = std::make_unique<FakeMeetingRecorder>();
    m_prompts = std::make_unique<MeetingPromptController>(MeetingPromptController::Dependencies {
        .makeWindow =
            [this](MeetingPromptModel& model, MeetingPromptController& answers) {
                auto window = std::make_unique<MeetingPromptWindow>(MeetingPromptView::Dependencies {
                    .model = model,
                    .answers = answers,
                    .clock = m_clock,
                    .scheduler = m_scheduler,
                    .random = m_random,
                });
                // Taken before the return moves ownership to the controller; the tests reach the
                // view's buttons and layout through it.
                m_promptWindow = window.get();
                return window;
            },
        .context = {m_screens, *m_windows, *m_compositor, m_clock, m_scheduler},
    });
    m_badge = std::make_unique<MeetingBadgeController>(MeetingBadgeController::Dependencies {
        .makeWindow =
            [this](FloatingPanelModel& model) {
                // The view is given the recorder itself, not a copy of the pointer's owner, so the
                // badge has to go before m_recorder is reset.
                auto window = std::make_unique<MeetingBadgeWindow>(MeetingBadgeView::Dependencies {
                    .model = model,
                    .recorder = *m_recorder,
                    .clock = m_clock,
                    .scheduler = m_scheduler,
                    .random = m_random,
                });
                m_badgeWindow = window.get();
                return window;
            },
        .context = {m_screens, *m_windows, *m_compositor, m_clock, m_scheduler},
    });
    // Each test starts with the target active, its line field focused and empty. Without the
    // emptying, text typed by an earlier test would spoil the comparison of the whole field.
    m_target.request(u"activate"_s);
    m_target.request(u"focus"_s, {{u"field"_s, u"line"_s}});
    m_target.request(u"setText"_s, {{u"field"_s, u"line"_s}, {u"text"_s, QString()}});
    QVERIFY(TargetApp::waitUntil([&] { return m_target.request(u"state"_s).value(u"active"_s).toBool(); }, 10s));
}

void TestMeetingCardsOnX11::cleanup()
{
    m_badge.reset();
    m_prompts.reset();
    // Let a stop end, so that nothing waits on the recorder when it goes.
    m_recorder->finishStop();
    // Turns the event loop briefly so that whatever the finished stop set going can run while the
    // recorder still exists.
    QTest::qWait(10);
    m_recorder.reset();
    m_recordings = 0;
}

void TestMeetingCardsOnX11::showPrompt()
{
    MeetingPromptSpec spec;
    spec.title = u"A call started in Zoom"_s;
    spec.detail = u"Record this meeting? Tamso listens on this computer and separates the speakers - it does not "
                  u"join the call."_s;
    spec.primary = u"Record meeting"_s;
    spec.secondary = u"Not now"_s;
    spec.timeout = 45;
    // Counts the answers, so a test can tell one answer from none or from two.
    spec.onPrimary = [this] {
        ++m_recordings;
    };
    m_prompts->show(spec);
    QVERIFY(QTest::qWaitForWindowExposed(m_promptWindow));
    // The card is whole after 0.42 s.
    QTest::qWait(600);
    m_display->sync();
}

void TestMeetingCardsOnX11::showBadge()
{
    // Phase and start time are set before the badge shows, so its first view is already that of a
    // running recording.
    m_recorder->enter(MeetingRecorder::Phase::Recording);
    m_recorder->setStartedAt(m_clock.now());
    m_badge->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_badgeWindow));
    QTest::qWait(600);
    m_display->sync();
}

// Returns 0 if the query fails or no visible window holds the point. Only direct children of the
// root are looked at: for a window that the manager has put in a frame, the result is the frame
// and not the window itself.
Window TestMeetingCardsOnX11::topmostAt(QPoint point) const
{
    Display* x = m_display->handle();
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    // Bottom to top: the last one holding the point is in front.
    for (unsigned int index = count; index-- > 0 && !found;) {
        XWindowAttributes attributes {};
        // Unmapped windows keep a place in the stacking order, so without this check a hidden one
        // could be taken for the front window.
        if (!XGetWindowAttributes(x, children[index], &attributes) || attributes.map_state != IsViewable)
            continue;
        // The parent is the root, so these positions are already in root coordinates. A window at
        // x 100 with width 200 holds the points from 100 to 299.
        if (QRect(attributes.x, attributes.y, attributes.width, attributes.height).contains(point))
            found = children[index];
    }
    XFree(children);
    return found;
}

// Reads the property in which the window manager publishes the active window; 0 means that none
// could be read.
Window TestMeetingCardsOnX11::activeWindow() const
{
    Display* x = m_display->handle();
    const Atom active = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    Window window = 0;
    if (XGetWindowProperty(x, DefaultRootWindow(x), active, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining,
                           &data)
            == Success
        && data) {
        // Xlib hands over 32-bit property items as longs, even where a long has 64 bits, hence the
        // cast to unsigned long. A property of another type gives a count of 0.
        if (count == 1)
            window = Window(*reinterpret_cast<const unsigned long*>(data));
        XFree(data);
    }
    return window;
}

// A mapped window's state is changed by asking the window manager through a message to the root
// window. The fields left at zero by the initialiser include the second property, so only
// full-screen is requested.
void TestMeetingCardsOnX11::makeTargetFullScreen()
{
    Display* x = m_display->handle();
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(m_target.window());
    event.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // add
    event.xclient.data.l[1] = long(XInternAtom(x, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1; // an application asks
    // The window manager listens on the root with these masks; an event sent without them would
    // not reach it.
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    m_display->sync();
    const int width = DisplayWidth(x, DefaultScreen(x));
    // The request is answered asynchronously, so the target's width is polled until it equals the
    // screen's.
    QVERIFY(TargetApp::waitUntil(
        [&] {
            XWindowAttributes attributes {};
            XGetWindowAttributes(x, Window(m_target.window()), &attributes);
            return attributes.width == width;
        },
        10s));
    // The target must be active as well as full-screen, so that the cards are compared with a
    // full-screen window in use.
    m_target.request(u"activate"_s);
    QVERIFY(TargetApp::waitUntil([&] { return m_target.request(u"state"_s).value(u"active"_s).toBool(); }, 10s));
    QTest::qWait(300);
    m_display->sync();
}

void TestMeetingCardsOnX11::answeringLeavesTheKeyboardWhereItWas()
{
    const Window before = activeWindow();
    QVERIFY(before != 0);
    // One key before the card shows, one while it is up and one after the click: had the card
    // taken the keyboard at any point, the field would not read "abc".
    XTestInput::typeKey(*m_display, XK_a);
    showPrompt();
    XTestInput::typeKey(*m_display, XK_b);
    TamsoButton& record = m_promptWindow->view().primaryButton();
    XTestInput::clickAt(*m_display, record.mapToGlobal(record.bodyRect().center().toPoint()));
    // The click travels through the X server and the event loop, so the count is polled.
    QTRY_COMPARE(m_recordings, 1);
    XTestInput::typeKey(*m_display, XK_c);
    QVERIFY2(m_target.waitForText(u"line"_s, u"abc"_s, 10s), qPrintable(m_target.text(u"line"_s)));
    const QJsonObject state = m_target.request(u"state"_s);
    QCOMPARE(state.value(u"focus"_s).toString(), u"line"_s);
    QVERIFY(state.value(u"active"_s).toBool());
    QCOMPARE(activeWindow(), before);
    QVERIFY(!m_promptWindow->isActiveWindow());
    // Answered: the card hides, and a second click finds nothing to answer.
    QTRY_VERIFY(!m_promptWindow->isVisible());
    QCOMPARE(m_recordings, 1);
}

void TestMeetingCardsOnX11::cardsStayAboveAFullScreenWindow()
{
    showPrompt();
    showBadge();
    makeTargetFullScreen();
    // Both centres are worked out once; the last comparison uses the prompt's again and so relies
    // on the card coming back at the same place.
    const QPoint promptCentre =
        m_promptWindow->mapToGlobal(m_promptWindow->view().layout(m_prompts->spec(), 1).card.center().toPoint());
    const QPoint badgeCentre = m_badgeWindow->mapToGlobal(m_badgeWindow->view().layout(1).card.center().toPoint());
    QCOMPARE(topmostAt(promptCentre), Window(m_promptWindow->winId()));
    QCOMPARE(topmostAt(badgeCentre), Window(m_badgeWindow->winId()));

    // Shown again over the full-screen window: still in front.
    m_prompts->show(*m_prompts->spec());
    QTest::qWait(100);
    m_display->sync();
    QCOMPARE(topmostAt(promptCentre), Window(m_promptWindow->winId()));
}

void TestMeetingCardsOnX11::everyStopClickStopsTheRecorder()
{
    showBadge();
    TamsoScrambleButton& stop = m_badgeWindow->view().stopButton();
    const QPoint centre = stop.mapToGlobal(stop.bodyRect().center().toPoint());
    XTestInput::clickAt(*m_display, centre);
    // The first stop is still unfinished here, since finishStop() is called only in cleanup(). The
    // second click must reach the recorder all the same, which gives two entries in the list.
    XTestInput::clickAt(*m_display, centre);
    QTRY_COMPARE(m_recorder->calls, (QStringList {u"stop"_s, u"stop"_s}));
    QVERIFY(!m_badgeWindow->isActiveWindow());
    QVERIFY(m_target.request(u"state"_s).value(u"active"_s).toBool());
}

// Openbox decides about focus and stacking here, on a display of the test's own.
int main(int argc, char** argv)
{
    // The test object takes the private desktop in its constructor, so the desktop has to exist
    // before it.
    return execOnPrivateDesktop<TestMeetingCardsOnX11>(argc, argv);
}

#include "TestMeetingCardsOnX11.moc"
