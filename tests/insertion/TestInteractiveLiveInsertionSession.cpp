// The live session on fakes: what it types for a stream of committed texts, when
// it holds back, and how finish() ends.
#include "InsertionFixture.h"
#include "StartedTask.h"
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
    void cancelledSessionTypesNothingFurther();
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

void TestInteractiveLiveInsertionSession::cancelledSessionTypesNothingFurther()
{
    SessionFixture f;
    f.handIn({u"One"_s});
    f.windows.bringToFront(InsertionFixture::ownProcess, false);
    f.windows.setActivationDelay(std::nullopt);

    f.session.update(u"One two"_s);
    f.clock.advance(100ms);
    f.session.cancel();
    f.windows.bringToFront(InsertionFixture::editor, false);
    f.clock.advance(1s);
    QCOMPARE(f.keys.typedPieces(), QStringList {u"One"_s});
    // The cancellation is not a failure of the session.
    QVERIFY(!f.session.hasInsertionError());
}

QTEST_GUILESS_MAIN(TestInteractiveLiveInsertionSession)
#include "TestInteractiveLiveInsertionSession.moc"
