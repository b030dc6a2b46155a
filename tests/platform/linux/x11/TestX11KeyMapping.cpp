// Where the keys and modifiers of a stored shortcut are on a real X server: an Xvfb of
// the test's own, whose keymap and modifier map the cases change.
#include "PrivateXServer.h"
#include "TestMain.h"
#include "platform/CarbonModifiers.h"
#include "platform/linux/x11/MacKeyCodes.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11KeyMapping.h"

#include <QProcess>
#include <QSet>
#include <QTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace Qt::StringLiterals;

class TestX11KeyMapping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void keysOfStoredShortcuts_data();
    void keysOfStoredShortcuts();
    void everyKeyIsFoundUnderEitherNumbering();
    void modifierMasks_data();
    void modifierMasks();
    void modifierMasksFollowTheModifierMap();

private:
    // Loads the US layout with the given key numbering ("evdev", "xfree86").
    void loadKeymap(const QString& keycodes);
    // Moves every key that types `keysym` first to one modifier (ShiftMapIndex …
    // Mod5MapIndex), or to none when -1.
    void moveToModifier(KeySym keysym, int modifier);

    PrivateXServer m_server;
    std::unique_ptr<X11Display> m_display;
};

void TestX11KeyMapping::initTestCase()
{
    QVERIFY(m_server.start());
    m_display = X11Display::open(m_server.name());
    QVERIFY(m_display);
}

void TestX11KeyMapping::init()
{
    loadKeymap(u"evdev"_s);
}

void TestX11KeyMapping::loadKeymap(const QString& keycodes)
{
    QProcess setxkbmap;
    setxkbmap.start(u"setxkbmap"_s, {u"-display"_s, QString::fromLatin1(m_server.name()), u"-keycodes"_s, keycodes,
                                     u"-layout"_s, u"us"_s});
    QVERIFY2(setxkbmap.waitForFinished(20000), "setxkbmap did not finish");
    QVERIFY2(setxkbmap.exitStatus() == QProcess::NormalExit && setxkbmap.exitCode() == 0,
             setxkbmap.readAllStandardError().constData());
    m_display->sync();
}

void TestX11KeyMapping::moveToModifier(KeySym keysym, int modifier)
{
    Display* x = m_display->handle();
    XModifierKeymap* map = XGetModifierMapping(x);
    int minKeycode = 0;
    int maxKeycode = 0;
    XDisplayKeycodes(x, &minKeycode, &maxKeycode);
    for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode) {
        if (XkbKeycodeToKeysym(x, KeyCode(keycode), 0, 0) != keysym) {
            continue;
        }
        for (int other = 0; other < 8; ++other) {
            map = XDeleteModifiermapEntry(map, KeyCode(keycode), other);
        }
        if (modifier >= 0) {
            map = XInsertModifiermapEntry(map, KeyCode(keycode), modifier);
        }
    }
    QCOMPARE(XSetModifierMapping(x, map), MappingSuccess);
    XFreeModifiermap(map);
    QVERIFY(!m_display->sync());
}

void TestX11KeyMapping::keysOfStoredShortcuts_data()
{
    QTest::addColumn<QString>("keycodes");
    QTest::addColumn<quint32>("macKeyCode");
    QTest::addColumn<std::optional<quint32>>("xKeycode");
    QTest::addColumn<QByteArray>("keysym");

    // On servers that do not number keys as the kernel does, the key is found by what it
    // types: the modifiers and arrows sit elsewhere there.
    for (const QString& keycodes : {u"evdev"_s, u"xfree86"_s}) {
        const bool evdev = keycodes == u"evdev"_s;
        const QByteArray numbering = keycodes.toLatin1();
        QTest::addRow("%s space", numbering.constData()) << keycodes << 49u << std::optional(65u) << "space"_ba;
        QTest::addRow("%s A", numbering.constData()) << keycodes << 0u << std::optional(38u) << "a"_ba;
        QTest::addRow("%s right command", numbering.constData())
            << keycodes << 54u << std::optional(evdev ? 134u : 116u) << "Super_R"_ba;
        QTest::addRow("%s left option", numbering.constData()) << keycodes << 58u << std::optional(64u) << "Alt_L"_ba;
        QTest::addRow("%s up arrow", numbering.constData())
            << keycodes << 126u << std::optional(evdev ? 111u : 98u) << "Up"_ba;
        QTest::addRow("%s fn", numbering.constData()) << keycodes << 63u << std::optional<quint32>() << QByteArray();
        QTest::addRow("%s unassigned code", numbering.constData())
            << keycodes << 52u << std::optional<quint32>() << QByteArray();
    }
}

void TestX11KeyMapping::keysOfStoredShortcuts()
{
    QFETCH(QString, keycodes);
    QFETCH(quint32, macKeyCode);
    QFETCH(std::optional<quint32>, xKeycode);
    QFETCH(QByteArray, keysym);

    loadKeymap(keycodes);
    const X11KeyMapping mapping = X11KeyMapping::read(*m_display);
    QCOMPARE(mapping.hasEvdevKeycodes(), keycodes == u"evdev"_s);
    QCOMPARE(mapping.keycode(macKeyCode), xKeycode);
    if (xKeycode) {
        QCOMPARE(QByteArray(XKeysymToString(mapping.keysym(*xKeycode))), keysym);
        // A key event's X key code names the same key back.
        QCOMPARE(mapping.macKeyCode(*xKeycode), std::optional(macKeyCode));
    }
}

void TestX11KeyMapping::everyKeyIsFoundUnderEitherNumbering()
{
    // Each key's US keysym is what that very key types first.
    const X11KeyMapping evdev = X11KeyMapping::read(*m_display);
    for (const MacKeyCodes::KeyMapping& key : MacKeyCodes::mappings) {
        const quint32 keycode = key.evdevCode + MacKeyCodes::xKeycodeOffset;
        QVERIFY2(evdev.keysym(keycode) == key.usKeysym, qPrintable(u"mac key %1"_s.arg(key.macKeyCode)));
        QVERIFY2(evdev.macKeyCode(keycode) == key.macKeyCode, qPrintable(u"mac key %1"_s.arg(key.macKeyCode)));
    }

    // Under another numbering every key with a keysym is found, each at a key of its own,
    // but for the few keys that numbering has no place for: F18, F20 and the two Korean
    // language keys.
    const QSet<quint32> absentFromXfree86 {79, 90, 102, 104};
    loadKeymap(u"xfree86"_s);
    const X11KeyMapping xfree86 = X11KeyMapping::read(*m_display);
    QHash<quint32, quint32> macKeyAt;
    for (const MacKeyCodes::KeyMapping& key : MacKeyCodes::mappings) {
        const std::optional<quint32> keycode = xfree86.keycode(key.macKeyCode);
        const QString which = u"mac key %1"_s.arg(key.macKeyCode);
        const bool lacking = !key.usKeysym || absentFromXfree86.contains(key.macKeyCode);
        QVERIFY2(keycode.has_value() != lacking, qPrintable(which));
        if (keycode) {
            QVERIFY2(!macKeyAt.contains(*keycode), qPrintable(which));
            QVERIFY2(xfree86.macKeyCode(*keycode) == key.macKeyCode, qPrintable(which));
            macKeyAt.insert(*keycode, key.macKeyCode);
        }
    }
}

void TestX11KeyMapping::modifierMasks_data()
{
    QTest::addColumn<quint32>("carbon");
    QTest::addColumn<unsigned>("xState");

    QTest::newRow("none") << 0u << 0u;
    QTest::newRow("shift") << quint32(CarbonModifiers::Shift) << unsigned(ShiftMask);
    QTest::newRow("control") << quint32(CarbonModifiers::Control) << unsigned(ControlMask);
    QTest::newRow("option is Alt") << quint32(CarbonModifiers::Option) << unsigned(Mod1Mask);
    QTest::newRow("command is Super") << quint32(CarbonModifiers::Command) << unsigned(Mod4Mask);
    QTest::newRow("all four") << quint32(CarbonModifiers::Shift | CarbonModifiers::Control | CarbonModifiers::Option
                                         | CarbonModifiers::Command)
                              << unsigned(ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
}

void TestX11KeyMapping::modifierMasks()
{
    QFETCH(quint32, carbon);
    QFETCH(unsigned, xState);

    const X11KeyMapping mapping = X11KeyMapping::read(*m_display);
    QCOMPARE(mapping.xModifiers(carbon), std::optional(xState));
    QCOMPARE(mapping.carbonModifiers(xState), carbon);
    // Caps Lock and Num Lock say nothing about the shortcut.
    QCOMPARE(mapping.carbonModifiers(xState | LockMask | Mod2Mask), carbon);
    QCOMPARE(mapping.numLockMask(), unsigned(Mod2Mask));
}

void TestX11KeyMapping::modifierMasksFollowTheModifierMap()
{
    moveToModifier(XK_Super_L, Mod3MapIndex);
    moveToModifier(XK_Num_Lock, Mod5MapIndex);
    X11KeyMapping mapping = X11KeyMapping::read(*m_display);
    QCOMPARE(mapping.xModifiers(CarbonModifiers::Command), std::optional(unsigned(Mod3Mask)));
    QCOMPARE(mapping.carbonModifiers(Mod3Mask), quint32(CarbonModifiers::Command));
    QCOMPARE(mapping.carbonModifiers(Mod4Mask), 0u);
    QCOMPARE(mapping.numLockMask(), unsigned(Mod5Mask));

    // No modifier holds Alt_L: option cannot be asked for.
    moveToModifier(XK_Alt_L, -1);
    mapping = X11KeyMapping::read(*m_display);
    QCOMPARE(mapping.xModifiers(CarbonModifiers::Option), std::nullopt);
    QCOMPARE(mapping.xModifiers(CarbonModifiers::Option | CarbonModifiers::Shift), std::nullopt);
    QCOMPARE(mapping.carbonModifiers(Mod1Mask), 0u);
    QCOMPARE(mapping.xModifiers(CarbonModifiers::Shift), std::optional(unsigned(ShiftMask)));
}

TAMSO_TEST_GUILESS_MAIN(TestX11KeyMapping)
#include "TestX11KeyMapping.moc"
