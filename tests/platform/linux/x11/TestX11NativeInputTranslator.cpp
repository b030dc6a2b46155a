// Qt's native key and mouse data under X in the stored shortcut's terms, on an Xvfb of the
// test's own whose modifier map a case changes.
#include "PrivateXServer.h"
#include "TestMain.h"
#include "platform/KeyDownEvent.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11NativeInputTranslator.h"

#include <QTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// Each case hands X key codes, state masks or Qt buttons to a translator and compares what comes
// back with mac key codes, event flags or button numbers. The table cases build a fresh translator
// for each row on the one shared display. Two cases keep a single translator while the server
// changes under it: one rewrites the modifier map and puts the old one back at its end, the other
// presses keys from a second connection. The last case has no display at all.
class TestX11NativeInputTranslator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void keys_data();
    void keys();
    void modifiers_data();
    void modifiers();
    void modifiersFollowTheModifierMap();
    void buttons_data();
    void buttons();
    void keysPressedElsewhere();
    void nothingWithoutADisplay();

private:
    // Declared before the display so that it is destroyed after it: the connection closes while
    // its server still exists.
    PrivateXServer m_server;
    std::unique_ptr<X11Display> m_display;
};

// A failure here makes Qt Test skip the cases, which is why they use the display without checking
// it.
void TestX11NativeInputTranslator::initTestCase()
{
    QVERIFY(m_server.start());
    m_display = X11Display::open(m_server.name());
    QVERIFY(m_display);
}

void TestX11NativeInputTranslator::keys_data()
{
    QTest::addColumn<quint32>("xKeycode");
    QTest::addColumn<std::optional<quint16>>("macKeyCode");

    // The key codes are in evdev numbering, the kernel's code plus 8: A is 30 + 8 = 38. Its mac
    // code is 0, so "no key" has to be an empty optional and not zero.
    QTest::newRow("A") << 38u << std::optional<quint16>(0);
    QTest::newRow("Escape") << 9u << std::optional<quint16>(53);
    QTest::newRow("Left Alt") << 64u << std::optional<quint16>(58);
    QTest::newRow("Right Super") << 134u << std::optional<quint16>(54);
    QTest::newRow("F5") << 71u << std::optional<quint16>(96);
    QTest::newRow("a key without a mac code (Print)") << 107u << std::optional<quint16>();
    // X key codes start at 8. Taking the offset of 8 from an unsigned 3 would wrap round to a huge
    // number.
    QTest::newRow("below X's key codes") << 3u << std::optional<quint16>();
}

void TestX11NativeInputTranslator::keys()
{
    QFETCH(quint32, xKeycode);
    QFETCH(std::optional<quint16>, macKeyCode);
    QCOMPARE(X11NativeInputTranslator(m_display.get()).macKeyCode(xKeycode), macKeyCode);
}

void TestX11NativeInputTranslator::modifiers_data()
{
    QTest::addColumn<unsigned>("xState");
    QTest::addColumn<quint64>("flags");

    QTest::newRow("none") << 0u << quint64(0);
    QTest::newRow("shift") << unsigned(ShiftMask) << KeyDownEvent::ShiftFlag;
    // Caps Lock has a flag of its own, unlike Num Lock below, which adds none.
    QTest::newRow("Caps Lock") << unsigned(LockMask) << KeyDownEvent::CapsLockFlag;
    QTest::newRow("control") << unsigned(ControlMask) << KeyDownEvent::ControlFlag;
    QTest::newRow("Alt is option") << unsigned(Mod1Mask) << KeyDownEvent::OptionFlag;
    QTest::newRow("Super is command") << unsigned(Mod4Mask) << KeyDownEvent::CommandFlag;
    QTest::newRow("Num Lock is nothing") << unsigned(Mod2Mask) << quint64(0);
    // Qt's state carries the pointer's buttons and XKB's group as well.
    QTest::newRow("with buttons and a group") << unsigned(ControlMask | Mod1Mask | Button1Mask | (1u << 13))
                                              << (KeyDownEvent::ControlFlag | KeyDownEvent::OptionFlag);
}

void TestX11NativeInputTranslator::modifiers()
{
    QFETCH(unsigned, xState);
    QFETCH(quint64, flags);
    QCOMPARE(X11NativeInputTranslator(m_display.get()).modifierFlags(xState), flags);
}

void TestX11NativeInputTranslator::modifiersFollowTheModifierMap()
{
    // One translator serves the whole case, and is asked once before the map changes, so an answer
    // kept from the old map would show up below.
    const X11NativeInputTranslator translator(m_display.get());
    QCOMPARE(translator.modifierFlags(Mod3Mask), quint64(0));

    // Super moves to Mod3, as some keymaps have it.
    Display* x = m_display->handle();
    // Each call allocates its own copy: this one stays untouched for restoring, the next is
    // edited. Both need XFreeModifiermap.
    XModifierKeymap* original = XGetModifierMapping(x);
    XModifierKeymap* map = XGetModifierMapping(x);
    const KeyCode superL = XKeysymToKeycode(x, XK_Super_L);
    map = XDeleteModifiermapEntry(map, superL, Mod4MapIndex);
    // Inserting may return a larger, newly allocated map, so the result has to replace the
    // pointer.
    map = XInsertModifiermapEntry(map, superL, Mod3MapIndex);
    QCOMPARE(XSetModifierMapping(x, map), MappingSuccess);
    XFreeModifiermap(map);
    QVERIFY(!m_display->sync());

    QCOMPARE(translator.modifierFlags(Mod3Mask), KeyDownEvent::CommandFlag);
    QCOMPARE(XSetModifierMapping(x, original), MappingSuccess);
    XFreeModifiermap(original);
    QVERIFY(!m_display->sync());
    QCOMPARE(translator.modifierFlags(Mod3Mask), quint64(0));
}

void TestX11NativeInputTranslator::buttons_data()
{
    // The number is the position of the button's bit in Qt's flags: BackButton is 0x8, bit 3, and
    // ExtraButton24 is 0x04000000, bit 26. No bit, or two bits at once, gives no number.
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<std::optional<int>>("number");

    QTest::newRow("left") << Qt::LeftButton << std::optional(0);
    QTest::newRow("right") << Qt::RightButton << std::optional(1);
    QTest::newRow("middle") << Qt::MiddleButton << std::optional(2);
    QTest::newRow("back, X button 8") << Qt::BackButton << std::optional(3);
    QTest::newRow("forward, X button 9") << Qt::ForwardButton << std::optional(4);
    QTest::newRow("Qt's last, X button 31") << Qt::ExtraButton24 << std::optional(26);
    QTest::newRow("none") << Qt::NoButton << std::optional<int>();
    QTest::newRow("two at once") << Qt::MouseButton(int(Qt::BackButton) | int(Qt::ForwardButton))
                                 << std::optional<int>();
}

void TestX11NativeInputTranslator::buttons()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(std::optional<int>, number);
    QCOMPARE(X11NativeInputTranslator(m_display.get()).buttonNumber(button), number);
}

void TestX11NativeInputTranslator::keysPressedElsewhere()
{
    // Keys played through XTest on another client: no window of ours sees them.
    const auto injector = X11Display::open(m_server.name());
    QVERIFY(injector);
    Display* x = injector->handle();
    const auto press = [x](KeySym keysym) {
        const KeyCode keycode = XKeysymToKeycode(x, keysym);
        XTestFakeKeyEvent(x, keycode, True, CurrentTime);
        XTestFakeKeyEvent(x, keycode, False, CurrentTime);
        // The server has handled both events once this returns, so the translator, on its own
        // connection, can be asked straight away.
        XSync(x, False);
    };
    const quint32 altL = XKeysymToKeycode(x, XK_Alt_L);
    // Every time the server's clock shows.
    const quint64 from = 0;
    // X times are 32-bit milliseconds, so this is the largest there is.
    const quint64 to = 0xFFFFFFFF;
    X11NativeInputTranslator translator(m_display.get());

    press(XK_a);
    QVERIFY(!translator.otherKeyPressed(altL, from, to));

    translator.startWatchingKeys();
    press(XK_Alt_L);
    // The key passed in does not count as another key, though its press was seen.
    QVERIFY(!translator.otherKeyPressed(altL, from, to));
    press(XK_a);
    QVERIFY(translator.otherKeyPressed(altL, from, to));

    // Watches pair up; each new watch starts with nothing noted.
    translator.startWatchingKeys();
    translator.stopWatchingKeys();
    // Two starts need two stops, so the watch still runs here, and the nested start has not wiped
    // the earlier press of A.
    QVERIFY(translator.otherKeyPressed(altL, from, to));
    translator.stopWatchingKeys();
    QVERIFY(!translator.otherKeyPressed(altL, from, to));
    translator.startWatchingKeys();
    QVERIFY(!translator.otherKeyPressed(altL, from, to));
    translator.stopWatchingKeys();
}

void TestX11NativeInputTranslator::nothingWithoutADisplay()
{
    // With a display both inputs below would give a result (key 38 is A, the mask is shift and
    // option), so the empty answers come from the null display alone.
    const X11NativeInputTranslator translator(nullptr);
    QCOMPARE(translator.macKeyCode(38), std::optional<quint16>());
    QCOMPARE(translator.modifierFlags(ShiftMask | Mod1Mask), quint64(0));
}

TAMSO_TEST_GUILESS_MAIN(TestX11NativeInputTranslator)
#include "TestX11NativeInputTranslator.moc"
