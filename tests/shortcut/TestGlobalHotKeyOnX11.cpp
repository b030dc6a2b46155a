// The global shortcut on a real X server: an Xvfb of the test's own (shortcuts take the
// keyboard and the pointer), input played through XTest from another connection, and
// another process's window that reports what reaches it.
#include "KeyEventReporter.h"
#include "PrivateXServer.h"
#include "TestMain.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11HotKeyGrabber.h"
#include "shortcut/GlobalHotKey.h"

#include <QTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

using namespace Qt::StringLiterals;

namespace {

// Key code 49 is Space, and Option is played on the X keyboard as Alt, so the tests press it as
// Alt_L and space.
const ShortcutConfiguration altSpace {ShortcutTrigger::keyCombo(49, CarbonModifiers::Option)};
// The tests play key code 54 as Super_R. As a lone modifier it fires on release, unlike the other
// two shortcuts, which fire on the press.
const ShortcutConfiguration rightCommand {ShortcutTrigger::modifierKey(54)};
const ShortcutConfiguration mouse4 {ShortcutTrigger::mouseButton(3)}; // X button 8

// Compared word for word with the description of the thrown error, so a change of that text has to
// be made here too.
const QString unavailableText = u"This shortcut is already used by the desktop or another app. Choose another one."_s;

} // namespace

// Input goes in through m_injector and the grabs are made on m_display, two connections to one
// server, so the order between them has to be forced by round trips. listen() registers a shortcut
// whose action raises m_actions, play() sends input and samples that count after each step, and
// m_reporter shows which events got past the grabs. The server, connections and reporter are set
// up once and shared, while init() and cleanup() reset counts and keys around each data row.
class TestGlobalHotKeyOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keyComboFiresOncePerPress_data();
    void keyComboFiresOncePerPress();
    void typingReachesTheAppWhileTheChordIsHeld();
    void loneModifier_data();
    void loneModifier();
    void mouseButton();
    void takenShortcutIsUnavailable_data();
    void takenShortcutIsUnavailable();
    void destroyedListenerFreesItsShortcut_data();
    void destroyedListenerFreesItsShortcut();
    void unavailableWithoutSuchKeyOrDisplay_data();
    void unavailableWithoutSuchKeyOrDisplay();
    void pendingActionGoesWithTheListener();
    void xButtons_data();
    void xButtons();
    void cleanupTestCase();

private:
    // Throws GlobalHotKeyError when the shortcut cannot be had. A null grabber means m_grabber.
    // The result must be kept in a variable, because its destruction ends the listening.
    std::unique_ptr<GlobalHotKey> listen(const ShortcutConfiguration& shortcut, X11HotKeyGrabber* grabber = nullptr);
    // Plays space-separated steps: "+Alt_L" presses a key by its keysym name, "-Alt_L"
    // releases it, "+Super_R/2" presses it on a second keyboard, "+button8" and
    // "-button8" press and release a pointer button. Returns the number of actions after
    // each step.
    QList<int> play(const QString& steps);
    // Every event played so far has reached our connection and every action has run.
    void settle();
    // Types `x` and waits until the reporter got it: everything played before has
    // reached it, or never will.
    bool reporterCaughtUp();
    QString reported(const char* what, const QString& keysymName);
    int keycode(const QString& keysymName) const;

    // Members are destroyed from the bottom up: the grabber goes before the display it points to,
    // and both connections close before the server they are connected to ends.
    PrivateXServer m_server;
    std::unique_ptr<X11Display> m_display;
    std::unique_ptr<X11HotKeyGrabber> m_grabber;
    std::unique_ptr<X11Display> m_injector;
    // Opened on the injector's connection, so it is closed in cleanupTestCase() while that
    // connection still exists. It stays null if the setup fails earlier.
    XDevice* m_secondKeyboard = nullptr;
    KeyEventReporter m_reporter;
    // Raised by the action that listen() hands to each hot key, and set back to 0 in init(), so
    // the expected counts start from zero in each data row.
    int m_actions = 0;
};

void TestGlobalHotKeyOnX11::initTestCase()
{
    QVERIFY(m_server.start());
    m_display = X11Display::open(m_server.name());
    // A connection of its own, so that syncing the played input does not read the events meant for
    // m_display.
    m_injector = X11Display::open(m_server.name());
    QVERIFY(m_display && m_injector);
    int event = 0, error = 0, major = 0, minor = 0;
    QVERIFY2(XTestQueryExtension(m_injector->handle(), &event, &error, &major, &minor), "no XTest");
    m_grabber = std::make_unique<X11HotKeyGrabber>(m_display.get());

    // A second keyboard: a second master device pair comes with a synthetic keyboard of
    // its own, whose keys are up or down apart from the first one's.
    Display* x = m_injector->handle();
    // Both variables are passed in as well as out, and the XTest query above has just overwritten
    // them, so the wanted XInput version 2.2 is set again before it is announced.
    major = 2;
    minor = 2;
    QCOMPARE(XIQueryVersion(x, &major, &minor), Success);
    // The first True lets the new pair send core events, which is what ordinary X clients receive,
    // and the second enables it at once.
    XIAddMasterInfo addMaster {XIAddMaster, const_cast<char*>("second"), True, True};
    XIChangeHierarchy(x, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&addMaster), 1);
    // The request is sent without waiting for an answer. The round trip makes sure the devices
    // exist before they are listed, and brings in any error the request caused.
    QVERIFY(!m_injector->sync());
    int devices = 0;
    XIDeviceInfo* info = XIQueryDevice(x, XIAllDevices, &devices);
    for (int i = 0; i < devices; ++i) {
        // The server derives the name from the master's: "second" gets an XTEST keyboard called
        // "second XTEST keyboard". Changing the name above means changing this text.
        if (qstrcmp(info[i].name, "second XTEST keyboard") == 0) {
            // XTestFakeDeviceKeyEvent takes an opened XDevice, not a device number, hence the
            // older XInput call next to the XInput2 listing.
            m_secondKeyboard = XOpenDevice(x, info[i].deviceid);
        }
    }
    XIFreeDeviceInfo(info);
    QVERIFY(m_secondKeyboard);
    QVERIFY2(m_reporter.start(m_server.name()), "the reporter window did not get the focus");
}

void TestGlobalHotKeyOnX11::init()
{
    m_actions = 0;
    m_reporter.clear();
}

void TestGlobalHotKeyOnX11::cleanup()
{
    // A failed test may leave keys down, locks on or keys repeating fast.
    Display* x = m_injector->handle();
    // Releases are sent whether or not the key is down. An Alt_L left pressed by a failed row
    // would turn a lone Space of the next row into the chord.
    for (const QString& name : {u"Alt_L"_s, u"space"_s, u"Super_R"_s, u"Shift_L"_s, u"c"_s, u"a"_s}) {
        XTestFakeKeyEvent(x, keycode(name), False, CurrentTime);
    }
    for (const unsigned button : {8u, 9u}) {
        XTestFakeButtonEvent(x, button, False, CurrentTime);
    }
    // The mask names both locks and the value sets neither, so Caps Lock and Num Lock are both
    // switched off.
    XkbLockModifiers(x, XkbUseCoreKbd, LockMask | Mod2Mask, 0);
    // Undoes the fast rate of the "held until it repeats" rows: 660 ms before the first repeat,
    // then one every 40 ms.
    XkbSetAutoRepeatRate(x, XkbUseCoreKbd, 660, 40);
    // The releases above may themselves produce events. They are read and handled now, before
    // init() zeroes the count for the next row.
    settle();
}

std::unique_ptr<GlobalHotKey> TestGlobalHotKeyOnX11::listen(const ShortcutConfiguration& shortcut,
                                                            X11HotKeyGrabber* grabber)
{
    return std::make_unique<GlobalHotKey>(
        grabber ? *grabber : *m_grabber, [] { return true; }, shortcut, [this] { ++m_actions; });
}

int TestGlobalHotKeyOnX11::keycode(const QString& keysymName) const
{
    // A name X does not know, or a keysym that is on no key, gives keycode 0 and no error, so a
    // misspelt step shows up only as a failed expectation.
    return XKeysymToKeycode(m_injector->handle(), XStringToKeysym(keysymName.toLatin1().constData()));
}

QList<int> TestGlobalHotKeyOnX11::play(const QString& steps)
{
    QList<int> actions;
    for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
        // Anything that does not start with a plus counts as a release.
        const bool down = step.startsWith(u'+');
        const QString name = step.mid(1);
        if (name.startsWith(u"button"_s)) {
            // The digits after "button" are the X button number, so "+button8" presses button 8.
            XTestFakeButtonEvent(m_injector->handle(), name.mid(6).toUInt(), down, CurrentTime);
        } else if (name.endsWith(u"/2"_s)) {
            // "Super_R/2" loses its last two characters, and the remaining "Super_R" is looked up
            // like any other key. Only the device that sends the event differs.
            XTestFakeDeviceKeyEvent(m_injector->handle(), m_secondKeyboard, keycode(name.chopped(2)), down, nullptr, 0,
                                    CurrentTime);
        } else {
            XTestFakeKeyEvent(m_injector->handle(), keycode(name), down, CurrentTime);
        }
        // Settling after each step ties an action to the step that caused it: "+button8 -button8"
        // gives {1, 1} when the press fires, and would give {0, 1} if the release did.
        settle();
        actions.append(m_actions);
    }
    return actions;
}

void TestGlobalHotKeyOnX11::settle()
{
    // Once the server answered the injector, it has sent us the events those steps made;
    // our own round trip reads and dispatches them; the actions are queued behind.
    XSync(m_injector->handle(), False);
    m_display->sync();
    QCoreApplication::processEvents();
}

bool TestGlobalHotKeyOnX11::reporterCaughtUp()
{
    play(u"+x -x"_s);
    // The release is the later of the two events, so the press has arrived as well. The reporter's
    // lines are cleared in init(), so an `x` from an earlier row cannot satisfy the wait.
    return m_reporter.waitFor(reported("key-release", u"x"_s));
}

QString TestGlobalHotKeyOnX11::reported(const char* what, const QString& keysymName)
{
    // Builds a line in the reporter's own format, such as "key-press 65" on a server where the key
    // has keycode 65. It must match that format exactly.
    return QString::fromLatin1(what) + u' ' + QString::number(keycode(keysymName));
}

void TestGlobalHotKeyOnX11::keyComboFiresOncePerPress_data()
{
    QTest::addColumn<unsigned>("locks");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("holdUntilRepeat");

    // X matches a key grab against the exact modifier state, locks included, so Alt+Space with
    // Caps Lock on is a different combination from Alt+Space without it. Each of the four states
    // is tried.
    const QList<std::pair<const char*, unsigned>> lockStates {
        {"no lock", 0}, {"Caps Lock", LockMask}, {"Num Lock", Mod2Mask}, {"Caps and Num Lock", LockMask | Mod2Mask}};
    for (const auto& [name, locks] : lockStates) {
        QTest::addRow("%s, pressed and released", name) << locks << u"+Alt_L +space -space -Alt_L"_s << false;
        // There is no release between the two presses of Space, so they belong to one hold and
        // must give one action.
        QTest::addRow("%s, pressed twice without release", name)
            << locks << u"+Alt_L +space +space -space -Alt_L"_s << false;
        QTest::addRow("%s, held until it repeats", name) << locks << u"+Alt_L +space -space -Alt_L"_s << true;
    }
}

void TestGlobalHotKeyOnX11::keyComboFiresOncePerPress()
{
    QFETCH(unsigned, locks);
    QFETCH(QString, steps);
    QFETCH(bool, holdUntilRepeat);

    // The mask covers both locks, so the ones missing from `locks` are turned off: with LockMask
    // alone, Caps Lock goes on and Num Lock goes off.
    XkbLockModifiers(m_injector->handle(), XkbUseCoreKbd, LockMask | Mod2Mask, locks);
    const auto hotKey = listen(altSpace);

    // The grab fires again on every repeat of a held key; count what comes to us.
    int pressesSeen = 0;
    const int space = keycode(u"space"_s);
    connect(m_display.get(), &X11Display::event, this,
            [&](const XEvent* event) { pressesSeen += event->type == KeyPress && int(event->xkey.keycode) == space; });
    QStringList stepList = steps.split(u' ');
    if (holdUntilRepeat) {
        // The first repeat comes after 50 ms and the next ones every 20 ms, so the 300 ms wait
        // leaves room for about twelve: (300 - 50) / 20.
        XkbSetAutoRepeatRate(m_injector->handle(), XkbUseCoreKbd, 50, 20);
        // The first two steps press Alt_L and space. The other two release them after the wait, so
        // the key stays down all the while.
        play(stepList.mid(0, 2).join(u' '));
        QTest::qWait(300);
        settle();
        play(stepList.mid(2).join(u' '));
        // Without a repeat the row would pass without having tested anything, as a single press
        // gives one action anyway.
        QVERIFY2(pressesSeen > 1, "the key did not repeat");
    } else {
        play(steps);
    }
    // Only the actions matter from here on. The null slot drops every connection from this signal
    // to the test object.
    disconnect(m_display.get(), &X11Display::event, this, nullptr);
    QCOMPARE(m_actions, 1);

    // A second press after the release counts again.
    play(u"+Alt_L +space -space -Alt_L"_s);
    QCOMPARE(m_actions, 2);

    QVERIFY(reporterCaughtUp());
    // A missing line proves something only once the reporter has caught up, hence the wait first.
    // The Alt_L line below shows that the reporter was listening at the time of the chord.
    QVERIFY2(!m_reporter.lines().contains(reported("key-press", u"space"_s)), "the application got the chord");
    QVERIFY(m_reporter.lines().contains(reported("key-press", u"Alt_L"_s)));
}

// A key grab becomes an active grab of the whole keyboard while its key is down, and would then
// send every other key to the grabbing client. The A played here must reach the focused window
// although Space is still held.
void TestGlobalHotKeyOnX11::typingReachesTheAppWhileTheChordIsHeld()
{
    const auto hotKey = listen(altSpace);
    play(u"+Alt_L +space"_s);
    QCOMPARE(m_actions, 1);

    // Our own typing while the user still holds the chord.
    play(u"+a -a"_s);
    QVERIFY(m_reporter.waitFor(reported("key-press", u"a"_s)));
    QVERIFY(m_reporter.waitFor(reported("key-release", u"a"_s)));

    play(u"-space -Alt_L"_s);
    QCOMPARE(m_actions, 1);
}

void TestGlobalHotKeyOnX11::loneModifier_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QList<int>>("actionsAfterEachStep");

    // Each list has one count per step: 0 after the press, 1 after the release. The press alone
    // cannot fire, because a combination may still follow.
    QTest::newRow("pressed and released alone fires on the release") << u"+Super_R -Super_R"_s << QList<int> {0, 1};
    QTest::newRow("with C: an ordinary combination") << u"+Super_R +c -c -Super_R"_s << QList<int> {0, 0, 0, 0};
    QTest::newRow("another modifier pressed and released meanwhile")
        << u"+Super_R +Shift_L -Shift_L -Super_R"_s << QList<int> {0, 0, 0, 0};
    QTest::newRow("another modifier held from before, released meanwhile")
        << u"+Shift_L +Super_R -Shift_L -Super_R"_s << QList<int> {0, 0, 0, 0};
    // An ordinary key that was down before the modifier does not spoil it, unlike the Shift in the
    // row above: the count reaches 1 on the last step.
    QTest::newRow("an ordinary key held from before, released meanwhile")
        << u"+a +Super_R -a -Super_R"_s << QList<int> {0, 0, 0, 1};
    // One keyboard never reports a second press of a held modifier; two keyboards do.
    QTest::newRow("pressed again on a second keyboard while held, after C")
        << u"+Super_R +c -c +Super_R/2 -Super_R/2 -Super_R"_s << QList<int> {0, 0, 0, 0, 0, 0};
    // The C spoils only the hold it was pressed in. The second press of Super_R starts afresh, and
    // its release fires.
    QTest::newRow("alone again after a combination")
        << u"+Super_R +c -c -Super_R +Super_R -Super_R"_s << QList<int> {0, 0, 0, 0, 0, 1};
}

void TestGlobalHotKeyOnX11::loneModifier()
{
    QFETCH(QString, steps);
    QFETCH(QList<int>, actionsAfterEachStep);

    const auto hotKey = listen(rightCommand);
    QCOMPARE(play(steps), actionsAfterEachStep);

    // The modifier is only watched: every key of the focused keyboard reaches the
    // application, the trigger too.
    QVERIFY(reporterCaughtUp());
    for (const QString& step : steps.split(u' ')) {
        // Steps on the second keyboard are left out, as the reporter's focus belongs to the first
        // one.
        if (step.startsWith(u'+') && !step.endsWith(u"/2"_s)) {
            QVERIFY2(m_reporter.lines().contains(reported("key-press", step.mid(1))), qPrintable(step));
        }
    }
}

void TestGlobalHotKeyOnX11::mouseButton()
{
    const QPoint centre = m_reporter.geometry().center();
    // Button events go to the window under the pointer, so the pointer is placed over the reporter
    // first. Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(m_injector->handle(), -1, centre.x(), centre.y(), CurrentTime);
    const auto hotKey = listen(mouse4);

    // A mouse button fires on the press, so the count rises at steps one and three and stays put
    // on the releases.
    QCOMPARE(play(u"+button8 -button8 +button8 -button8"_s), (QList<int> {1, 1, 2, 2}));

    // Other buttons are left alone; they arrive after anything of button 8 would have.
    play(u"+button9 -button9"_s);
    QVERIFY(m_reporter.waitFor(u"button-release 9"_s));
    QVERIFY(m_reporter.lines().contains(u"button-press 9"_s));
    QVERIFY(!m_reporter.lines().contains(u"button-press 8"_s));
    QVERIFY(!m_reporter.lines().contains(u"button-release 8"_s));
    QCOMPARE(m_actions, 2);
}

void TestGlobalHotKeyOnX11::takenShortcutIsUnavailable_data()
{
    QTest::addColumn<ShortcutConfiguration>("shortcut");
    QTest::addColumn<unsigned>("otherClientsModifiers");

    // Another client holds Space with one of the modifier states we need, or button 8
    // with shift.
    QTest::newRow("Alt+Space") << altSpace << unsigned(Mod1Mask);
    // The other client holds just one of the four lock variants, with plain Alt+Space still free.
    // That one conflict has to refuse the shortcut as a whole.
    QTest::newRow("Alt+Space with Caps Lock") << altSpace << unsigned(Mod1Mask | LockMask);
    QTest::newRow("Alt+Space with Num Lock") << altSpace << unsigned(Mod1Mask | Mod2Mask);
    QTest::newRow("Alt+Space with both locks") << altSpace << unsigned(Mod1Mask | LockMask | Mod2Mask);
    QTest::newRow("mouse 4 with shift") << mouse4 << unsigned(ShiftMask);
}

void TestGlobalHotKeyOnX11::takenShortcutIsUnavailable()
{
    QFETCH(ShortcutConfiguration, shortcut);
    QFETCH(unsigned, otherClientsModifiers);

    const auto other = X11Display::open(m_server.name());
    QVERIFY(other);
    Display* x = other->handle();
    const Window root = DefaultRootWindow(x);
    const bool key = shortcut == altSpace;
    const int space = keycode(u"space"_s);
    if (key) {
        XGrabKey(x, space, otherClientsModifiers, root, False, GrabModeAsync, GrabModeAsync);
    } else {
        XGrabButton(x, 8, otherClientsModifiers, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0, 0);
    }
    // The server handles separate connections in no fixed order. The round trip makes sure the
    // other client's grab stands before listen() tries its own.
    QVERIFY(!other->sync());

    try {
        // The call is expected to throw. If it returned, the hot key would be destroyed at once
        // and the next line would fail the test.
        listen(shortcut);
        QFAIL("registered a shortcut another client holds");
    } catch (const GlobalHotKeyError& error) {
        QCOMPARE(error, GlobalHotKeyError::unavailable());
        QCOMPARE(error.description(), unavailableText);
    }

    // Nothing of ours stayed: the other client can take every variant.
    if (key) {
        for (const unsigned locks : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)}) {
            // One of these is the variant this client already holds. An X client may repeat its
            // own grab, so only a grab left behind by the failed listen() can cause an error.
            XGrabKey(x, space, Mod1Mask | locks, root, False, GrabModeAsync, GrabModeAsync);
        }
    } else {
        // AnyModifier asks for every modifier state at once and is refused if another client holds
        // even one of them, so a single call covers all variants.
        XGrabButton(x, 8, AnyModifier, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0, 0);
    }
    QVERIFY(!other->sync());
}

void TestGlobalHotKeyOnX11::destroyedListenerFreesItsShortcut_data()
{
    QTest::addColumn<ShortcutConfiguration>("shortcut");
    QTest::addColumn<QString>("steps");

    QTest::newRow("key combination") << altSpace << u"+Alt_L +space -space -Alt_L"_s;
    QTest::newRow("mouse button") << mouse4 << u"+button8 -button8"_s;
}

void TestGlobalHotKeyOnX11::destroyedListenerFreesItsShortcut()
{
    QFETCH(ShortcutConfiguration, shortcut);
    QFETCH(QString, steps);

    // Another instance of the app, on its own connection.
    const auto otherDisplay = X11Display::open(m_server.name());
    QVERIFY(otherDisplay);
    X11HotKeyGrabber otherGrabber(otherDisplay.get());

    auto first = listen(shortcut);
    // The shortcut belongs to the first listener, which is on a different connection, so the
    // second instance is turned away as a foreign client would be.
    QVERIFY_THROWS_EXCEPTION(GlobalHotKeyError, listen(shortcut, &otherGrabber));
    first.reset();

    // Succeeds only if destroying the first listener has already made the server drop its grabs,
    // since this request comes from another connection.
    const auto second = listen(shortcut, &otherGrabber);
    play(steps);
    // play() reads m_display alone. The second listener's events wait on the other connection and
    // are read here, so the count is checked at the end and not per step.
    otherDisplay->sync();
    QCoreApplication::processEvents();
    QCOMPARE(m_actions, 1);
}

void TestGlobalHotKeyOnX11::unavailableWithoutSuchKeyOrDisplay_data()
{
    QTest::addColumn<ShortcutConfiguration>("shortcut");
    QTest::addColumn<bool>("hasDisplay");
    QTest::addColumn<bool>("registers");

    QTest::newRow("fn in a combination") << ShortcutConfiguration {ShortcutTrigger::keyCombo(63,
                                                                                             CarbonModifiers::Option)}
                                         << true << false;
    QTest::newRow("fn alone") << ShortcutConfiguration {ShortcutTrigger::modifierKey(63)} << true << false;
    QTest::newRow("unknown key code") << ShortcutConfiguration {ShortcutTrigger::keyCombo(52, CarbonModifiers::Command)}
                                      << true << false;
    // Button 0 has no X button to grab, as the "left" row of xButtons_data() shows, yet it is
    // registered and not refused as the keys above are.
    QTest::newRow("left button, accepted") << ShortcutConfiguration {ShortcutTrigger::mouseButton(0)} << true << true;
    QTest::newRow("key combination without X") << altSpace << false << false;
    QTest::newRow("lone modifier without X") << rightCommand << false << false;
    QTest::newRow("mouse button without X") << mouse4 << false << false;
}

void TestGlobalHotKeyOnX11::unavailableWithoutSuchKeyOrDisplay()
{
    QFETCH(ShortcutConfiguration, shortcut);
    QFETCH(bool, hasDisplay);
    QFETCH(bool, registers);

    // A grabber without a display can be built and called. The refusal comes when a shortcut is
    // registered, with the same error as for a taken one.
    X11HotKeyGrabber noDisplay(nullptr);
    try {
        listen(shortcut, hasDisplay ? m_grabber.get() : &noDisplay);
        QVERIFY2(registers, "registered");
    } catch (const GlobalHotKeyError& error) {
        QVERIFY2(!registers, qPrintable(error.description()));
        QCOMPARE(error, GlobalHotKeyError::unavailable());
    }
}

void TestGlobalHotKeyOnX11::pendingActionGoesWithTheListener()
{
    auto hotKey = listen(altSpace);
    // Sent by hand because play() settles after each step, which would run the queued action
    // before the listener could be destroyed.
    XTestFakeKeyEvent(m_injector->handle(), keycode(u"Alt_L"_s), True, CurrentTime);
    XTestFakeKeyEvent(m_injector->handle(), keycode(u"space"_s), True, CurrentTime);
    XSync(m_injector->handle(), False);
    m_display->sync();
    // It fired, but the action waits for the event loop, and the listener goes first.
    hotKey.reset();
    QCoreApplication::processEvents();
    QCOMPARE(m_actions, 0);
}

void TestGlobalHotKeyOnX11::xButtons_data()
{
    QTest::addColumn<int>("buttonNumber");
    QTest::addColumn<std::optional<unsigned>>("xButton");

    QTest::newRow("left") << 0 << std::optional<unsigned>();
    QTest::newRow("right") << 1 << std::optional<unsigned>();
    // Left and right have no X button here and middle is 2. From 3 upwards the X number is five
    // higher, as X uses 4 to 7 for scrolling: 3 gives 8 and 4 gives 9.
    QTest::newRow("middle") << 2 << std::optional(2u);
    QTest::newRow("mouse 4, back") << 3 << std::optional(8u);
    QTest::newRow("mouse 5, forward") << 4 << std::optional(9u);
    QTest::newRow("X's last button") << 250 << std::optional(255u);
    // 251 + 5 would be 256, which is past 255, the largest number that fits the eight bits X has
    // for a button.
    QTest::newRow("beyond X's buttons") << 251 << std::optional<unsigned>();
    QTest::newRow("negative") << -1 << std::optional<unsigned>();
}

void TestGlobalHotKeyOnX11::xButtons()
{
    QFETCH(int, buttonNumber);
    QFETCH(std::optional<unsigned>, xButton);
    QCOMPARE(X11HotKeyGrabber::xButton(buttonNumber), xButton);
}

void TestGlobalHotKeyOnX11::cleanupTestCase()
{
    // Also runs after a failed initTestCase(), when the device may never have been opened.
    if (m_secondKeyboard) {
        XCloseDevice(m_injector->handle(), m_secondKeyboard);
    }
}

TAMSO_TEST_GUILESS_MAIN(TestGlobalHotKeyOnX11)
#include "TestGlobalHotKeyOnX11.moc"
