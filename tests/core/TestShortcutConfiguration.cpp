/*
 * Checks how a shortcut is made from a key event, written to JSON, read back and turned into the
 * texts shown to the user. Slots ending in _data fill a table, and the slot of the same name then
 * runs once for each row. The small builders at the top make the expected values. Where input may
 * yield no shortcut, the expected column is an optional and the empty one means a refusal. Names
 * that depend on the keyboard come from a fake layout that the tests fill themselves, so the
 * results don't vary with the machine.
 */
#include "TestMain.h"
#include "core/ShortcutConfiguration.h"
#include "platform/KeyDownEvent.h"
#include "platform/fake/FakeKeyboardLayout.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

using Configuration = std::optional<ShortcutConfiguration>;
// QTest keeps table cells as variants, so the optional has to be known to the meta-type system
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Configuration)

namespace {

// Bits of the stored modifier mask. The JSON rows below fix three of them as numbers: command is
// 256, option 2048 and control 4096.
constexpr quint32 command = CarbonModifiers::Command;
constexpr quint32 shift = CarbonModifiers::Shift;
constexpr quint32 option = CarbonModifiers::Option;
constexpr quint32 control = CarbonModifiers::Control;

// The braces wrap the trigger in a configuration, so a table row can pass the result straight to a
// ShortcutConfiguration column.
ShortcutConfiguration keyCombo(quint32 keyCode, quint32 modifiers)
{
    return {ShortcutTrigger::keyCombo(keyCode, modifiers)};
}

// Takes no mask, because here the modifier key is itself the whole shortcut.
ShortcutConfiguration modifierKey(quint32 keyCode)
{
    return {ShortcutTrigger::modifierKey(keyCode)};
}

// The number counts from zero, while the shown name counts from one: mouseButton(2) is displayed
// as "Mouse 3". It is signed, and -1 has to survive encoding.
ShortcutConfiguration mouseButton(int number)
{
    return {ShortcutTrigger::mouseButton(number)};
}

} // namespace

class TestShortcutConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void defaultIsOptionSpace();
    void triggersDifferByKindAndPayload();
    void encoding_data();
    void encoding();
    void decoding_data();
    void decoding();
    void legacyFormIsWrittenBackInTriggerForm();
    void fromEvent_data();
    void fromEvent();
    void standingAlone_data();
    void standingAlone();
    void modifierKeys_data();
    void modifierKeys();
    void displayParts_data();
    void displayParts();
    void namesFollowTheLayout();
};

void TestShortcutConfiguration::defaultIsOptionSpace()
{
    // A default-constructed configuration is the shortcut in effect before anything is chosen, so
    // its value is pinned here in raw numbers: 0x800 is 2048, the mask in the "default" row of
    // encoding_data.
    const ShortcutConfiguration standard;
    QCOMPARE(standard, keyCombo(49, 0x800));
    FakeKeyboardLayout layout;
    QCOMPARE(standard.displayParts(&layout), (QStringList {u"Alt"_s, u"Space"_s}));
}

void TestShortcutConfiguration::triggersDifferByKindAndPayload()
{
    // The kind takes part in the comparison as well as the numbers. Key code 54 as a combination
    // without modifiers must not equal modifier key 54, or one could be taken for the other.
    QCOMPARE(ShortcutTrigger::keyCombo(54, 0), ShortcutTrigger::keyCombo(54, 0));
    QVERIFY(ShortcutTrigger::keyCombo(54, 0) != ShortcutTrigger::modifierKey(54));
    QVERIFY(ShortcutTrigger::keyCombo(54, 0) != ShortcutTrigger::keyCombo(54, command));
    QVERIFY(ShortcutTrigger::modifierKey(3) != ShortcutTrigger::mouseButton(3));
    QVERIFY(ShortcutTrigger::mouseButton(3) != ShortcutTrigger::mouseButton(4));

    const ShortcutTrigger combo = ShortcutTrigger::keyCombo(40, command | shift);
    // as<T>() gives the payload when the trigger is of that kind and something false otherwise, so
    // callers have to test it before reading members.
    QVERIFY(combo.as<ShortcutTrigger::KeyCombo>());
    QCOMPARE(combo.as<ShortcutTrigger::KeyCombo>()->modifiers, command | shift);
    QVERIFY(!combo.as<ShortcutTrigger::ModifierKey>());
    QVERIFY(!combo.as<ShortcutTrigger::MouseButton>());
}

void TestShortcutConfiguration::encoding_data()
{
    QTest::addColumn<ShortcutConfiguration>("configuration");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("default") << ShortcutConfiguration()
                             << R"({"trigger":{"keyCombo":{"keyCode":49,"modifiers":2048}}})"_ba;
    QTest::newRow("key alone") << keyCombo(96, 0) << R"({"trigger":{"keyCombo":{"keyCode":96,"modifiers":0}}})"_ba;
    // 0xFFFFFFFF is 4294967295, too large for a signed 32-bit integer. The row fails if a code is
    // written as a negative number or in exponent form.
    QTest::newRow("largest codes") << keyCombo(0xFFFFFFFF, 0xFFFFFFFF)
                                   << R"({"trigger":{"keyCombo":{"keyCode":4294967295,"modifiers":4294967295}}})"_ba;
    QTest::newRow("modifier key") << modifierKey(54) << R"({"trigger":{"modifierKey":{"keyCode":54}}})"_ba;
    QTest::newRow("mouse button") << mouseButton(3) << R"({"trigger":{"mouseButton":{"number":3}}})"_ba;
    // A negative button number is kept both ways, unlike a negative key code, which decoding
    // refuses.
    QTest::newRow("negative button") << mouseButton(-1) << R"({"trigger":{"mouseButton":{"number":-1}}})"_ba;
}

void TestShortcutConfiguration::encoding()
{
    QFETCH(ShortcutConfiguration, configuration);
    QFETCH(QByteArray, json);
    // The comparison is byte for byte, so the order of members and the absence of blanks belong to
    // the written form. Reading is more lenient, as decoding_data shows.
    QCOMPARE(configuration.toJson(), json);
    QCOMPARE(ShortcutConfiguration::fromJson(json), configuration);
}

void TestShortcutConfiguration::decoding_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Configuration>("expected");
    // The empty optional, expected for input that must be refused as a whole, with no partly
    // filled or default shortcut in its place.
    const Configuration undecodable;

    QTest::newRow("members in any order, blanks")
        << R"( { "trigger" : { "keyCombo" : { "modifiers" : 256, "keyCode" : 40 } } } )"_ba
        << Configuration(keyCombo(40, command));
    QTest::newRow("extra members ignored")
        << R"({"version":2,"trigger":{"keyCombo":{"keyCode":40,"modifiers":256,"note":"x"}}})"_ba
        << Configuration(keyCombo(40, command));
    QTest::newRow("modifier key") << R"({"trigger":{"modifierKey":{"keyCode":63}}})"_ba
                                  << Configuration(modifierKey(63));
    // Decoding doesn't ask whether a key may be bound: 57 is read although
    // isBindableModifierKey(57) is false. That check is left to the callers.
    QTest::newRow("caps lock is stored as it is")
        << R"({"trigger":{"modifierKey":{"keyCode":57}}})"_ba << Configuration(modifierKey(57));
    QTest::newRow("mouse button") << R"({"trigger":{"mouseButton":{"number":4}}})"_ba << Configuration(mouseButton(4));
    // JSON has one number type, so 49.0 is the whole number 49. A real fraction such as 2048.5 is
    // refused further down.
    QTest::newRow("whole number written as decimal")
        << R"({"trigger":{"keyCombo":{"keyCode":49.0,"modifiers":2048}}})"_ba << Configuration(keyCombo(49, option));
    // The legacy form has the two numbers at the top level and no trigger; it can express only a
    // key combination.
    QTest::newRow("legacy form") << R"({"keyCode":49,"modifiers":2048})"_ba << Configuration(keyCombo(49, option));
    // A null trigger counts as absent, so the legacy members are used. An empty object counts as
    // present and is refused, even with legacy members beside it.
    QTest::newRow("legacy form, null trigger")
        << R"({"trigger":null,"keyCode":12,"modifiers":4096})"_ba << Configuration(keyCombo(12, control));

    QTest::newRow("empty trigger") << R"({"trigger":{}})"_ba << undecodable;
    // A trigger must name exactly one kind. Picking either of two would make the result depend on
    // the order of the checks.
    QTest::newRow("two kinds in one trigger")
        << R"({"trigger":{"keyCombo":{"keyCode":1,"modifiers":0},"mouseButton":{"number":3}}})"_ba << undecodable;
    QTest::newRow("unknown kind") << R"({"trigger":{"keyChord":{"keyCode":1,"modifiers":0}}})"_ba << undecodable;
    QTest::newRow("kind not an object") << R"({"trigger":{"modifierKey":54}})"_ba << undecodable;
    QTest::newRow("trigger not an object") << R"({"trigger":"keyCombo"})"_ba << undecodable;
    QTest::newRow("a broken trigger does not fall back to the legacy form")
        << R"({"trigger":{},"keyCode":49,"modifiers":2048})"_ba << undecodable;
    // Cast to an unsigned 32-bit value, -1 would become 4294967295, which is a valid code, so the
    // range has to be checked before the conversion.
    QTest::newRow("negative key code") << R"({"trigger":{"keyCombo":{"keyCode":-1,"modifiers":2048}}})"_ba
                                       << undecodable;
    // 4294967296 is one above the largest code. Cut to 32 bits it would become 0, the code of the
    // A key.
    QTest::newRow("key code beyond 32 bits")
        << R"({"trigger":{"keyCombo":{"keyCode":4294967296,"modifiers":0}}})"_ba << undecodable;
    QTest::newRow("fractional mask") << R"({"trigger":{"keyCombo":{"keyCode":49,"modifiers":2048.5}}})"_ba
                                     << undecodable;
    QTest::newRow("key code as a string") << R"({"trigger":{"modifierKey":{"keyCode":"54"}}})"_ba << undecodable;
    QTest::newRow("missing mask") << R"({"trigger":{"keyCombo":{"keyCode":49}}})"_ba << undecodable;
    // Values aren't coerced: true is not 1, just as the string "54" above is not 54.
    QTest::newRow("button number as Boolean") << R"({"trigger":{"mouseButton":{"number":true}}})"_ba << undecodable;
    // 1e12 is a whole number but exceeds the largest int, 2147483647.
    QTest::newRow("button number beyond int") << R"({"trigger":{"mouseButton":{"number":1e12}}})"_ba << undecodable;
    QTest::newRow("legacy form without mask") << R"({"keyCode":49})"_ba << undecodable;
    QTest::newRow("legacy form with negative mask") << R"({"keyCode":49,"modifiers":-2048})"_ba << undecodable;
    QTest::newRow("empty object") << "{}"_ba << undecodable;
    QTest::newRow("array") << R"([{"keyCode":49,"modifiers":2048}])"_ba << undecodable;
    QTest::newRow("not JSON") << "Option+Space"_ba << undecodable;
    QTest::newRow("no data") << QByteArray() << undecodable;
}

void TestShortcutConfiguration::decoding()
{
    QFETCH(QByteArray, json);
    QFETCH(Configuration, expected);
    // Two empty optionals compare equal, so this one line covers both the accepted and the refused
    // rows.
    QCOMPARE(ShortcutConfiguration::fromJson(json), expected);
}

void TestShortcutConfiguration::legacyFormIsWrittenBackInTriggerForm()
{
    const Configuration legacy = ShortcutConfiguration::fromJson(R"({"keyCode":49,"modifiers":2048})"_ba);
    // Ends the test here if decoding failed; the next line dereferences the optional.
    QVERIFY(legacy);
    // Encoding has only the trigger form, so a legacy value changes its form the first time it is
    // saved, with the same key and mask.
    QCOMPARE(legacy->toJson(), R"({"trigger":{"keyCombo":{"keyCode":49,"modifiers":2048}}})"_ba);
}

void TestShortcutConfiguration::fromEvent_data()
{
    QTest::addColumn<quint16>("keyCode");
    QTest::addColumn<quint64>("flags");
    QTest::addColumn<Configuration>("expected");

    // Event flags are a 64-bit set of their own, not the stored mask. fromEvent has to translate
    // the four modifiers one by one and drop the rest.
    constexpr quint64 allFour =
        KeyDownEvent::ControlFlag | KeyDownEvent::OptionFlag | KeyDownEvent::ShiftFlag | KeyDownEvent::CommandFlag;
    // Device bits of Right Super and Left Alt plus the non-coalesced bit (0x100) ride along in real events.
    constexpr quint64 deviceBits = 0x10 | 0x20 | 0x100;

    QTest::newRow("all four modifiers") << quint16(40) << allFour
                                        << Configuration(keyCombo(40, control | option | shift | command));
    // Were the extra bits kept, the same shortcut pressed with the left or the right key would
    // give unequal configurations.
    QTest::newRow("device bits ignored") << quint16(40) << (KeyDownEvent::CommandFlag | deviceBits)
                                         << Configuration(keyCombo(40, command));
    QTest::newRow("option A") << quint16(0) << KeyDownEvent::OptionFlag << Configuration(keyCombo(0, option));
    QTest::newRow("control shift space") << quint16(49) << (KeyDownEvent::ControlFlag | KeyDownEvent::ShiftFlag)
                                         << Configuration(keyCombo(49, control | shift));
    QTest::newRow("F5 alone") << quint16(96) << quint64(0) << Configuration(keyCombo(96, 0));
    // fn is not among the four modifiers, so the mask becomes 0. The event is still accepted
    // because key 126 can stand alone.
    QTest::newRow("up arrow with fn, as arrows report")
        << quint16(126) << KeyDownEvent::FunctionFlag << Configuration(keyCombo(126, 0));
    // A plain letter would be swallowed while typing, so without one of the four modifiers it
    // gives no shortcut. Caps Lock and fn don't count, as the next two rows show.
    QTest::newRow("A alone") << quint16(0) << quint64(0) << Configuration();
    QTest::newRow("A with Caps Lock only") << quint16(0) << KeyDownEvent::CapsLockFlag << Configuration();
    QTest::newRow("space with fn only") << quint16(49) << KeyDownEvent::FunctionFlag << Configuration();
    // Page down isn't among the keys that stand alone, yet it is accepted as soon as a modifier is
    // held.
    QTest::newRow("page down alone") << quint16(121) << quint64(0) << Configuration();
    QTest::newRow("page down with option")
        << quint16(121) << KeyDownEvent::OptionFlag << Configuration(keyCombo(121, option));
}

void TestShortcutConfiguration::fromEvent()
{
    QFETCH(quint16, keyCode);
    QFETCH(quint64, flags);
    QFETCH(Configuration, expected);
    QCOMPARE(ShortcutConfiguration::fromEvent(KeyDownEvent {keyCode, flags}), expected);
}

void TestShortcutConfiguration::standingAlone_data()
{
    QTest::addColumn<quint32>("keyCode");
    QTest::addColumn<bool>("alone");

    const QList<quint32> alone {96, 101, 105, 106, 107, 111, 118, 119, 120, 122, 123, 124, 125, 126};
    // Includes direct neighbours of accepted codes, such as 95, 121 and 127, and the modifier keys
    // 54 and 63. 65632 is 65536 + 96: cut to 16 bits it would pass as F5.
    const QList<quint32> needsModifier {0, 36, 49, 53, 95, 112, 113, 114, 115, 116, 117, 121, 127, 54, 63, 65632};
    for (quint32 code : alone) {
        // The code goes into the row name, so a failure tells which key it was.
        QTest::addRow("%u alone", code) << code << true;
    }
    for (quint32 code : needsModifier) {
        QTest::addRow("%u needs a modifier", code) << code << false;
    }
}

void TestShortcutConfiguration::standingAlone()
{
    QFETCH(quint32, keyCode);
    QFETCH(bool, alone);
    QCOMPARE(ShortcutConfiguration::canStandAlone(keyCode), alone);
}

void TestShortcutConfiguration::modifierKeys_data()
{
    QTest::addColumn<quint32>("keyCode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint64>("deviceFlag");
    QTest::addColumn<bool>("bindable");

    QTest::newRow("right command") << quint32(54) << u"Right Super"_s << quint64(0x10) << true;
    QTest::newRow("left command") << quint32(55) << u"Left Super"_s << quint64(0x8) << true;
    QTest::newRow("left shift") << quint32(56) << u"Left Shift"_s << quint64(0x2) << true;
    // Caps Lock has a name and a flag like the others but can't be bound. Having a device flag is
    // therefore no proof that a key is bindable.
    QTest::newRow("caps lock") << quint32(57) << u"Caps Lock"_s << quint64(0x10000) << false;
    QTest::newRow("left option") << quint32(58) << u"Left Alt"_s << quint64(0x20) << true;
    QTest::newRow("left control") << quint32(59) << u"Left Ctrl"_s << quint64(0x1) << true;
    QTest::newRow("right shift") << quint32(60) << u"Right Shift"_s << quint64(0x4) << true;
    QTest::newRow("right option") << quint32(61) << u"Right Alt"_s << quint64(0x40) << true;
    QTest::newRow("right control") << quint32(62) << u"Right Ctrl"_s << quint64(0x2000) << true;
    QTest::newRow("function") << quint32(63) << u"fn"_s << quint64(0x800000) << true;
    // Codes outside 54 to 63 fall back to "Key n", a flag of 0 and not bindable. Code 64 checks
    // the upper edge.
    QTest::newRow("an ordinary key") << quint32(0) << u"Key 0"_s << quint64(0) << false;
    QTest::newRow("the key after fn") << quint32(64) << u"Key 64"_s << quint64(0) << false;
}

void TestShortcutConfiguration::modifierKeys()
{
    QFETCH(quint32, keyCode);
    QFETCH(QString, name);
    QFETCH(quint64, deviceFlag);
    QFETCH(bool, bindable);
    QCOMPARE(ShortcutConfiguration::modifierName(keyCode), name);
    QCOMPARE(ShortcutConfiguration::deviceFlag(keyCode), deviceFlag);
    QCOMPARE(ShortcutConfiguration::isBindableModifierKey(keyCode), bindable);
    // Modifier names don't come from the layout, so they have to work with a null one.
    QCOMPARE(ShortcutConfiguration {ShortcutTrigger::modifierKey(keyCode)}.displayParts(nullptr), QStringList {name});
}

void TestShortcutConfiguration::displayParts_data()
{
    QTest::addColumn<ShortcutConfiguration>("configuration");
    QTest::addColumn<QStringList>("parts");

    // The parts follow a fixed order, Ctrl, Alt, Shift, Super, then the key. The order in which
    // the mask was put together can't matter, since it is only bits.
    QTest::newRow("all modifiers, fixed order") << keyCombo(40, command | shift | option | control)
                                                << QStringList {u"Ctrl"_s, u"Alt"_s, u"Shift"_s, u"Super"_s, u"K"_s};
    QTest::newRow("command shift") << keyCombo(40, shift | command) << QStringList {u"Shift"_s, u"Super"_s, u"K"_s};
    QTest::newRow("unknown mask bits show nothing") << keyCombo(40, 0x1 | option) << QStringList {u"Alt"_s, u"K"_s};
    // The layout in the test gives "x" for key 49, yet the part reads Space: fixed names are
    // looked up first.
    QTest::newRow("fixed name wins over the layout") << keyCombo(49, control) << QStringList {u"Ctrl"_s, u"Space"_s};
    QTest::newRow("F5 alone") << keyCombo(96, 0) << QStringList {u"F5"_s};
    QTest::newRow("forward delete") << keyCombo(117, option) << QStringList {u"Alt"_s, u"⌦"_s};
    QTest::newRow("down arrow") << keyCombo(125, 0) << QStringList {u"↓"_s};
    QTest::newRow("F12") << keyCombo(111, command) << QStringList {u"Super"_s, u"F12"_s};
    QTest::newRow("dead key accent") << keyCombo(50, option) << QStringList {u"Alt"_s, u"^"_s};
    // The layout's character is shown in upper case, and "ß" becomes "SS". Code that handles the
    // key name must not count on a single character.
    QTest::newRow("upper case takes more letters") << keyCombo(27, option) << QStringList {u"Alt"_s, u"SS"_s};
    // Key 114 has neither a fixed name nor a character in this layout, so its code is shown.
    QTest::newRow("no character") << keyCombo(114, option) << QStringList {u"Alt"_s, u"Key 114"_s};
    // 0x10000 + 40 is 65576. Cut to 16 bits it would be 40 and wrongly show K.
    QTest::newRow("beyond 16 bits") << keyCombo(0x10000 + 40, command) << QStringList {u"Super"_s, u"Key 65576"_s};
    QTest::newRow("modifier key") << modifierKey(54) << QStringList {u"Right Super"_s};
    // As a Linux desktop names them.
    QTest::newRow("the default, Alt Space") << keyCombo(49, option) << QStringList {u"Alt"_s, u"Space"_s};
    QTest::newRow("Right Alt alone") << modifierKey(61) << QStringList {u"Right Alt"_s};
    QTest::newRow("F5 alone") << keyCombo(96, 0) << QStringList {u"F5"_s};
    QTest::newRow("all four and Space") << keyCombo(49, command | shift | option | control)
                                        << QStringList {u"Ctrl"_s, u"Alt"_s, u"Shift"_s, u"Super"_s, u"Space"_s};
    QTest::newRow("middle button") << mouseButton(2) << QStringList {u"Mouse 3"_s};
    QTest::newRow("left button") << mouseButton(0) << QStringList {u"Mouse 1"_s};
    // The shown number is one more than the stored one: 2147483647 gives 2147483648. Adding in int
    // would overflow here.
    QTest::newRow("largest button") << mouseButton(std::numeric_limits<int>::max())
                                    << QStringList {u"Mouse 2147483648"_s};
}

void TestShortcutConfiguration::displayParts()
{
    QFETCH(ShortcutConfiguration, configuration);
    QFETCH(QStringList, parts);
    FakeKeyboardLayout layout;
    layout.setCharacters({{40, u"k"_s}, {49, u"x"_s}, {50, u"^"_s}, {27, u"ß"_s}});
    QCOMPARE(configuration.displayParts(&layout), parts);
}

void TestShortcutConfiguration::namesFollowTheLayout()
{
    const ShortcutConfiguration commandZ = keyCombo(6, command);
    // Without a layout a letter key can only be shown by its code.
    QCOMPARE(commandZ.displayParts(nullptr), (QStringList {u"Super"_s, u"Key 6"_s}));

    FakeKeyboardLayout layout;
    QSignalSpy changed(&layout, &KeyboardLayout::changed);
    layout.setCharacters({{6, u"z"_s}});
    // The configuration stores the key and not the letter, so the same object reads Z on one
    // layout and Y on another. Anything displaying it has to ask again when the layout changes.
    QCOMPARE(commandZ.displayParts(&layout), (QStringList {u"Super"_s, u"Z"_s}));
    layout.setCharacters({{6, u"y"_s}});
    QCOMPARE(commandZ.displayParts(&layout), (QStringList {u"Super"_s, u"Y"_s}));
    // One signal for each setCharacters call, which is what tells a view to refresh its names.
    QCOMPARE(changed.size(), 2);
}

TAMSO_TEST_GUILESS_MAIN(TestShortcutConfiguration)
#include "TestShortcutConfiguration.moc"
