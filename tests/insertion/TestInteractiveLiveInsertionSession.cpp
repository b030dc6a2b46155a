// The live session on fakes: what it types for a stream of committed texts, when
// it holds back, and how finish() ends.
#include "InsertionFixture.h"
#include "StartedTask.h"
#include "TestMain.h"
#include "insertion/InteractiveLiveInsertionSession.h"
#include "insertion/TextInsertionError.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// The editor is the target; this app (its panel) is in front, as while dictating.
struct SessionFixture : InsertionFixture
{
    SessionFixture() { windows.bringToFront(editor); }

    TargetApplicationTracker tracker {windows};
    InteractiveLiveInsertionSession session {service, tracker, clock};

    // Hands the texts in one by one, letting each drain run to its end.
    void handIn(const QStringList& texts)
    {
        for (const QString& text : texts) {
            session.update(text);
            clock.advance(0ms);
        }
    }
};

std::optional<TextInsertionError::Case> errorOf(const std::shared_ptr<StartedTask<void>>& outcome)
{
    if (const auto error = outcome->errorAs<TextInsertionError>()) {
        return error->kind();
    }
    return std::nullopt;
}

} // namespace

class TestInteractiveLiveInsertionSession : public QObject
{
    Q_OBJECT

private slots:
    void typesWhatExtendsTheTypedText_data();
    void typesWhatExtendsTheTypedText();
    void handInsDuringOneAdditionMakeOneMore();
    void selectionHoldsBackUntilGone();
    void anotherFieldIsTypedOverItsSelection();
    void anotherApplicationBecomesTheTarget();
    void finishWithASelectionFailsAfterTwentyPasses();
    void finishTypesTheRest_data();
    void finishTypesTheRest();
    void typingFailureEndsTheSession();
    void noTargetIsStored();
    void cancelledSessionTypesNothingFurther_data();
    void cancelledSessionTypesNothingFurther();
    void finishAfterACancelTypesEachWordOnce_data();
    void finishAfterACancelTypesEachWordOnce();
    void nothingInFrontHoldsAdditionsBack();
    void controlCharactersAreNeverTyped();
};

void TestInteractiveLiveInsertionSession::typesWhatExtendsTheTypedText_data()
{
    QTest::addColumn<QStringList>("committed");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("inserted");

    QTest::newRow("A, AB, ABC") << QStringList {u"A"_s, u"AB"_s, u"ABC"_s} << QStringList {u"A"_s, u"B"_s, u"C"_s}
                                << u"ABC"_s;
    QTest::newRow("a changed word types nothing until the text extends again")
        << QStringList {u"Hello wor"_s, u"Help"_s, u"Hello world"_s, u"Hello word again"_s, u"Hello world again"_s}
        << QStringList {u"Hello wor"_s, u"ld"_s, u" again"_s} << u"Hello world again"_s;
    QTest::newRow("repeated text types nothing")
        << QStringList {u"same"_s, u"same"_s} << QStringList {u"same"_s} << u"same"_s;
    QTest::newRow("multi-byte text") << QStringList {u"Grüße"_s, u"Grüße, 日本😀"_s}
                                     << QStringList {u"Grüße"_s, u", 日本😀"_s} << u"Grüße, 日本😀"_s;
}

void TestInteractiveLiveInsertionSession::typesWhatExtendsTheTypedText()
{
    QFETCH(QStringList, committed);
    QFETCH(QStringList, typed);
    QFETCH(QString, inserted);

    SessionFixture f;
    f.handIn(committed);
    QCOMPARE(f.keys.typedPieces(), typed);
    QCOMPARE(f.session.transcript().insertedText, inserted);
    QVERIFY(f.session.isCaughtUp());
    QVERIFY(!f.session.hasInsertionError());
}

void TestInteractiveLiveInsertionSession::handInsDuringOneAdditionMakeOneMore()
{
    SessionFixture f;
    f.windows.bringToFront(InsertionFixture::ownProcess, false);
    f.windows.setActivationDelay(200ms);

    f.session.update(u"One"_s);
    f.clock.advance(0ms);
    // Five hand-ins while the first addition waits for the editor to come forward.
    for (const QString& text : {u"One 2"_s, u"One 2 3"_s, u"One 2 3 4"_s, u"One 2 3 4 5"_s, u"One 2 3 4 5 6"_s}) {
        f.clock.advance(20ms);
        f.session.update(text);
    }
    f.clock.advance(500ms);
    QCOMPARE(f.keys.typedPieces(), (QStringList {u"One"_s, u" 2 3 4 5 6"_s}));
    QCOMPARE(f.windows.activationRequests().size(), 1);
    QVERIFY(f.session.isCaughtUp());
}

void TestInteractiveLiveInsertionSession::selectionHoldsBackUntilGone()
{
    SessionFixture f;
    const AccessibleElement field = FakeFocusedElement::element(u"/field"_s);
    f.focus.setFocused(InsertionFixture::editor, field);
    f.handIn({u"First"_s});

    f.focus.setSelection(field, TextSelectionState::hasSelection);
    f.handIn({u"First words"_s, u"First words held"_s});
    QCOMPARE(f.keys.typedPieces(), QStringList {u"First"_s});
    QVERIFY(!f.session.isCaughtUp());

    // The next hand-in after the selection is gone carries everything committed meanwhile.
    f.focus.setSelection(field, TextSelectionState::noSelection);
    f.handIn({u"First words held back"_s});
    QCOMPARE(f.keys.typedPieces(), (QStringList {u"First"_s, u" words held back"_s}));
}

void TestInteractiveLiveInsertionSession::anotherFieldIsTypedOverItsSelection()
{
    SessionFixture f;
    const AccessibleElement first = FakeFocusedElement::element(u"/first"_s);
    const AccessibleElement second = FakeFocusedElement::element(u"/second"_s);
    f.focus.setFocused(InsertionFixture::editor, first);
    f.handIn({u"One"_s});

    f.focus.setFocused(InsertionFixture::editor, second);
    f.focus.setSelection(second, TextSelectionState::hasSelection);
    f.handIn({u"One two"_s});
    QCOMPARE(f.keys.typedPieces(), (QStringList {u"One"_s, u" two"_s}));

    // Now the same field: its selection holds the next words back.
    f.handIn({u"One two three"_s});
    QCOMPARE(f.keys.typedPieces().size(), 2);
}

void TestInteractiveLiveInsertionSession::anotherApplicationBecomesTheTarget()
{
    SessionFixture f;
    f.handIn({u"One"_s});
    f.windows.bringToFront(InsertionFixture::browser);
    f.handIn({u"One two"_s});
    QCOMPARE(f.windows.frontmostApplication()->processId, InsertionFixture::browser);
    QCOMPARE(f.tracker.lastExternalProcessID(), InsertionFixture::browser);
    QCOMPARE(f.keys.typedPieces(), (QStringList {u"One"_s, u" two"_s}));
}

void TestInteractiveLiveInsertionSession::finishWithASelectionFailsAfterTwentyPasses()
{
    SessionFixture f;
    const AccessibleElement field = FakeFocusedElement::element(u"/field"_s);
    f.focus.setFocused(InsertionFixture::editor, field);
    f.handIn({u"Kept"_s});
    f.focus.setSelection(field, TextSelectionState::hasSelection);

    const auto finished = startTask(f.session.finish(u"Kept and more"_s));
    f.clock.advance(999ms);
    QVERIFY(!finished->finished);
    f.clock.advance(1ms);
    QVERIFY(finished->finished);
    QCOMPARE(errorOf(finished), TextInsertionError::pasteFailed);
    QCOMPARE(f.keys.typedPieces(), QStringList {u"Kept"_s});
}

void TestInteractiveLiveInsertionSession::finishTypesTheRest_data()
{
    QTest::addColumn<QString>("finalText");
    QTest::addColumn<QStringList>("typed");

    QTest::newRow("the rest") << u"Typed so far, and the rest"_s
                              << QStringList {u"Typed so far"_s, u", and the rest"_s};
    QTest::newRow("nothing more") << u"Typed so far"_s << QStringList {u"Typed so far"_s};
    // What is on screen stays the delivered text.
    QTest::newRow("diverged") << u"Typed so fair"_s << QStringList {u"Typed so far"_s};
}

void TestInteractiveLiveInsertionSession::finishTypesTheRest()
{
    QFETCH(QString, finalText);
    QFETCH(QStringList, typed);

    SessionFixture f;
    f.handIn({u"Typed so far"_s});
    const auto finished = startTask(f.session.finish(finalText));
    f.clock.advance(100ms);
    QVERIFY(finished->finished);
    QVERIFY(!finished->error);
    QCOMPARE(f.keys.typedPieces(), typed);
}

void TestInteractiveLiveInsertionSession::typingFailureEndsTheSession()
{
    SessionFixture f;
    f.keys.failAfterUnits(8);
    f.handIn({u"Five words"_s});
    QVERIFY(f.session.hasInsertionError());

    // Later hand-ins are ignored; finish reports the failure instead of success.
    f.handIn({u"Five words and more"_s});
    const auto finished = startTask(f.session.finish(u"Five words and more."_s));
    QVERIFY(finished->finished);
    QCOMPARE(errorOf(finished), TextInsertionError::pasteFailed);
    QCOMPARE(f.keys.typedText(), u"Five wor"_s);
    QCOMPARE(f.session.transcript().insertedText, QString());
}

void TestInteractiveLiveInsertionSession::noTargetIsStored()
{
    InsertionFixture base;
    base.windows.bringToFront(InsertionFixture::ownProcess, false);
    TargetApplicationTracker tracker(base.windows);
    InteractiveLiveInsertionSession session(base.service, tracker, base.clock);

    session.update(u"Words"_s);
    base.clock.advance(0ms);
    QVERIFY(session.hasInsertionError());
    const auto finished = startTask(session.finish(u"Words"_s));
    QVERIFY(finished->finished);
    QCOMPARE(errorOf(finished), TextInsertionError::targetUnavailable);
    QVERIFY(base.keys.typedPieces().isEmpty());
}

namespace {

// Where the typing of " two three" waits when the cancel comes.
enum class Wait {
    forTheTarget, // to come to the front
    beforeTheFirstKey, // for the user to let go of a modifier
    midAddition, // the same, after " tw" went out
};

void addWaitRows()
{
    QTest::addColumn<Wait>("wait");
    QTest::newRow("waiting for the target") << Wait::forTheTarget;
    QTest::newRow("paused before the first key") << Wait::beforeTheFirstKey;
    QTest::newRow("paused mid-addition") << Wait::midAddition;
}

// Types "One", then starts on "One two three" and leaves it waiting as `wait` says.
void startWaitingAddition(SessionFixture& f, Wait wait)
{
    f.handIn({u"One"_s});
    if (wait == Wait::forTheTarget) {
        f.windows.bringToFront(InsertionFixture::ownProcess, false);
        f.windows.setActivationDelay(std::nullopt);
    } else {
        f.keys.pauseAfterUnits(wait == Wait::midAddition ? 6 : 3);
    }
    f.session.update(u"One two three"_s);
    f.clock.advance(100ms);
    QVERIFY(wait == Wait::forTheTarget || f.keys.isPaused());
}

// What held the typing back lets go, as the user's release of the modifier does.
void endWait(SessionFixture& f, Wait wait)
{
    if (wait == Wait::forTheTarget) {
        f.windows.bringToFront(InsertionFixture::editor, false);
    } else {
        f.keys.resumeTyping();
    }
    f.clock.advance(1s);
}

} // namespace

Q_DECLARE_METATYPE(Wait)

void TestInteractiveLiveInsertionSession::cancelledSessionTypesNothingFurther_data()
{
    addWaitRows();
}

void TestInteractiveLiveInsertionSession::cancelledSessionTypesNothingFurther()
{
    QFETCH(Wait, wait);
    SessionFixture f;
    startWaitingAddition(f, wait);
    const QString typedBefore = f.keys.typedText();

    f.session.cancel();
    endWait(f, wait);
    QCOMPARE(f.keys.typedText(), typedBefore);
    // The cancellation is not a failure of the session.
    QVERIFY(!f.session.hasInsertionError());
}

void TestInteractiveLiveInsertionSession::finishAfterACancelTypesEachWordOnce_data()
{
    addWaitRows();
}

void TestInteractiveLiveInsertionSession::finishAfterACancelTypesEachWordOnce()
{
    // A failure during the stop's drain cancels the session; the stop then
    // delivers through it what is still missing.
    QFETCH(Wait, wait);
    SessionFixture f;
    startWaitingAddition(f, wait);
    f.session.cancel();

    const auto finished = startTask(f.session.finish(u"One two three again."_s));
    f.clock.advance(100ms);
    QVERIFY(!finished->finished);
    endWait(f, wait);
    QVERIFY(finished->finished);
    QVERIFY(!finished->error);
    QCOMPARE(f.keys.typedText(), u"One two three again."_s);
    QCOMPARE(f.session.transcript().insertedText, u"One two three again."_s);
}

void TestInteractiveLiveInsertionSession::nothingInFrontHoldsAdditionsBack()
{
    // A native Wayland window has the focus: no X11 application is in front.
    SessionFixture f;
    f.handIn({u"One"_s});
    f.windows.bringToFront(std::nullopt, false);
    f.handIn({u"One two"_s, u"One two three"_s});
    QCOMPARE(f.keys.typedText(), u"One"_s);
    QCOMPARE(f.windows.activationRequests().size(), 0);

    // Back in an X11 window: everything held back goes there at once.
    f.windows.bringToFront(InsertionFixture::editor, false);
    f.handIn({u"One two three four"_s});
    QCOMPARE(f.keys.typedPieces(), (QStringList {u"One"_s, u" two three four"_s}));

    // Stopped while nothing is in front: the text is not typed, and the stop copies it.
    f.windows.bringToFront(std::nullopt, false);
    const auto finished = startTask(f.session.finish(u"One two three four five."_s));
    f.clock.advance(1s);
    QVERIFY(finished->finished);
    QCOMPARE(errorOf(finished), TextInsertionError::targetUnavailable);
    QCOMPARE(f.keys.typedText(), u"One two three four"_s);
}

void TestInteractiveLiveInsertionSession::controlCharactersAreNeverTyped()
{
    SessionFixture f;
    f.handIn({u"rm -rf\r"_s, u"rm -rf\r\x03 two\u202e"_s, u"rm -rf\r\x03 two\u202e\tthree\nfour"_s});
    QCOMPARE(f.keys.typedPieces(), (QStringList {u"rm -rf"_s, u" two"_s, u"\tthree\nfour"_s}));
    const auto finished = startTask(f.session.finish(u"rm -rf\r\x03 two\u202e\tthree\nfour\x1b[A"_s));
    f.clock.advance(100ms);
    QVERIFY(finished->finished && !finished->error);
    QCOMPARE(f.keys.typedText(), u"rm -rf two\tthree\nfour[A"_s);
}

TAMSO_TEST_GUILESS_MAIN(TestInteractiveLiveInsertionSession)
#include "TestInteractiveLiveInsertionSession.moc"
