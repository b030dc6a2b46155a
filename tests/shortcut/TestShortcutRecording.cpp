// The recorder's handling of events in the stored shortcut's terms, writing the real
// settings store on a defaults.json of its own.
#include "SettingsOnDisk.h"
#include "TestMain.h"
#include "platform/KeyDownEvent.h"
#include "platform/fake/FakeKeyboardLayout.h"
#include "shortcut/ShortcutRecording.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The tests compare what is stored under this key with each row's JSON.
const QString shortcutKey = u"dictation.shortcut"_s;

// Combines the named flags into one word; no names give 0. A name missing from the table also adds
// 0, without any error, so a misspelt modifier in a row acts as if it were not there.
quint64 flagsNamed(const QStringList& names)
{
    static const QHash<QString, quint64> flags {
        {u"ctrl"_s, KeyDownEvent::ControlFlag},  {u"opt"_s, KeyDownEvent::OptionFlag},
        {u"shift"_s, KeyDownEvent::ShiftFlag},   {u"cmd"_s, KeyDownEvent::CommandFlag},
        {u"caps"_s, KeyDownEvent::CapsLockFlag}, {u"fn"_s, KeyDownEvent::FunctionFlag},
    };
    quint64 word = 0;
    for (const QString& name : names) {
        word |= flags.value(name);
    }
    return word;
}

// Plays one step: "key <code> [ctrl opt shift cmd caps fn]" a key press, "unnamed" a key
// without a code, "down <code>" and "up <code>" a modifier key's flags change, "mouse <n>"
// a button, "start" a new click on the control, "stop" the control leaving the screen.
// Returns "S" for a swallowed event, "P" for one passed on, "-" for the others.
QString play(ShortcutRecording& recording, const QString& step)
{
    // A step needs at least one word, as the first is read unchecked. "kind" refers into this
    // list, which must outlive it.
    const QStringList words = step.split(u' ', Qt::SkipEmptyParts);
    const QString& kind = words.at(0);
    const quint32 number = words.size() > 1 ? words.at(1).toUInt() : 0;
    // Stays empty for "start" and "stop", which are calls and not events, and so becomes "-"
    // below.
    std::optional<ShortcutRecording::Disposition> disposition;
    if (kind == u"key"_s) {
        // "key 0 opt" gives code 0 and the names from the third word on, here Option.
        disposition = recording.keyDown(KeyDownEvent {quint16(number), flagsNamed(words.mid(2))});
    } else if (kind == u"unnamed"_s) {
        disposition = recording.unnamedKeyDown();
    } else if (kind == u"down"_s || kind == u"up"_s) {
        // "down" reports the flag of this one key, even if an earlier step holds another; "up"
        // reports no flags at all. So in "down 56, down 54, up 56", the last step tells the
        // recorder that nothing is held any more.
        const quint64 device = ShortcutConfiguration::deviceFlag(number);
        disposition = recording.flagsChanged(number, kind == u"down"_s ? device : 0);
    } else if (kind == u"mouse"_s) {
        disposition = recording.otherMouseDown(int(number));
    } else if (kind == u"start"_s) {
        recording.start();
    } else if (kind == u"stop"_s) {
        recording.stop();
    } else {
        // Ends the program, so a mistyped step cannot pass for one that did nothing.
        qFatal("unknown step %s", qPrintable(step));
    }
    if (!disposition) {
        return u"-"_s;
    }
    return *disposition == ShortcutRecording::Disposition::Swallow ? u"S"_s : u"P"_s;
}

} // namespace

// Drives the recorder by direct calls, without a window or an event loop, so each step has taken
// effect when it returns. A row is a short script of steps with the answers it must give and the
// state it must leave behind.
class TestShortcutRecording : public QObject
{
    Q_OBJECT

private slots:
    void recordsTheFirstCompleteTrigger_data();
    void recordsTheFirstCompleteTrigger();
};

void TestShortcutRecording::recordsTheFirstCompleteTrigger_data()
{
    // Steps are separated by a comma and one space. The dispositions hold one letter per step in
    // the same order, separated by single spaces.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("dispositions");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<bool>("stillRecording");
    QTest::addColumn<ShortcutConfiguration>("shortcut");
    // What defaults.json holds under "dictation.shortcut"; empty when nothing was written.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("caps");

    // The default configuration, which the store also reports when nothing was written. Rows that
    // record nothing expect it together with empty stored data, which tells "left alone" from
    // "default written out".
    const ShortcutConfiguration unchanged;
    const QStringList unchangedCaps {u"Alt"_s, u"Space"_s};

    QTest::newRow("Escape keeps the shortcut")
        << u"key 53"_s << u"S"_s << 0 << false << unchanged << QByteArray() << unchangedCaps;
    // The modifier's own event is passed on while Escape is swallowed. Command does not turn
    // Escape into a combination to record.
    QTest::newRow("Escape with a modifier keeps it too")
        << u"down 55, key 53 cmd"_s << u"P S"_s << 0 << false << unchanged << QByteArray() << unchangedCaps;
    // A plain letter is swallowed although it is refused, and recording stays on for another try.
    QTest::newRow("A alone beeps and goes on")
        << u"key 0"_s << u"S"_s << 1 << true << unchanged << QByteArray() << unchangedCaps;
    QTest::newRow("Caps Lock is no modifier")
        << u"key 0 caps"_s << u"S"_s << 1 << true << unchanged << QByteArray() << unchangedCaps;
    QTest::newRow("a key without a code beeps and goes on")
        << u"unnamed"_s << u"S"_s << 1 << true << unchanged << QByteArray() << unchangedCaps;
    // 0x800 is the 2048 in the JSON. The key press completes the trigger, so the release of 58
    // finds recording over and passes.
    QTest::newRow("Option+A") << u"down 58, key 0 opt, up 58"_s << u"P S P"_s << 0 << false
                              << ShortcutConfiguration {ShortcutTrigger::keyCombo(0, 0x800)}
                              << R"({"trigger":{"keyCombo":{"keyCode":0,"modifiers":2048}}})"_ba
                              << QStringList {u"Alt"_s, u"A"_s};
    QTest::newRow("a rejected key, then Option+A")
        << u"key 0, key 0 opt"_s << u"S S"_s << 1 << false
        << ShortcutConfiguration {ShortcutTrigger::keyCombo(0, 0x800)}
        << R"({"trigger":{"keyCombo":{"keyCode":0,"modifiers":2048}}})"_ba << QStringList {u"Alt"_s, u"A"_s};
    // Pressing 55 alone records nothing yet, since a key may follow. K then completes the
    // combination, and the later release must not replace it with the modifier alone.
    QTest::newRow("Super down, then K, is SuperK and not Super alone")
        << u"down 55, key 40 cmd, up 55"_s << u"P S P"_s << 0 << false
        << ShortcutConfiguration {ShortcutTrigger::keyCombo(40, 0x100)}
        << R"({"trigger":{"keyCombo":{"keyCode":40,"modifiers":256}}})"_ba << QStringList {u"Super"_s, u"K"_s};
    // 0x1B00 is 0x1000 Control + 0x800 Option + 0x200 Shift + 0x100 Command, 6912 in the JSON. The
    // fn flag leaves no bit there. The caps keep a fixed order, whatever the order of the names in
    // the step.
    QTest::newRow("all four modifiers show in their order")
        << u"key 0 cmd shift opt ctrl fn"_s << u"S"_s << 0 << false
        << ShortcutConfiguration {ShortcutTrigger::keyCombo(0, 0x1B00)}
        << R"({"trigger":{"keyCombo":{"keyCode":0,"modifiers":6912}}})"_ba
        << QStringList {u"Ctrl"_s, u"Alt"_s, u"Shift"_s, u"Super"_s, u"A"_s};
    // Unlike a letter, a function key is accepted without a modifier; the JSON then still holds
    // modifiers, as 0.
    QTest::newRow("F5 stands alone") << u"key 96"_s << u"S"_s << 0 << false
                                     << ShortcutConfiguration {ShortcutTrigger::keyCombo(96, 0)}
                                     << R"({"trigger":{"keyCombo":{"keyCode":96,"modifiers":0}}})"_ba
                                     << QStringList {u"F5"_s};
    // A modifier alone is recorded at its release, and both its events are passed on, even the one
    // that completes the trigger.
    QTest::newRow("Right Super down and up")
        << u"down 54, up 54"_s << u"P P"_s << 0 << false << ShortcutConfiguration {ShortcutTrigger::modifierKey(54)}
        << R"({"trigger":{"modifierKey":{"keyCode":54}}})"_ba << QStringList {u"Right Super"_s};
    QTest::newRow("fn down and up") << u"down 63, up 63"_s << u"P P"_s << 0 << false
                                    << ShortcutConfiguration {ShortcutTrigger::modifierKey(63)}
                                    << R"({"trigger":{"modifierKey":{"keyCode":63}}})"_ba << QStringList {u"fn"_s};
    // The refused key still counts as pressed during the hold, so the release of 54 records
    // nothing and recording goes on.
    QTest::newRow("Right Super with a rejected key is not alone")
        << u"down 54, key 0, up 54"_s << u"P S P"_s << 1 << true << unchanged << QByteArray() << unchangedCaps;
    QTest::newRow("Right Super with a key without a code is not alone")
        << u"down 54, unnamed, up 54"_s << u"P S P"_s << 1 << true << unchanged << QByteArray() << unchangedCaps;
    // Two modifiers held together are not "alone": neither release may record, not even the last
    // one.
    QTest::newRow("a modifier let go while another is held records neither")
        << u"down 56, down 54, up 56, up 54"_s << u"P P P P"_s << 0 << true << unchanged << QByteArray()
        << unchangedCaps;
    // Caps Lock is left out as a trigger of its own as well: its press and release neither record
    // nor end the recording.
    QTest::newRow("Caps Lock passes") << u"down 57, up 57"_s << u"P P"_s << 0 << true << unchanged << QByteArray()
                                      << unchangedCaps;
    // The cap shows the stored number plus one: 2 is "Mouse 3".
    QTest::newRow("middle click") << u"mouse 2"_s << u"S"_s << 0 << false
                                  << ShortcutConfiguration {ShortcutTrigger::mouseButton(2)}
                                  << R"({"trigger":{"mouseButton":{"number":2}}})"_ba << QStringList {u"Mouse 3"_s};
    QTest::newRow("fourth button") << u"mouse 3"_s << u"S"_s << 0 << false
                                   << ShortcutConfiguration {ShortcutTrigger::mouseButton(3)}
                                   << R"({"trigger":{"mouseButton":{"number":3}}})"_ba << QStringList {u"Mouse 4"_s};
    // Numbers 0 and 1 are passed on and cannot be recorded, so ordinary clicks keep working while
    // recording.
    QTest::newRow("left and right clicks pass")
        << u"mouse 0, mouse 1"_s << u"P P"_s << 0 << true << unchanged << QByteArray() << unchangedCaps;
    // The second start() drops the press of 54, so its release has no press to complete. In the
    // next row the press comes after start() and does record.
    QTest::newRow("a new click restarts and forgets the held modifier")
        << u"down 54, start, up 54"_s << u"P - P"_s << 0 << true << unchanged << QByteArray() << unchangedCaps;
    QTest::newRow("after a new click a modifier records again")
        << u"key 0, start, down 54, up 54"_s << u"S - P P"_s << 1 << false
        << ShortcutConfiguration {ShortcutTrigger::modifierKey(54)}
        << R"({"trigger":{"modifierKey":{"keyCode":54}}})"_ba << QStringList {u"Right Super"_s};
    // After stop() even Option+A, a button and a lone modifier pass without a beep, though each
    // would be recorded if recording were on.
    QTest::newRow("hidden, everything passes")
        << u"stop, key 0 opt, unnamed, mouse 2, down 54, up 54"_s << u"- P P P P P"_s << 0 << false << unchanged
        << QByteArray() << unchangedCaps;
    // The first trigger ends the recording, so the complete triggers after it neither reach the
    // store nor replace the button.
    QTest::newRow("after a recorded trigger, everything passes")
        << u"mouse 2, key 0 opt, down 54, up 54"_s << u"S P P P"_s << 0 << false
        << ShortcutConfiguration {ShortcutTrigger::mouseButton(2)} << R"({"trigger":{"mouseButton":{"number":2}}})"_ba
        << QStringList {u"Mouse 3"_s};
}

void TestShortcutRecording::recordsTheFirstCompleteTrigger()
{
    QFETCH(QString, steps);
    QFETCH(QString, dispositions);
    QFETCH(int, beeps);
    QFETCH(bool, stillRecording);
    QFETCH(ShortcutConfiguration, shortcut);
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, caps);

    SettingsOnDisk settings;
    QVERIFY(settings.folder.isValid());
    int beeped = 0;
    // The counter is declared first, as the callback holds a reference to it.
    ShortcutRecording recording(settings.store, [&beeped] { ++beeped; });
    recording.start();
    QVERIFY(recording.isRecording());

    QStringList played;
    // "down 55, key 53 cmd" splits into "down 55" and "key 53 cmd"; their answers are joined as "P
    // S" below.
    for (const QString& step : steps.split(u", "_s)) {
        played.append(play(recording, step));
    }

    QCOMPARE(played.join(u' '), dispositions);
    QCOMPARE(beeped, beeps);
    QCOMPARE(recording.isRecording(), stillRecording);
    QCOMPARE(settings.store.shortcut(), shortcut);
    // Compared as parsed JSON, so spacing and the order of members do not matter. Empty bytes
    // parse to a null document, which stands for nothing stored.
    QCOMPARE(settings.storedData(shortcutKey), QJsonDocument::fromJson(stored));
    FakeKeyboardLayout layout;
    // Gives names to the two letter keys the rows use: 0 shows as "A" and 40 as "K". A new row
    // with another letter key needs its character here.
    layout.setCharacters({{0, u"a"_s}, {40, u"k"_s}});
    QCOMPARE(settings.store.shortcut().displayParts(&layout), caps);
}

TAMSO_TEST_GUILESS_MAIN(TestShortcutRecording)
#include "TestShortcutRecording.moc"
