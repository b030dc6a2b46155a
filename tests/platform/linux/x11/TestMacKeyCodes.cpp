/*
 * Checks the table that translates between mac key codes, Linux evdev codes and X keycodes, in
 * both directions. Fixed pairs tie it to real keys, a walk over the whole table shows that it is
 * one to one, and codes without a partner must give nullopt. An X keycode is the evdev code plus
 * 8.
 */
#include "TestMain.h"
#include "platform/linux/x11/MacKeyCodes.h"

#include <QSet>
#include <QTest>

class TestMacKeyCodes : public QObject
{
    Q_OBJECT

private slots:
    void anchors_data();
    void anchors();
    void everyKeyRoundTripsAndNoKeyIsTwice();
    void keysWithoutCounterpart_data();
    void keysWithoutCounterpart();
    void xKeycodesWithoutCounterpart();
};

// A round trip would also succeed if two keys had swapped their partners, so only fixed pairs like
// these can catch such an entry.
void TestMacKeyCodes::anchors_data()
{
    QTest::addColumn<quint32>("macKeyCode");
    QTest::addColumn<quint32>("evdevCode");

    QTest::newRow("space") << quint32(49) << quint32(57);
    // Mac key code 0 is a real key, so 0 can't mean "no key"; that is why the lookups return an
    // optional.
    QTest::newRow("A") << quint32(0) << quint32(30);
    QTest::newRow("Z") << quint32(6) << quint32(44);
    QTest::newRow("grave, the key left of 1") << quint32(50) << quint32(41);
    QTest::newRow("ISO key next to left shift") << quint32(10) << quint32(86);
    QTest::newRow("left command") << quint32(55) << quint32(125);
    QTest::newRow("right command") << quint32(54) << quint32(126);
    QTest::newRow("left option") << quint32(58) << quint32(56);
    QTest::newRow("right option") << quint32(61) << quint32(100);
    QTest::newRow("left control") << quint32(59) << quint32(29);
    QTest::newRow("right control") << quint32(62) << quint32(97);
    QTest::newRow("left shift") << quint32(56) << quint32(42);
    QTest::newRow("right shift") << quint32(60) << quint32(54);
    QTest::newRow("caps lock") << quint32(57) << quint32(58);
    QTest::newRow("return") << quint32(36) << quint32(28);
    QTest::newRow("escape") << quint32(53) << quint32(1);
    QTest::newRow("F1") << quint32(122) << quint32(59);
    QTest::newRow("F5") << quint32(96) << quint32(63);
    QTest::newRow("F12") << quint32(111) << quint32(88);
    // The evdev codes of the function keys have gaps: F12 is 88, but F13 is 183. An offset could
    // not replace the pairs.
    QTest::newRow("F13") << quint32(105) << quint32(183);
    QTest::newRow("forward delete") << quint32(117) << quint32(111);
    QTest::newRow("up arrow") << quint32(126) << quint32(103);
    QTest::newRow("keypad 1") << quint32(83) << quint32(79);
}

void TestMacKeyCodes::anchors()
{
    QFETCH(quint32, macKeyCode);
    QFETCH(quint32, evdevCode);
    QCOMPARE(MacKeyCodes::evdevCodeForMacKey(macKeyCode), std::optional(evdevCode));
    // Space, for example: mac 49 is evdev 57, so X keycode 65, and 65 leads back to 49.
    QCOMPARE(MacKeyCodes::xKeycodeForMacKey(macKeyCode), std::optional(evdevCode + 8));
    QCOMPARE(MacKeyCodes::macKeyForXKeycode(evdevCode + 8), std::optional(macKeyCode));
}

void TestMacKeyCodes::everyKeyRoundTripsAndNoKeyIsTwice()
{
    QSet<quint32> macCodes;
    QSet<quint32> evdevCodes;
    for (const MacKeyCodes::KeyMapping& mapping : MacKeyCodes::mappings) {
        // With a code listed twice, a lookup could find just one of the two keys. The message
        // names the code, as the loop has no row name to show.
        QVERIFY2(!macCodes.contains(mapping.macKeyCode), qPrintable(QString::number(mapping.macKeyCode)));
        QVERIFY2(!evdevCodes.contains(mapping.evdevCode), qPrintable(QString::number(mapping.evdevCode)));
        macCodes.insert(mapping.macKeyCode);
        evdevCodes.insert(mapping.evdevCode);

        QCOMPARE(MacKeyCodes::macKeyForEvdevCode(mapping.evdevCode), std::optional<quint32>(mapping.macKeyCode));
        const std::optional<quint32> xKeycode = MacKeyCodes::xKeycodeForMacKey(mapping.macKeyCode);
        // Checked before the value is used, as reading an empty optional is undefined.
        QVERIFY(xKeycode);
        // The core protocol has 8-bit key codes.
        QVERIFY(*xKeycode >= 8 && *xKeycode <= 255);
        QCOMPARE(MacKeyCodes::macKeyForXKeycode(*xKeycode), std::optional<quint32>(mapping.macKeyCode));
    }
    // Every ordinary key of a mac keyboard: letters, digits, punctuation, editing keys,
    // modifiers but fn, F1 to F20, arrows and the keypad.
    QVERIFY(MacKeyCodes::mappings.size() >= 110);
}

void TestMacKeyCodes::keysWithoutCounterpart_data()
{
    QTest::addColumn<quint32>("macKeyCode");
    QTest::newRow("fn") << quint32(63);
    QTest::newRow("unassigned 52") << quint32(52);
    QTest::newRow("unassigned 108") << quint32(108);
    QTest::newRow("beyond the keyboard") << quint32(127);
    // Cut to 16 bits this would be 0, the A key, so a lookup that narrows its argument would find
    // a key here.
    QTest::newRow("beyond 16 bits") << quint32(0x10000);
}

void TestMacKeyCodes::keysWithoutCounterpart()
{
    QFETCH(quint32, macKeyCode);
    QCOMPARE(MacKeyCodes::evdevCodeForMacKey(macKeyCode), std::nullopt);
    QCOMPARE(MacKeyCodes::xKeycodeForMacKey(macKeyCode), std::nullopt);
}

void TestMacKeyCodes::xKeycodesWithoutCounterpart()
{
    // Below 8 the X server has no keys; the power key exists on PCs only.
    QCOMPARE(MacKeyCodes::macKeyForXKeycode(0), std::nullopt);
    // Taking 8 from 7 wraps around to a huge number in unsigned arithmetic; the answer must still
    // be none.
    QCOMPARE(MacKeyCodes::macKeyForXKeycode(7), std::nullopt);
    QCOMPARE(MacKeyCodes::macKeyForXKeycode(KEY_POWER + 8), std::nullopt);
    QCOMPARE(MacKeyCodes::macKeyForEvdevCode(KEY_POWER), std::nullopt);
}

TAMSO_TEST_GUILESS_MAIN(TestMacKeyCodes)
#include "TestMacKeyCodes.moc"
