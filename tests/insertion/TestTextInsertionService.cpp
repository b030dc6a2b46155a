// Typing and pasting into another application, on fakes: which errors come when,
// how long activation is waited for, and that the user's clipboard survives a paste.
#include "InsertionFixture.h"
#include "StartedTask.h"
#include "TestMain.h"
#include "insertion/TextInsertionError.h"

#include <QFile>
#include <QTest>

using namespace std::chrono_literals;

// Runs the insertion service against fake windows, keys, clipboards and a clock that moves when a
// test advances it, so waits are checked to the millisecond. Most cases build a fresh fixture,
// arrange the fakes, start a task, advance the clock and then compare the outcome with what the
// fakes recorded. A task that needs no waiting is already finished when startTask() returns, and
// several tests rely on that. The declarations here let the error kind and the key chord serve as
// test data columns.
Q_DECLARE_METATYPE(TextInsertionError::Case)
Q_DECLARE_METATYPE(KeyChord)

namespace {

// Gives nothing both for a task without an error and for one that failed with another type, such
// as a cancellation. Comparing the result with an expected kind therefore fails in both cases.
std::optional<TextInsertionError::Case> errorOf(const auto& outcome)
{
    if (const auto error = outcome->template errorAs<TextInsertionError>()) {
        return error->kind();
    }
    return std::nullopt;
}

// One item in two formats, one of them binary, so a restore that brought back just the text would
// not compare equal.
ClipboardContents oldContents()
{
    return {{{u"text/plain"_s, "old"_ba}, {u"application/x-tamso-test"_s, "\x01\x02"_ba}}};
}

} // namespace

class TestTextInsertionService : public QObject
{
    Q_OBJECT

private slots:
    void probeLine_data();
    void probeLine();
    void errorTexts();
    void untrustedTouchesNothing();
    void missingTargets_data();
    void missingTargets();
    void activationGivesUpAfterTwelveChecks();
    void pasteRestoresTheClipboard_data();
    void pasteRestoresTheClipboard();
    void aLateReaderStillGetsThePaste_data();
    void aLateReaderStillGetsThePaste();
    void pasteFailuresRestoreFirst_data();
    void pasteFailuresRestoreFirst();
    void secondPasteWaitsForTheFirst();
    void liveAdditionAndSelection_data();
    void liveAdditionAndSelection();
    void emptyAdditionActivatesNothing();
    void typingFailureIsReported();
    void probeWritesInsertLines();
    void cancelledActivation();
    void cancelledTypingSaysHowMuchWasTyped();
    void pasteShortcutFollowsTheApplication_data();
    void pasteShortcutFollowsTheApplication();
    void nothingInFrontGetsNothing();
    void controlCharactersNeverReachTheTarget();
};

void TestTextInsertionService::probeLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("addition");
    QTest::addColumn<QString>("line");

    QTest::newRow("spaces") << u"Editor"_s << u"hello big world"_s
                            << u"INSERT app=Editor addition=[hello·big·world] leadingSpace=false"_s;
    // The line feed is written as a backslash and an "n", which keeps the probe entry on one line.
    // The leading space shows as a dot and also sets the flag.
    QTest::newRow("leading space and line feed")
        << u"Editor"_s << u" a\nb"_s << u"INSERT app=Editor addition=[·a\\nb] leadingSpace=true"_s;
    // A missing application name becomes a question mark, so the field is not left blank.
    QTest::newRow("no name") << QString() << u"x"_s << u"INSERT app=? addition=[x] leadingSpace=false"_s;
    QTest::newRow("empty addition") << u"Editor"_s << QString()
                                    << u"INSERT app=Editor addition=[] leadingSpace=false"_s;
}

void TestTextInsertionService::probeLine()
{
    QFETCH(QString, name);
    QFETCH(QString, addition);
    QFETCH(QString, line);
    QCOMPARE(TextInsertionService::probeLine(name, addition), line);
}

void TestTextInsertionService::errorTexts()
{
    QCOMPARE(TextInsertionError(TextInsertionError::accessibilityMissing).description(),
             u"Turn on Accessibility in Tamso Rorev's settings (Settings → Rorev → Enable Accessibility)."_s);
    QCOMPARE(TextInsertionError(TextInsertionError::targetUnavailable).description(),
             u"Click the text field you want to dictate into, then try again."_s);
    QCOMPARE(TextInsertionError(TextInsertionError::pasteFailed).description(),
             u"The active app did not accept the dictated text."_s);
    // Equality follows the kind: two separately built errors of one kind are equal.
    QVERIFY(TextInsertionError(TextInsertionError::pasteFailed) == TextInsertionError(TextInsertionError::pasteFailed));
    QVERIFY(!(TextInsertionError(TextInsertionError::pasteFailed)
              == TextInsertionError(TextInsertionError::targetUnavailable)));
}

void TestTextInsertionService::untrustedTouchesNothing()
{
    InsertionFixture f;
    f.trust.setTrusted(false);
    f.clipboard.copyFromOutside(oldContents());
    // The probe is on, so a missing log file below shows that the refusal comes before the probe
    // line is written.
    f.probe.enable();

    const auto pasted = startTask(f.service.insert(u"text"_s, InsertionFixture::editor));
    const auto typed = startTask(f.service.insertLiveAddition(u"text"_s, InsertionFixture::editor, true));
    // The clock has not moved: both calls refuse at once.
    QVERIFY(pasted->finished && typed->finished);
    QCOMPARE(errorOf(pasted), TextInsertionError::accessibilityMissing);
    QCOMPARE(errorOf(typed), TextInsertionError::accessibilityMissing);

    // The list of writes is checked besides the contents, because a write followed by a restore
    // would leave the contents looking untouched.
    QVERIFY(f.clipboard.writes().isEmpty());
    QCOMPARE(f.clipboard.contents(), oldContents());
    QVERIFY(f.windows.activationRequests().isEmpty());
    QVERIFY(f.keys.typedPieces().isEmpty() && f.keys.chords().isEmpty());
    QVERIFY(!QFile::exists(f.probeLog.filePath()));
}

void TestTextInsertionService::missingTargets_data()
{
    QTest::addColumn<bool>("live");
    QTest::addColumn<std::optional<qint32>>("process");
    QTest::addColumn<bool>("terminated");

    // A row without a process exists for the paste alone; a live addition takes a plain process
    // id.
    QTest::newRow("paste without a target") << false << std::optional<qint32>() << false;
    // No application with this id is registered, unlike the browser below, which exists first and
    // is then ended.
    QTest::newRow("paste into an unknown process") << false << std::optional<qint32>(4242) << false;
    QTest::newRow("addition to an unknown process") << true << std::optional<qint32>(4242) << false;
    QTest::newRow("addition to an ended process") << true << std::optional<qint32>(InsertionFixture::browser) << true;
}

void TestTextInsertionService::missingTargets()
{
    QFETCH(bool, live);
    QFETCH(std::optional<qint32>, process);
    QFETCH(bool, terminated);

    InsertionFixture f;
    if (terminated) {
        f.windows.terminate(*process);
    }
    // The two calls return tasks of different types, so each has its own pointer and the row
    // decides which one is filled.
    std::shared_ptr<StartedTask<void>> pasted;
    std::shared_ptr<StartedTask<TextInsertionService::LiveAddition>> typed;
    if (live) {
        typed = startTask(f.service.insertLiveAddition(u"text"_s, *process, false));
        QVERIFY(typed->finished);
        QCOMPARE(errorOf(typed), TextInsertionError::targetUnavailable);
    } else {
        pasted = startTask(f.service.insert(u"text"_s, process));
        QVERIFY(pasted->finished);
        QCOMPARE(errorOf(pasted), TextInsertionError::targetUnavailable);
    }
    // The target is looked up before the clipboard is touched, so there is nothing to restore.
    QVERIFY(f.clipboard.writes().isEmpty());
    QVERIFY(f.keys.typedPieces().isEmpty());
}

void TestTextInsertionService::activationGivesUpAfterTwelveChecks()
{
    InsertionFixture f;
    // With this app in front, the editor has to be activated before anything can be typed.
    f.windows.bringToFront(InsertionFixture::ownProcess, false);
    // No delay value means that the requested activation never takes effect.
    f.windows.setActivationDelay(std::nullopt);
    const int queriesBefore = f.windows.frontmostQueries();

    const auto typed = startTask(f.service.insertLiveAddition(u"text"_s, InsertionFixture::editor, true));
    // The request goes out once and at the start; the checks that follow do not repeat it.
    QCOMPARE(f.windows.activationRequests(), QList<qint32> {InsertionFixture::editor});
    // Twelve checks, each followed by an equal sleep, make 600 ms at 50 ms apiece: the last check
    // falls at 550 ms and the error comes after the sleep that ends at 600 ms. At 599 ms the task
    // must still be waiting.
    f.clock.advance(599ms);
    QVERIFY(!typed->finished);
    f.clock.advance(1ms);
    QVERIFY(typed->finished);
    QCOMPARE(errorOf(typed), TextInsertionError::targetUnavailable);
    // One look before asking, then twelve checks; none after the last sleep.
    QCOMPARE(f.windows.frontmostQueries() - queriesBefore, 1 + 12);
    QVERIFY(f.keys.typedPieces().isEmpty());
}

void TestTextInsertionService::pasteRestoresTheClipboard_data()
{
    QTest::addColumn<ClipboardContents>("before");
    QTest::addColumn<QString>("copiedMeanwhile");
    QTest::addColumn<ClipboardContents>("after");

    const ClipboardContents mine = FakeClipboard::plainText(u"mine"_s);
    QTest::newRow("all formats come back") << oldContents() << QString() << oldContents();
    QTest::newRow("empty stays empty") << ClipboardContents() << QString() << ClipboardContents();
    // The clipboard no longer holds the pasted "new" when the restore is due, so the newer "mine"
    // is kept and the old contents are dropped.
    QTest::newRow("the user's copy stays") << oldContents() << u"mine"_s << mine;
    // A clipboard manager takes over what we put there: still ours to put back.
    QTest::newRow("a manager holding our text") << oldContents() << u"new"_s << oldContents();
}

void TestTextInsertionService::pasteRestoresTheClipboard()
{
    QFETCH(ClipboardContents, before);
    QFETCH(QString, copiedMeanwhile);
    QFETCH(ClipboardContents, after);

    InsertionFixture f;
    f.clipboard.copyFromOutside(before);
    // Runs while the chord is being sent, the moment a target would read the clipboard. The new
    // text must be there already and the paste marked as in flight.
    f.keys.onChord([&](const KeyChord&) {
        QCOMPARE(f.clipboard.text(), u"new"_s);
        QVERIFY(f.service.isKeyboardPasteInFlight());
        if (!copiedMeanwhile.isEmpty()) {
            // Stands for a copy made between the chord and the restore, the case the restore has
            // to notice.
            f.clipboard.copyFromOutside(FakeClipboard::plainText(copiedMeanwhile));
        }
    });

    const auto pasted = startTask(f.service.insert(u"new"_s, InsertionFixture::editor));
    // The chord is out before the clock moves; the wait that follows is for the target's read.
    QCOMPARE(f.keys.chords(), QList<KeyChord> {(KeyChord {9, 0x100000})});
    // The restore is due at 160 ms exactly. At 159 ms the task and the in-flight mark must both
    // still stand, and one more millisecond ends them together.
    f.clock.advance(159ms);
    QVERIFY(!pasted->finished);
    QVERIFY(f.service.isKeyboardPasteInFlight());
    f.clock.advance(1ms);
    QVERIFY(pasted->finished);
    QVERIFY(!pasted->error);
    QVERIFY(!f.service.isKeyboardPasteInFlight());
    QCOMPARE(f.clipboard.contents(), after);
}

void TestTextInsertionService::aLateReaderStillGetsThePaste_data()
{
    QTest::addColumn<int>("readsAfterMs"); // -1: never
    // Counted from the start of the paste, like the column above.
    QTest::addColumn<int>("restoredAfterMs");
    QTest::addColumn<bool>("managerReads"); // a clipboard manager reads it at once

    QTest::newRow("a busy target reads after a second") << 1000 << 1000 << false;
    // Without a read, the wait ends at the service's own limit, so the user's clipboard is not
    // withheld for good.
    QTest::newRow("a target that never reads") << -1 << int(TextInsertionService::pasteReadLimit.count()) << false;
    // The manager's early read must not count as the target's, or the old contents would return
    // before the editor reads at 800 ms.
    QTest::newRow("a clipboard manager reads first") << 800 << 800 << true;
}

void TestTextInsertionService::aLateReaderStillGetsThePaste()
{
    QFETCH(int, readsAfterMs);
    QFETCH(int, restoredAfterMs);
    QFETCH(bool, managerReads);

    InsertionFixture f;
    f.keys.onChordInTarget([&](const KeyChord&) {
        if (managerReads) {
            f.clipboard.readFromOutside(0x300); // no application's: the manager's own window
        }
    });
    f.clipboard.copyFromOutside(oldContents());
    const auto pasted = startTask(f.service.insert(u"new"_s, InsertionFixture::editor));
    if (readsAfterMs >= 0) {
        f.clock.advance(std::chrono::milliseconds(readsAfterMs));
        // Still the pasted text after the whole delay, so a slow target does not get the old
        // contents.
        QCOMPARE(f.clipboard.text(), u"new"_s);
        f.clipboard.readFromOutside(0x100); // the editor's window
    }
    f.clock.advance(std::chrono::milliseconds(restoredAfterMs - std::max(readsAfterMs, 0) - 1));
    // Reading does not end the paste by itself: the service notices it at its next check. In the
    // row that never reads, the clock stands 1 ms before the limit here.
    QVERIFY(!pasted->finished);
    QCOMPARE(f.clipboard.text(), u"new"_s);
    // One check interval is enough for the service to see the read, or to pass the limit, and put
    // the old contents back.
    f.clock.advance(TextInsertionService::pasteReadCheckInterval);
    QVERIFY(pasted->finished);
    QVERIFY(!pasted->error);
    QCOMPARE(f.clipboard.contents(), oldContents());
}

void TestTextInsertionService::pasteFailuresRestoreFirst_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<TextInsertionError::Case>("error");
    QTest::addColumn<int>("milliseconds");

    QTest::newRow("write refused") << u"refuse"_s << TextInsertionError::pasteFailed << 0;
    QTest::newRow("no key events") << u"chord"_s << TextInsertionError::pasteFailed << 0;
    // The paste gives up after the same 600 ms of activation checks as a live addition.
    QTest::newRow("target never in front") << u"activation"_s << TextInsertionError::targetUnavailable << 600;
}

void TestTextInsertionService::pasteFailuresRestoreFirst()
{
    QFETCH(QString, failure);
    QFETCH(TextInsertionError::Case, error);
    QFETCH(int, milliseconds);

    InsertionFixture f;
    f.clipboard.copyFromOutside(oldContents());
    // Each setter receives true in its own row and false in the others, so one thing fails at a
    // time.
    f.clipboard.setRefusesWrites(failure == u"refuse"_s);
    f.keys.setChordsFail(failure == u"chord"_s);
    if (failure == u"activation"_s) {
        // Another application is in front and the activation never takes effect, so the wait runs
        // out.
        f.windows.bringToFront(InsertionFixture::browser, false);
        f.windows.setActivationDelay(std::nullopt);
    }

    const auto pasted = startTask(f.service.insert(u"new"_s, InsertionFixture::editor));
    // Two rows advance by 0 ms: a refused write and a failed chord must be reported without any
    // waiting.
    f.clock.advance(std::chrono::milliseconds(milliseconds));
    QVERIFY(pasted->finished);
    QCOMPARE(errorOf(pasted), error);
    // By the time the caller sees the error, the user's clipboard must be as it was.
    QCOMPARE(f.clipboard.contents(), oldContents());
    // The mark has to fall on the error paths too, not just after a completed paste.
    QVERIFY(!f.service.isKeyboardPasteInFlight());
}

void TestTextInsertionService::secondPasteWaitsForTheFirst()
{
    InsertionFixture f;
    f.clipboard.copyFromOutside(oldContents());
    const auto first = startTask(f.service.insert(u"one"_s, InsertionFixture::editor));
    const auto second = startTask(f.service.insert(u"two"_s, InsertionFixture::editor));
    // The second paste has started but waits, so a single chord has been sent.
    QCOMPARE(f.keys.chords().size(), 1);

    // Enough for both in a row: two pastes of 160 ms take 320 ms.
    f.clock.advance(500ms);
    QVERIFY(first->finished && second->finished);
    QVERIFY(!first->error && !second->error);
    // The order is the point. If the second paste began before the first restore, it would save
    // "one" as the user's contents and put that back at the end.
    QCOMPARE(f.clipboard.writes(), (QStringList {u"text:one"_s, u"write:old"_s, u"text:two"_s, u"write:old"_s}));
    QCOMPARE(f.keys.chords().size(), 2);
    QCOMPARE(f.clipboard.contents(), oldContents());
}

void TestTextInsertionService::liveAdditionAndSelection_data()
{
    QTest::addColumn<std::optional<TextSelectionState>>("selection"); // nothing: no focused element
    QTest::addColumn<bool>("enteredNewField");
    QTest::addColumn<bool>("typed");

    using S = std::optional<TextSelectionState>;
    // The one combination that holds an addition back: a known selection in a field the user was
    // already in.
    QTest::newRow("same field, selection") << S(TextSelectionState::hasSelection) << false << false;
    QTest::newRow("new field, selection") << S(TextSelectionState::hasSelection) << true << true;
    QTest::newRow("same field, caret") << S(TextSelectionState::noSelection) << false << true;
    // A state that cannot be read counts as no selection, so dictation still works in fields that
    // do not report one.
    QTest::newRow("selection unreadable") << S(TextSelectionState::unknown) << false << true;
    QTest::newRow("no focused element") << S() << false << true;
}

void TestTextInsertionService::liveAdditionAndSelection()
{
    QFETCH(std::optional<TextSelectionState>, selection);
    QFETCH(bool, enteredNewField);
    QFETCH(bool, typed);

    InsertionFixture f;
    // This app is in front, so typing needs an activation request and its absence can be checked.
    f.windows.bringToFront(InsertionFixture::ownProcess, false);
    // When the row has no state, the fake is left without a focused element.
    if (selection) {
        const AccessibleElement field = FakeFocusedElement::element(u"/field"_s);
        f.focus.setFocused(InsertionFixture::editor, field);
        f.focus.setSelection(field, *selection);
    }
    const auto outcome =
        startTask(f.service.insertLiveAddition(u"hello world"_s, InsertionFixture::editor, enteredNewField));
    QVERIFY(outcome->finished);
    // Holding back is a normal result and not an error, which is why the value can be read below.
    QVERIFY(!outcome->error);
    QCOMPARE(*outcome->value == TextInsertionService::LiveAddition::typed, typed);
    QCOMPARE(f.keys.typedText(), typed ? u"hello world"_s : QString());
    // The selection is judged before activation: an addition that is held back must not pull the
    // editor to the front.
    QCOMPARE(f.windows.activationRequests().size(), typed ? 1 : 0);
}

void TestTextInsertionService::emptyAdditionActivatesNothing()
{
    InsertionFixture f;
    f.windows.bringToFront(InsertionFixture::ownProcess, false);
    const auto outcome = startTask(f.service.insertLiveAddition(QString(), InsertionFixture::editor, false));
    QVERIFY(outcome->finished);
    // An empty addition counts as typed although no key is sent, so callers need no special case
    // for it.
    QCOMPARE(outcome->value, std::optional(TextInsertionService::LiveAddition::typed));
    QVERIFY(f.windows.activationRequests().isEmpty());
}

void TestTextInsertionService::typingFailureIsReported()
{
    InsertionFixture f;
    f.keys.failAfterUnits(25);
    // 44 UTF-16 units in all: 30 letters, 2 for the emoji and 12 more letters. The failure after
    // 25 units falls among the first letters, before the emoji.
    const QString text = QString(30, u'a') + u"😀"_s + QString(12, u'b');
    const auto outcome = startTask(f.service.insertLiveAddition(text, InsertionFixture::editor, true));
    QVERIFY(outcome->finished);
    QCOMPARE(errorOf(outcome), TextInsertionError::pasteFailed);
    // What went before the failure was typed; nothing after it.
    QCOMPARE(f.keys.typedText(), text.first(25));
}

void TestTextInsertionService::probeWritesInsertLines()
{
    InsertionFixture f;
    const auto quiet = startTask(f.service.insertLiveAddition(u"a"_s, InsertionFixture::editor, true));
    QVERIFY(quiet->finished && !quiet->error);
    // The probe is off until enabled, and until then not even an empty file is created.
    QVERIFY(!QFile::exists(f.probeLog.filePath()));

    f.probe.enable();
    const auto first = startTask(f.service.insertLiveAddition(u" two words"_s, InsertionFixture::editor, false));
    // An empty addition types nothing but still leaves its line in the log.
    const auto second = startTask(f.service.insertLiveAddition(QString(), InsertionFixture::browser, false));
    QVERIFY(first->finished && second->finished);
    QFile log(f.probeLog.filePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // \xc2\xb7 is the middle dot in UTF-8. Each escape ends there because "t" and "w" are not
    // hexadecimal digits; a letter from a to f would be taken into it.
    QCOMPARE(log.readAll(), "INSERT app=Editor addition=[\xc2\xb7two\xc2\xb7words] leadingSpace=true\n"
                            "INSERT app=Browser addition=[] leadingSpace=false\n"_ba);
    // Dictated text ends up in this file, so once the owner's read and write bits are masked out,
    // no permission may be left for anyone else.
    QCOMPARE(log.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFile::Permissions());
}

void TestTextInsertionService::cancelledActivation()
{
    InsertionFixture f;
    f.windows.bringToFront(InsertionFixture::browser, false);
    f.windows.setActivationDelay(std::nullopt);
    CancellationToken cancellation;
    const auto typed = startTask(f.service.insertLiveAddition(u"text"_s, InsertionFixture::editor, true, cancellation));
    // Well inside the 600 ms of activation checks, so the task is still waiting when it is
    // cancelled.
    f.clock.advance(120ms);
    cancellation.cancel();
    f.clock.advance(50ms);
    QVERIFY(typed->finished);
    // Cancelling must be told apart from a target that never came to the front, and it must end
    // the wait early, at 170 ms at the latest.
    QVERIFY(typed->errorAs<OperationCancelled>());
    QVERIFY(f.keys.typedPieces().isEmpty());
}

void TestTextInsertionService::cancelledTypingSaysHowMuchWasTyped()
{
    InsertionFixture f;
    f.keys.pauseAfterUnits(25); // in the second piece of 20
    CancellationToken cancellation;
    const auto typed =
        startTask(f.service.insertLiveAddition(QString(30, u'a'), InsertionFixture::editor, true, cancellation));
    QVERIFY(f.keys.isPaused());
    // Cancelled while the second piece is half typed: 20 units of the first piece and 5 of the
    // second have gone out.
    cancellation.cancel();
    f.keys.resumeTyping();
    QVERIFY(typed->finished);
    const auto cancelled = typed->errorAs<TypingCancelled>();
    QVERIFY(cancelled);
    // The error carries the number of units that reached the target, so a caller can tell which
    // part of the text is there. The remaining 5 of the 30 are not typed.
    QCOMPARE(cancelled->typedUnits(), 25);
    QCOMPARE(f.keys.typedText(), QString(25, u'a'));
}

void TestTextInsertionService::pasteShortcutFollowsTheApplication_data()
{
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<KeyChord>("chord");
    QTest::addColumn<bool>("fromPrimarySelection");

    const KeyChord controlV {9, 0x100000};
    const KeyChord controlShiftV {9, 0x100000 | 0x20000};
    // The rows that use this chord also expect the primary selection, because these terminals
    // paste from there and not from the clipboard.
    const KeyChord shiftInsert {114, 0x20000};
    QTest::newRow("an editor") << u"Gedit"_s << controlV << false;
    // An application without a window class gets the ordinary shortcut.
    QTest::newRow("an application of no name") << QString() << controlV << false;
    QTest::newRow("xterm") << u"XTerm"_s << shiftInsert << true;
    QTest::newRow("uxterm") << u"UXTerm"_s << shiftInsert << true;
    QTest::newRow("urxvt") << u"URxvt"_s << shiftInsert << true;
    QTest::newRow("gnome-terminal") << u"Gnome-terminal"_s << controlShiftV << false;
    QTest::newRow("konsole") << u"konsole"_s << controlShiftV << false;
    QTest::newRow("kitty") << u"kitty"_s << controlShiftV << false;
    // The terminal is recognised by the last part of a dotted name.
    QTest::newRow("wezterm, reverse-domain") << u"org.wezfurlong.wezterm"_s << controlShiftV << false;
    QTest::newRow("st") << u"St"_s << controlShiftV << false;
    // Starting with a known name is not enough, so the ordinary shortcut is used.
    QTest::newRow("a name that only contains one") << u"Stterm-like"_s << controlV << false;
}

void TestTextInsertionService::pasteShortcutFollowsTheApplication()
{
    QFETCH(QString, windowClass);
    QFETCH(KeyChord, chord);
    QFETCH(bool, fromPrimarySelection);

    InsertionFixture f;
    constexpr qint32 application = 300;
    f.windows.addApplication({application, 0x300, windowClass});
    f.clipboard.copyFromOutside(oldContents());
    // Both selections hold something beforehand, so an overwrite of the wrong one, or a missing
    // restore, can be seen.
    f.primarySelection.copyFromOutside(FakeClipboard::plainText(u"selected"_s));
    FakeClipboard& used = fromPrimarySelection ? f.primarySelection : f.clipboard;
    FakeClipboard& untouched = fromPrimarySelection ? f.clipboard : f.primarySelection;
    // Taken before the paste starts, since the reference follows every later change.
    const ClipboardContents usedBefore = used.contents();
    // The text must be in the selection that this chord pastes from at the moment the chord is
    // sent.
    f.keys.onChord([&](const KeyChord&) { QCOMPARE(used.text(), u"new"_s); });

    const auto pasted = startTask(f.service.insert(u"new"_s, application));
    f.clock.advance(TextInsertionService::pasteReadTime);
    QVERIFY(pasted->finished);
    QVERIFY(!pasted->error);
    QCOMPARE(f.keys.chords(), QList<KeyChord> {chord});
    QCOMPARE(used.contents(), usedBefore);
    // Not even a write that is later undone is allowed on the other selection.
    QVERIFY(untouched.writes().isEmpty());
}

void TestTextInsertionService::nothingInFrontGetsNothing()
{
    // A native Wayland window has the focus, which X11 shows as no window at all.
    InsertionFixture f;
    // No application is in front at all, which is treated differently from another application
    // being in front: that case leads to an activation request.
    f.windows.bringToFront(std::nullopt, false);
    f.clipboard.copyFromOutside(oldContents());

    const auto pasted = startTask(f.service.insert(u"text"_s, InsertionFixture::editor));
    const auto typed = startTask(f.service.insertLiveAddition(u"text"_s, InsertionFixture::editor, true));
    QVERIFY(pasted->finished && typed->finished);
    QCOMPARE(errorOf(pasted), TextInsertionError::targetUnavailable);
    // The two calls differ here: the paste fails with an error, while the live addition reports
    // that it was held back.
    QCOMPARE(typed->value, std::optional(TextInsertionService::LiveAddition::heldBackForNothingInFront));
    // Asking for activation would take the focus from the window the user is really in.
    QVERIFY(f.windows.activationRequests().isEmpty());
    QVERIFY(f.clipboard.writes().isEmpty());
    QVERIFY(f.keys.typedPieces().isEmpty() && f.keys.chords().isEmpty());
}

void TestTextInsertionService::controlCharactersNeverReachTheTarget()
{
    InsertionFixture f;
    // The literal is split because "c" is a hexadecimal digit and would otherwise become part of
    // the \x03 escape.
    const QString hostile = u"a\rb\x03"
                            u"c\td\u202e\n"_s;
    const auto typed = startTask(f.service.insertLiveAddition(hostile, InsertionFixture::editor, true));
    const auto pasted = startTask(f.service.insert(hostile, InsertionFixture::editor));
    f.clock.advance(TextInsertionService::pasteReadTime);
    QVERIFY(typed->finished && pasted->finished);
    QVERIFY(!typed->error && !pasted->error);
    // The carriage return, \x03 and the direction override U+202E are gone; the tab and the line
    // feed stay.
    QCOMPARE(f.keys.typedText(), u"abc\td\n"_s);
    // The first write is the pasted text, filtered the same way as the typed one; the restore
    // comes after it.
    QCOMPARE(f.clipboard.writes().value(0), u"text:abc\td\n"_s);
}

TAMSO_TEST_GUILESS_MAIN(TestTextInsertionService)
#include "TestTextInsertionService.moc"
