// The recording panel's window on a real X server with openbox in its stock
// configuration: it stays out of the window manager's hands, never takes the
// keyboard from the application being typed into, and without a compositor
// shows only what it draws.
#include "DesktopPanel.h"
#include "InMemorySettings.h"
#include "PrivateDesktopTest.h"
#include "TargetApp.h"
#include "XTestInput.h"
#include "insertion/InsertionProbe.h"
#include "insertion/ProbeLog.h"
#include "overlay/OverlayModel.h"
#include "platform/fake/FakeAudioSourceDirectory.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "platform/linux/desktop/SystemClock.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11WindowSystem.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Runs the panel in this process and the application being typed into as a separate target, both
// on one private X display. The display, the target and the desktop panel are shared by all tests;
// the model and the panel are made anew for each one by init() and dropped by cleanup().
class TestRecordingPanelOnX11 : public QObject
{
    Q_OBJECT

public:
    explicit TestRecordingPanelOnX11(PrivateDesktop& desktop)
        : m_desktop(desktop)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keysAndClicksLeaveTheFocusAlone();
    void windowManagerLeavesItAlone();
    void withoutCompositorOnlyTheCardShows();

private:
    void showPanel();
    // The panel's own X window.
    Window panelWindow() const { return Window(m_window->winId()); }
    // The window's bounding shape: its rectangles, or nothing when unshaped.
    std::optional<QRect> boundingShape() const;

    PrivateDesktop& m_desktop;
    // Declared before the members that receive its raw pointer. Members are destroyed in reverse
    // order, so the connection outlives them.
    std::unique_ptr<X11Display> m_display;
    TargetApp m_target;
    QTemporaryDir m_logs;
    SystemClock m_clock;
    QtScheduler m_scheduler;
    InMemorySettings m_stored;
    // Refers into m_stored, which therefore has to be declared first.
    SettingsStore& m_settings = m_stored.settings;
    FakeAudioSourceDirectory m_sources;
    InsertionProbe m_probe;
    // Its path comes from m_logs, so the temporary directory must be declared, and thereby
    // constructed, earlier.
    ProbeLog m_probeLog {m_logs.filePath(u"caret-probe.log"_s)};
    std::unique_ptr<X11WindowSystem> m_windows;
    std::unique_ptr<DesktopPanel> m_desktopPanel;
    std::unique_ptr<OverlayModel> m_model;
    // Not owned here; init() takes it afresh from the desktop panel after each make().
    RecordingPanelWindow* m_window = nullptr;
    std::unique_ptr<NotchPanelController> m_panel;
    int m_copies = 0;
};

void TestRecordingPanelOnX11::initTestCase()
{
    // A failed check in initTestCase() makes Qt Test skip all the tests, so none of them runs
    // without a window manager, display or target.
    QVERIFY(m_desktop.startWindowManager());
    m_display = X11Display::open();
    QVERIFY(m_display);
    QVERIFY(m_target.start(m_desktop.environment()));
    m_windows = std::make_unique<X11WindowSystem>(m_display.get());
    m_desktopPanel = std::make_unique<DesktopPanel>(m_display.get());
}

void TestRecordingPanelOnX11::init()
{
    // The settings outlive a single test, and the drag in keysAndClicksLeaveTheFocusAlone() leaves
    // the anchor at top left. Without this reset windowManagerLeavesItAlone() would find the panel
    // in the wrong place.
    m_settings.setOverlayAnchor(OverlayAnchor::TopCenter);
    m_model = std::make_unique<OverlayModel>(m_clock);
    m_panel = m_desktopPanel->make(*m_model, {
                                                 .settings = m_settings,
                                                 .sources = m_sources,
                                                 .actions = {.copyTranscript =
                                                                 [this] {
                                                                     ++m_copies;
                                                                     return true;
                                                                 }},
                                                 .windows = *m_windows,
                                                 .probe = m_probe,
                                                 .probeLog = m_probeLog,
                                                 .clock = m_clock,
                                                 .scheduler = m_scheduler,
                                             });
    m_window = m_desktopPanel->window;
    m_target.request(u"activate"_s);
    m_target.request(u"focus"_s, {{u"field"_s, u"line"_s}});
    // The target keeps running between tests. Emptying the field lets each one compare the whole
    // text with what it typed itself.
    m_target.request(u"setText"_s, {{u"field"_s, u"line"_s}, {u"text"_s, QString()}});
    // Activation passes through the window manager and takes effect later, so the target is
    // polled; keys sent before then could miss the field.
    QVERIFY(TargetApp::waitUntil([&] { return m_target.request(u"state"_s).value(u"active"_s).toBool(); }, 10s));
}

void TestRecordingPanelOnX11::cleanup()
{
    // The panel was made over *m_model, so it goes before the model does.
    m_panel.reset();
    m_model.reset();
    m_copies = 0;
}

void TestRecordingPanelOnX11::showPanel()
{
    m_model->setFinalText(u"Hello there"_s);
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The card is whole after 0.42 s.
    QTest::qWait(600);
    m_display->sync();
}

std::optional<QRect> TestRecordingPanelOnX11::boundingShape() const
{
    Display* x = m_display->handle();
    Bool boundingShaped = False;
    Bool clipShaped = False;
    int bx = 0, by = 0, cx = 0, cy = 0;
    unsigned int bw = 0, bh = 0, cw = 0, ch = 0;
    // The extents are the smallest rectangle around the shape, relative to the window's own
    // origin. For an unshaped window the server reports the window's own size, so only the flag
    // tells the two cases apart.
    XShapeQueryExtents(x, panelWindow(), &boundingShaped, &bx, &by, &bw, &bh, &clipShaped, &cx, &cy, &cw, &ch);
    if (!boundingShaped)
        return std::nullopt;
    return QRect(bx, by, int(bw), int(bh));
}

void TestRecordingPanelOnX11::keysAndClicksLeaveTheFocusAlone()
{
    showPanel();
    XTestInput::typeKey(*m_display, XK_a);
    XTestInput::typeKey(*m_display, XK_b);
    // A click on the copy button acts, and the keyboard stays with the target.
    const QRectF copy = m_window->view().layout(1).copyButton;
    XTestInput::clickAt(*m_display, m_window->mapToGlobal(copy.center().toPoint()));
    // The click travels through the X server and back into this process, so the count is awaited
    // with the event loop running.
    QTRY_COMPARE(m_copies, 1);
    XTestInput::typeKey(*m_display, XK_c);
    // The keys a and b come before the click and c after it. The full "abc" shows that no key went
    // to the panel at either time.
    QVERIFY2(m_target.waitForText(u"line"_s, u"abc"_s, 10s), qPrintable(m_target.text(u"line"_s)));
    const QJsonObject state = m_target.request(u"state"_s);
    QCOMPARE(state.value(u"focus"_s).toString(), u"line"_s);
    QVERIFY(state.value(u"active"_s).toBool());
    QVERIFY(!m_window->isActiveWindow());

    // A drag of the panel's background does not take it either.
    const QPoint background = m_window->mapToGlobal(m_window->view().layout(1).card.topLeft().toPoint() + QPoint(4, 4));
    Display* x = m_display->handle();
    // Screen -1 means the screen the pointer is on, and the coordinates are relative to its root
    // window. The drag is sent step by step, since the button has to stay down during the motion.
    XTestFakeMotionEvent(x, -1, background.x(), background.y(), CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    m_display->sync();
    // The panel lives in this process and handles the press only while the event loop runs. The
    // pauses let it see the press, the motion and the release as separate steps.
    QTest::qWait(50);
    XTestFakeMotionEvent(x, -1, background.x() - 300, background.y() + 20, CurrentTime);
    m_display->sync();
    QTest::qWait(100);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    m_display->sync();
    // Released: it snaps to the nearest anchor and keeps it.
    QTRY_COMPARE(m_settings.overlayAnchor(), OverlayAnchor(OverlayAnchor::TopLeft));
    QTRY_COMPARE(m_window->frame().topLeft(), QPoint(18, -14));
    XTestInput::typeKey(*m_display, XK_d);
    QVERIFY2(m_target.waitForText(u"line"_s, u"abcd"_s, 10s), qPrintable(m_target.text(u"line"_s)));
}

void TestRecordingPanelOnX11::windowManagerLeavesItAlone()
{
    showPanel();
    Display* x = m_display->handle();
    XWindowAttributes attributes {};
    QVERIFY(XGetWindowAttributes(x, panelWindow(), &attributes));
    // The server maps an override-redirect window directly, without passing the request to the
    // window manager.
    QVERIFY(attributes.override_redirect);
    XWMHints* hints = XGetWMHints(x, panelWindow());
    QVERIFY(hints);
    // The input field means something only when this flag is set, so the flag is checked first. A
    // false input then says that the window does not want the keyboard focus.
    QVERIFY(hints->flags & InputHint);
    QVERIFY(!hints->input);
    XFree(hints);

    // Not a client of openbox, so not in its list and not pushed below its top edge.
    const Atom clientList = XInternAtom(x, "_NET_CLIENT_LIST", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length of 4096 counts 32-bit units, here one window id each. Xlib hands out format-32
    // data as an array of longs, even where a long has 64 bits, hence the cast to unsigned long
    // below.
    QCOMPARE(XGetWindowProperty(x, DefaultRootWindow(x), clientList, 0, 4096, False, XA_WINDOW, &type, &format, &count,
                                &remaining, &data),
             Success);
    QVERIFY(count > 0);
    const auto* clients = reinterpret_cast<const unsigned long*>(data);
    QVERIFY(std::find(clients, clients + count, panelWindow()) == clients + count);
    // The target's presence shows that the list is filled in, which gives the panel's absence its
    // meaning.
    QVERIFY(std::find(clients, clients + count, Window(m_target.window())) != clients + count);
    XFree(data);

    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    // Translating the window's origin gives its real place on the root, whatever its parent is.
    XTranslateCoordinates(x, panelWindow(), DefaultRootWindow(x), 0, 0, &rootX, &rootY, &child);
    const int screenWidth = DisplayWidth(x, DefaultScreen(x));
    // Half of a 390 wide window is 195: on a screen 1280 wide, x is 640 - 195 = 445. The top edge
    // lies 14 above the screen.
    QCOMPARE(QPoint(rootX, rootY), QPoint(screenWidth / 2 - 195, -14));
}

void TestRecordingPanelOnX11::withoutCompositorOnlyTheCardShows()
{
    // The test needs a desktop without a compositor at its start; openbox alone does not provide
    // one.
    QVERIFY(!m_desktopPanel->compositor().isRunning());
    showPanel();
    // Built whole however slowly the frames come, the card alone is the window's shape.
    QTRY_VERIFY(m_window->view().reveal() >= 0.999);
    // toAlignedRect() rounds outwards, so a card with fractional edges keeps its outermost pixels
    // inside the shape.
    const QRect card = m_window->view().layout(1).card.toAlignedRect();
    QTRY_COMPARE(boundingShape(), std::optional<QRect>(card));
    const std::optional<QRect> shape = boundingShape();
    // The 24-point margin around the card stays out.
    QVERIFY(shape->left() >= 24 && shape->right() < m_window->width() - 24);

    // A compositing manager arrives: the next show drops the mask.
    Display* x = m_display->handle();
    // This window is never mapped; it exists only to own the selection.
    const Window owner = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    // By convention a compositing manager announces itself by owning this selection, numbered by
    // screen, here screen 0. Taking it is enough to pass for one, and nothing is composited.
    const Atom selection = XInternAtom(x, "_NET_WM_CM_S0", False);
    XSetSelectionOwner(x, selection, owner, CurrentTime);
    m_display->sync();
    // A failed check returns from the test early, and the guard still gives up the selection then,
    // so the desktop does not go on looking composited.
    const auto release = qScopeGuard([&] {
        XSetSelectionOwner(x, selection, None, CurrentTime);
        XDestroyWindow(x, owner);
        m_display->sync();
    });
    QVERIFY(m_desktopPanel->compositor().isRunning());
    m_panel->show();
    QTest::qWait(600);
    m_display->sync();
    // The window must be unshaped again, not merely have a larger shape: boundingShape() is empty
    // only when the server reports no bounding shape.
    QTRY_VERIFY(!boundingShape());
}

// Openbox decides about focus and placement here, on a display of the test's own.
int main(int argc, char** argv)
{
    // The test class takes the private desktop in its constructor, so it is started through this
    // helper and not through the main macro the other overlay tests use.
    return execOnPrivateDesktop<TestRecordingPanelOnX11>(argc, argv);
}

#include "TestRecordingPanelOnX11.moc"
