// The caret glow's window on a real X server: a click on it, even on its bar,
// reaches the application below, and the keyboard focus stays there.
#include "TargetApp.h"
#include "TestMain.h"
#include "overlay/CaretGlowController.h"
#include "overlay/CaretGlowModel.h"
#include "overlay/CaretGlowView.h"
#include "overlay/CaretGlowWindow.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "platform/linux/desktop/SystemClock.h"
#include "platform/linux/x11/X11Display.h"

#include <QApplication>
#include <QJsonObject>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestCaretGlowOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void clicksPassThroughAndTheFocusStays_data();
    void clicksPassThroughAndTheFocusStays();
};

// The flag goes to orderFront(). The clicked point lies on the bar in both rows, so even the
// masked window has a drawn part under the pointer.
void TestCaretGlowOnX11::clicksPassThroughAndTheFocusStays_data()
{
    QTest::addColumn<bool>("compositing");

    QTest::newRow("with a compositor") << true;
    QTest::newRow("without one: masked to the bar") << false;
}

void TestCaretGlowOnX11::clicksPassThroughAndTheFocusStays()
{
    QFETCH(bool, compositing);
    const std::unique_ptr<X11Display> display = X11Display::open();
    QVERIFY(display);
    TargetApp target;
    QVERIFY(target.start());
    // The target first gets its keyboard focus on the field named line, so that finding it on
    // plain afterwards can only come from the click.
    target.request(u"activate"_s);
    QVERIFY(target.waitForEvent([](const QJsonObject& e) { return e.value(u"active"_s).toBool(); }));
    target.request(u"focus"_s, {{u"field"_s, u"line"_s}});
    QVERIFY(TargetApp::waitUntil([&] { return target.request(u"state"_s).value(u"focus"_s).toString() == u"line"_s; },
                                 10s));
    const QJsonObject plain = target.request(u"geometry"_s, {{u"field"_s, u"plain"_s}}).value(u"frame"_s).toObject();
    const QPoint plainCentre(plain.value(u"x"_s).toInt() + plain.value(u"width"_s).toInt() / 2,
                             plain.value(u"y"_s).toInt() + plain.value(u"height"_s).toInt() / 2);

    // The glow over the plain-text field, its bar on the point clicked.
    SystemClock clock;
    QtScheduler scheduler;
    CaretGlowModel model;
    CaretGlowWindow window(model, clock, scheduler);
    model.setKind(CaretGlowKind::caret(18));
    model.setActive(true);
    model.setSpeaking(true);
    model.setPresent(true);
    // The bar's centre is in the view's coordinates; subtracting it from the clicked point gives
    // the window position that puts the bar there.
    const QPoint barCentre = window.view().barRect().center().toPoint();
    window.setFrame(QRect(plainCentre - barCentre, CaretGlowController::roomyFrameSize(QSize(52, 66))));
    window.orderFront(compositing);
    // The click waits until the window is exposed. Sent sooner, it could reach the field with no
    // glow in between and prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Display* x = display->handle();
    // Screen -1 is the one the pointer is on, and CurrentTime, which is 0, means no delay. The
    // sync() below keeps the three requests from waiting in Xlib's buffer.
    XTestFakeMotionEvent(x, -1, plainCentre.x(), plainCentre.y(), CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    display->sync();

    // The target handles the click in its own time, so its focus is polled for up to 10 s and not
    // read once.
    QVERIFY(TargetApp::waitUntil([&] { return target.request(u"state"_s).value(u"focus"_s).toString() == u"plain"_s; },
                                 10s));
    QVERIFY(target.request(u"state"_s).value(u"active"_s).toBool());
    // No focus window here means that neither showing the glow nor clicking on it brought the
    // keyboard focus to this application.
    QVERIFY(!QApplication::focusWindow());
    QVERIFY(window.isVisible());
}

TAMSO_TEST_MAIN(TestCaretGlowOnX11)
#include "TestCaretGlowOnX11.moc"
