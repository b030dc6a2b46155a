// The app's own Xlib connection: errors stay non-fatal and are reported to the caller
// who checks, events reach listeners, and a server that goes away does not end us.
#include "PrivateXServer.h"
#include "platform/linux/X11Display.h"

#include <QSignalSpy>
#include <QTest>

#include <X11/Xlib.h>

using namespace Qt::StringLiterals;

class TestX11Display : public QObject
{
    Q_OBJECT

private slots:
    void noServerGivesNoDisplay();
    void protocolErrorsAreRecordedPerConnection();
    void eventsReachListenersAfterSync();
    void lostServerIsSurvived();
};

void TestX11Display::noServerGivesNoDisplay()
{
    QVERIFY(!X11Display::open(":4711"_ba));
}

void TestX11Display::protocolErrorsAreRecordedPerConnection()
{
    auto first = X11Display::open();
    auto second = X11Display::open();
    QVERIFY(first && second);

    // A window that does not exist: BadWindow, which Xlib's default handler would exit on.
    XMapWindow(first->handle(), 0x1fffffff);
    const std::optional<X11Display::Error> error = first->sync();
    QVERIFY(error);
    QCOMPARE(int(error->errorCode), BadWindow);
    QCOMPARE(int(error->requestCode), 8); // X_MapWindow
    QCOMPARE(error->resourceId, 0x1fffffffUL);

    // Taken once; the other connection never saw it.
    QVERIFY(!first->sync());
    QVERIFY(!second->sync());
}

void TestX11Display::eventsReachListenersAfterSync()
{
    auto display = X11Display::open();
    QVERIFY(display);
    Display* x = display->handle();
    const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(x, window, StructureNotifyMask);

    QList<int> types;
    connect(display.get(), &X11Display::event, this, [&](const XEvent* event) {
        if (event->xany.window == window) {
            types.append(event->type);
        }
    });
    XMapWindow(x, window);
    XDestroyWindow(x, window);
    // The round trip reads both notices into Xlib's queue, where the socket notifier no
    // longer sees them: sync itself must hand them on.
    QVERIFY(!display->sync());
    QCOMPARE(types, (QList<int> {MapNotify, UnmapNotify, DestroyNotify}));
}

void TestX11Display::lostServerIsSurvived()
{
    PrivateXServer server;
    if (!server.start()) {
        QSKIP("Xvfb could not be started");
    }
    auto display = X11Display::open(server.name());
    QVERIFY(display);
    QSignalSpy lost(display.get(), &X11Display::connectionLost);

    server.kill();
    display->sync();
    QVERIFY(display->isLost());
    QVERIFY(lost.wait(2000));

    // Every later call is harmless, and the signal came once.
    display->sync();
    display->dispatchPending();
    QTest::qWait(50);
    QCOMPARE(lost.size(), 1);
}

QTEST_GUILESS_MAIN(TestX11Display)
#include "TestX11Display.moc"
