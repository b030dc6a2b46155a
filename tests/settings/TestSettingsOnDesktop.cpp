// The settings window on a desktop of its own with openbox: closing it from
// the title bar hides or minimises it and the tray's showing brings it back
// mapped and centred, as the X server reports; and "Enable Accessibility"
// turns the desktop's accessibility bus on, on a session bus of the test's own.
#include "PrivateDesktopTest.h"
#include "PrivateSessionBus.h"
#include "SettingsFixture.h"
#include "design/TamsoScrambleButton.h"
#include "platform/linux/x11/X11AccessibilityTrust.h"
#include "platform/linux/x11/X11Display.h"

#include <QScreen>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// What the X server and the window manager say of a window.
struct XState
{
    // WM_STATE: 1 normal, 3 iconic; 0 when the window manager set none.
    long wmState = 0;
    bool viewable = false;
};

} // namespace

class TestSettingsOnDesktop : public QObject
{
    Q_OBJECT

public:
    explicit TestSettingsOnDesktop(PrivateDesktop& desktop)
        : m_desktop(desktop)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void closingFromTheTitleBar_data();
    void closingFromTheTitleBar();
    void enableAccessibilityTurnsTheBusOn();

private:
    XState stateOf(const QWidget& window) const;
    // Asks the window manager to close `window`, as its close button does.
    void closeFromTitleBar(const QWidget& window) const;

    PrivateDesktop& m_desktop;
    Display* m_x = nullptr;
};

void TestSettingsOnDesktop::initTestCase()
{
    SettingsFixture::registerFonts();
    QVERIFY(m_desktop.startWindowManager());
    m_x = XOpenDisplay(m_desktop.displayName().constData());
    QVERIFY(m_x);
}

void TestSettingsOnDesktop::cleanupTestCase()
{
    if (m_x)
        XCloseDisplay(m_x);
}

XState TestSettingsOnDesktop::stateOf(const QWidget& window) const
{
    XState state;
    const Window id = Window(window.winId());
    XSync(m_x, False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_x, id, &attributes))
        state.viewable = attributes.map_state == IsViewable;
    const Atom wmState = XInternAtom(m_x, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_x, id, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) == Success
        && data) {
        if (format == 32 && count >= 1)
            state.wmState = reinterpret_cast<long*>(data)[0];
        XFree(data);
    }
    return state;
}

void TestSettingsOnDesktop::closeFromTitleBar(const QWidget& window) const
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window.winId());
    event.xclient.message_type = XInternAtom(m_x, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // a pager or the user's own action
    XSendEvent(m_x, DefaultRootWindow(m_x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(m_x);
}

void TestSettingsOnDesktop::closingFromTheTitleBar_data()
{
    QTest::addColumn<bool>("closeMinimizes");
    QTest::newRow("close minimises") << true;
    QTest::newRow("close hides") << false;
}

void TestSettingsOnDesktop::closingFromTheTitleBar()
{
    QFETCH(bool, closeMinimizes);
    SettingsFixture fixture;
    fixture.settings().setCloseMinimizes(closeMinimizes);
    fixture.show();
    SettingsWindow& window = fixture.window();
    QVERIFY(QTest::qWaitForWindowExposed(&window, 10000));
    QTRY_COMPARE(stateOf(window).wmState, 1L);
    QTRY_VERIFY(window.frameGeometry().height() > window.height());
    const int titleBar = window.frameGeometry().height() - window.height();
    QCOMPARE(window.windowTitle(), u"Tamso Rorev"_s);
    QCOMPARE(window.size(), QSize(640, 720));

    closeFromTitleBar(window);
    if (closeMinimizes) {
        QTRY_COMPARE(stateOf(window).wmState, 3L);
        QVERIFY(!stateOf(window).viewable);
        QVERIFY(window.isMinimized());
    } else {
        QTRY_VERIFY(!window.isVisible());
        QTRY_VERIFY(!stateOf(window).viewable);
        window.move(window.x() - 80, window.y() - 60);
    }

    // The tray's "Settings": the same window, mapped, normal and centred.
    fixture.show();
    QCOMPARE(&fixture.window(), &window);
    QTRY_VERIFY(stateOf(window).viewable);
    QTRY_COMPARE(stateOf(window).wmState, 1L);
    QVERIFY(!window.isMinimized());
    // Centred, not where it was moved to. Mapping a withdrawn window, openbox
    // now and then places it itself, centred in its own way: a pixel across
    // and up to a title bar's height down from where it was asked to be.
    const QPoint centre = window.screen()->availableGeometry().center();
    const QPoint slack = closeMinimizes ? QPoint(0, 0) : QPoint(1, titleBar);
    const auto offCentre = [&] {
        return window.frameGeometry().center() - centre;
    };
    QTRY_VERIFY2(qAbs(offCentre().x()) <= slack.x() && qAbs(offCentre().y()) <= slack.y(),
                 qPrintable(u"%1, %2 from the centre"_s.arg(offCentre().x()).arg(offCentre().y())));
}

void TestSettingsOnDesktop::enableAccessibilityTurnsTheBusOn()
{
    PrivateSessionBus bus(PrivateSessionBus::Services::desktop);
    QVERIFY(bus.start());
    std::unique_ptr<X11Display> display = X11Display::open();
    QVERIFY(display);
    X11AccessibilityTrust trust(display.get(), bus.connection());
    QVERIFY(!trust.isProcessTrusted());

    SettingsFixture fixture({}, nullptr, {}, &trust);
    fixture.show();
    RorevPage& page = fixture.page();
    QVERIFY(page.accessibilityMissingLine()->isVisible());
    QTest::mouseClick(page.enableAccessibilityButton(), Qt::LeftButton);
    // Within the watch's 15 s of its own time.
    for (int step = 0; step < 30 && !fixture.view().accessibilityGranted(); ++step) {
        fixture.clock().advance(500ms);
        SettingsFixture::settle();
    }
    QVERIFY(fixture.view().accessibilityGranted());
    QVERIFY(page.accessibilityGrantedLine()->isVisible());
    QVERIFY(!page.accessibilityMissingLine()->isVisible());
}

int main(int argc, char** argv)
{
    // Room for the whole window with its title bar, as on a laptop's screen.
    return execOnPrivateDesktop<TestSettingsOnDesktop>(argc, argv, QByteArrayLiteral("1280x800x24"));
}

#include "TestSettingsOnDesktop.moc"
