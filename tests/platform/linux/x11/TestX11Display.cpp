// The app's own Xlib connection: errors stay non-fatal and are reported to the caller
// who checks, events reach listeners, and a server that goes away does not end us.
#include "PrivateXServer.h"
#include "TestMain.h"
#include "platform/linux/x11/X11Display.h"

#include <QSignalSpy>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

using namespace Qt::StringLiterals;

class TestX11Display : public QObject
{
    Q_OBJECT

private slots:
    void noServerGivesNoDisplay();
    void protocolErrorsAreRecordedPerConnection();
    void eventsReachListenersAfterSync();
    void eventsQueuedByARoundTripReachListeners();
    void lostServerIsSurvived();
    void xinput2SelectionsAreCountedPerType();
    void rootSelectionsAreCountedPerMask();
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

// A property read, or any other round trip, reads the events that came before its
// reply into Xlib's queue: they still reach listeners at the next turn of the event
// loop, though nothing more comes on the socket.
void TestX11Display::eventsQueuedByARoundTripReachListeners()
{
    auto display = X11Display::open();
    auto other = X11Display::open();
    QVERIFY(display && other);
    Display* x = display->handle();
    const Window root = DefaultRootWindow(x);
    const Atom property = XInternAtom(x, "TAMSO_TEST_ROUND_TRIP", False);
    XSelectInput(x, root, PropertyChangeMask);
    QVERIFY(!display->sync());
    QList<Atom> changed;
    connect(display.get(), &X11Display::event, this, [&](const XEvent* event) {
        if (event->type == PropertyNotify && event->xproperty.window == root) {
            changed.append(event->xproperty.atom);
        }
    });

    // Another client changes the root's property, and the server has told us before
    // it answers our next request.
    const long value = 1;
    XChangeProperty(other->handle(), DefaultRootWindow(other->handle()), property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    QVERIFY(!other->sync());
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QCOMPARE(XGetWindowProperty(x, root, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data),
             Success);
    XFree(data);
    QCOMPARE(XEventsQueued(x, QueuedAlready), 1);
    QTRY_COMPARE_WITH_TIMEOUT(changed, QList<Atom> {property}, 2000);
    XDeleteProperty(other->handle(), DefaultRootWindow(other->handle()), property);
    other->sync();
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

void TestX11Display::xinput2SelectionsAreCountedPerType()
{
    // Keys are pressed: an Xvfb of the test's own.
    PrivateXServer server;
    QVERIFY(server.start());
    auto display = X11Display::open(server.name());
    auto injector = X11Display::open(server.name());
    QVERIFY(display && injector);
    const std::optional<int> opcode = display->xinput2Opcode();
    QVERIFY(opcode);

    // The raw events of each key, with their data fetched for the listener.
    QList<std::pair<int, int>> received;
    connect(display.get(), &X11Display::event, this, [&](const XEvent* event) {
        const XGenericEventCookie& cookie = event->xcookie;
        if (event->type == GenericEvent && cookie.extension == *opcode && cookie.data) {
            received.append({cookie.evtype, static_cast<const XIRawEvent*>(cookie.data)->detail});
        }
    });
    const auto typeA = [&] {
        received.clear();
        XTestFakeKeyEvent(injector->handle(), 38, True, CurrentTime);
        XTestFakeKeyEvent(injector->handle(), 38, False, CurrentTime);
        QVERIFY(!injector->sync());
        display->sync();
    };

    // Two users of the presses, one of the releases.
    QVERIFY(display->selectRootXInput2Events({XI_RawKeyPress, XI_RawKeyRelease}));
    QVERIFY(display->selectRootXInput2Events({XI_RawKeyPress}));
    typeA();
    QCOMPARE(received, (QList<std::pair<int, int>> {{XI_RawKeyPress, 38}, {XI_RawKeyRelease, 38}}));

    // The first user leaves; the second still gets its presses.
    display->deselectRootXInput2Events({XI_RawKeyPress, XI_RawKeyRelease});
    typeA();
    QCOMPARE(received, (QList<std::pair<int, int>> {{XI_RawKeyPress, 38}}));

    display->deselectRootXInput2Events({XI_RawKeyPress});
    typeA();
    QCOMPARE(received, (QList<std::pair<int, int>> {}));
}

// Two users of one connection watch the root window for different events (and one
// of them for the same as the other): each taking its events away leaves the other's.
void TestX11Display::rootSelectionsAreCountedPerMask()
{
    auto display = X11Display::open();
    QVERIFY(display);
    Display* x = display->handle();
    const auto selected = [&] {
        XWindowAttributes attributes {};
        XGetWindowAttributes(x, DefaultRootWindow(x), &attributes);
        return attributes.your_event_mask;
    };

    display->selectRootEvents(PropertyChangeMask);
    display->selectRootEvents(SubstructureNotifyMask | PropertyChangeMask);
    QCOMPARE(selected(), SubstructureNotifyMask | PropertyChangeMask);
    display->deselectRootEvents(SubstructureNotifyMask | PropertyChangeMask);
    QCOMPARE(selected(), PropertyChangeMask);
    display->deselectRootEvents(SubstructureNotifyMask); // once too often: nothing changes
    QCOMPARE(selected(), PropertyChangeMask);
    display->deselectRootEvents(PropertyChangeMask);
    QCOMPARE(selected(), long(NoEventMask));
}

TAMSO_TEST_GUILESS_MAIN(TestX11Display)
#include "TestX11Display.moc"
