/*
 * Checks how a transcript buffer splits speech results into committed text, which is not taken
 * back, and a tail that may still change. A call to update() passes the whole final text so far
 * plus the live text after it, and the returned snapshot is compared with hand-written
 * expectations. Steps of one row share a buffer, so a step's result depends on the steps before
 * it. Methods ending in _data fill the tables that Qt Test hands, row by row, to the method of the
 * same name. Word counting and skipping are static functions and are tested without a buffer.
 */
#include "TestMain.h"
#include "dictation/DurableTranscriptBuffer.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One result message and what the buffer must hold after it.
struct Step
{
    // Cumulative: a step repeats the final text of earlier steps and extends, shortens or rewrites
    // it.
    QString finalText;
    QString partialText;
    QString committed;
    QString mutableTail;
    // The end of the committed text that came from live text and is not yet confirmed by final
    // text; empty once the final text has caught up.
    QString lockedAhead;
};

// The unit is a string, not a QChar, because one visible character may need several code units. A
// count of zero or less gives an empty string.
QString repeated(const QString& unit, int times)
{
    QString text;
    for (int i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

} // namespace

// Needed to carry the list through a test data column; the macro specializes a Qt template and so
// has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<Step>)

class TestDurableTranscriptBuffer : public QObject
{
    Q_OBJECT

private slots:
    void updates_data();
    void updates();
    void committedTextOnlyGrows();
    void cutInsideMultiByteCharacterMovesForward_data();
    void cutInsideMultiByteCharacterMovesForward();
    void wordCounting_data();
    void wordCounting();
    void afterWords_data();
    void afterWords();
};

void TestDurableTranscriptBuffer::updates_data()
{
    QTest::addColumn<QList<Step>>("steps");

    // Different letters on each side of the expected cut show where it falls, not just how long
    // the parts are.
    const QString letters40 = repeated(u"a"_s, 8) + repeated(u"b"_s, 32);

    // A word locks once a blank follows it, so "wor" stays open. Final text needs no blank:
    // "world." is committed right to its end.
    QTest::newRow("live words lock, final confirms them") << QList<Step> {
        {u""_s, u"hello wor"_s, u"hello "_s, u"wor"_s, u"hello "_s},
        {u"hello "_s, u"world"_s, u"hello "_s, u"world"_s, u""_s},
        {u"hello world."_s, u""_s, u"hello world."_s, u""_s, u""_s},
    };
    // 40 - 32 = 8, so the eight "a" are committed although no blank has ended the word.
    QTest::newRow("40 letters without a space keep the last 32 open") << QList<Step> {
        {u""_s, letters40, repeated(u"a"_s, 8), repeated(u"b"_s, 32), repeated(u"a"_s, 8)},
    };
    QTest::newRow("exactly 32 letters commit nothing") << QList<Step> {
        {u""_s, repeated(u"x"_s, 32), u""_s, repeated(u"x"_s, 32), u""_s},
    };
    QTest::newRow("33 letters commit the first") << QList<Step> {
        {u""_s, repeated(u"x"_s, 33), u"x"_s, repeated(u"x"_s, 32), u"x"_s},
    };
    // Characters are grapheme clusters: a joined emoji or a letter with a
    // combining accent counts once, however many code points it has.
    QTest::newRow("32 joined emoji stay open") << QList<Step> {
        {u""_s, repeated(u"👩‍💻"_s, 32), u""_s, repeated(u"👩‍💻"_s, 32), u""_s},
    };
    // One such emoji takes five UTF-16 units. Counting units would put the cut at 165 - 32 = 133,
    // in the middle of an emoji, instead of after the first one.
    QTest::newRow("33 joined emoji commit one") << QList<Step> {
        {u""_s, repeated(u"👩‍💻"_s, 33), u"👩‍💻"_s, repeated(u"👩‍💻"_s, 32), u"👩‍💻"_s},
    };
    QTest::newRow("32 combining sequences stay open") << QList<Step> {
        {u""_s, repeated(u"e\u0301"_s, 32), u""_s, repeated(u"e\u0301"_s, 32), u""_s},
    };
    // The blank locks "go ", then the 34 letters exceed the open 32 by two, which gives "go zz".
    QTest::newRow("a long run after a word") << QList<Step> {
        {u""_s, u"go "_s + repeated(u"z"_s, 34), u"go zz"_s, repeated(u"z"_s, 32), u"go zz"_s},
    };
    QTest::newRow("unicode white space and line breaks end words") << QList<Step> {
        {u""_s, u"日本語\u3000テスト"_s, u"日本語\u3000"_s, u"テスト"_s, u"日本語\u3000"_s},
        {u""_s, u"日本語\u3000テスト\nnext\u00A0wo"_s, u"日本語\u3000テスト\nnext\u00A0"_s, u"wo"_s,
         u"日本語\u3000テスト\nnext\u00A0"_s},
    };
    // "hello world " is 12 bytes and "hello " only 6, so the second step is dropped whole, its
    // live text included. "héllo world" has 11 characters but 12 bytes, so it is accepted: nothing
    // new is committed, yet the tail becomes "x".
    QTest::newRow("shrinking final text leaves the snapshot") << QList<Step> {
        {u"hello world "_s, u"and"_s, u"hello world "_s, u"and"_s, u""_s},
        {u"hello "_s, u"whatever comes"_s, u"hello world "_s, u"and"_s, u""_s},
        // Bytes decide, not characters: one character fewer, but as many bytes.
        {u"héllo world"_s, u"x"_s, u"hello world "_s, u"x"_s, u""_s},
    };
    QTest::newRow("final text rewritten inside the counted part is ignored") << QList<Step> {
        {u"I scream "_s, u""_s, u"I scream "_s, u""_s, u""_s},
        {u"ice cream and "_s, u""_s, u"I scream  and "_s, u""_s, u""_s},
    };
    // One final word stands against one locked word, so it counts as confirmed; the committed
    // spelling stays "their".
    QTest::newRow("locked word revised by the final text") << QList<Step> {
        {u""_s, u"their "_s, u"their "_s, u""_s, u"their "_s},
        {u"there "_s, u""_s, u"their "_s, u""_s, u""_s},
    };
    // Live text with fewer words than are locked changes nothing, not even the tail. Once it has
    // passed the two locked words again, the rest becomes the new tail.
    QTest::newRow("live text lagging behind the locked text") << QList<Step> {
        {u""_s, u"one two x"_s, u"one two "_s, u"x"_s, u"one two "_s},
        {u""_s, u"one"_s, u"one two "_s, u"x"_s, u"one two "_s},
        {u""_s, u"one two three"_s, u"one two "_s, u"three"_s, u"one two "_s},
    };
    // In the second step the final text confirms "hello " and leaves "world " locked, while the
    // live text locks "and " behind it. The last step skips those two words and appends only
    // "more.".
    QTest::newRow("final confirms part of the locked text") << QList<Step> {
        {u""_s, u"hello world and"_s, u"hello world "_s, u"and"_s, u"hello world "_s},
        {u"hello "_s, u"world and more"_s, u"hello world and "_s, u"more"_s, u"world and "_s},
        {u"hello world and more."_s, u""_s, u"hello world and more."_s, u""_s, u""_s},
    };
    // No word matches, so words are counted instead: two locked words cover "x y" and only "z" is
    // new.
    QTest::newRow("disagreement: final has more words") << QList<Step> {
        {u""_s, u"a b "_s, u"a b "_s, u""_s, u"a b "_s},
        {u"x y z"_s, u""_s, u"a b z"_s, u""_s, u""_s},
    };
    // One final word uses up one locked word, "a", and "b " stays locked.
    QTest::newRow("disagreement: final has fewer words") << QList<Step> {
        {u""_s, u"a b "_s, u"a b "_s, u""_s, u"a b "_s},
        {u"x"_s, u""_s, u"a b "_s, u""_s, u"b "_s},
        // The remaining locked word is confirmed by the next final text.
        {u"x b c"_s, u""_s, u"a b c"_s, u""_s, u""_s},
    };
    QTest::newRow("disagreement: equal word count, final wins the tie") << QList<Step> {
        {u""_s, u"a b "_s, u"a b "_s, u""_s, u"a b "_s},
        {u"x y"_s, u""_s, u"a b "_s, u""_s, u""_s},
    };

    // The service drops, adds or respells a word of what was locked: the words
    // that match, case and punctuation aside, decide where the new text begins.
    QTest::newRow("final drops a locked word") << QList<Step> {
        {u""_s, u"Um so the pl"_s, u"Um so the "_s, u"pl"_s, u"Um so the "_s},
        {u"So the plan is ready."_s, u""_s, u"Um so the plan is ready."_s, u""_s, u""_s},
    };
    // Skipping three words by count would leave "plan is ready." and commit "plan" twice; matching
    // "plan" puts the cut behind it.
    QTest::newRow("final adds a word before the last locked one") << QList<Step> {
        {u""_s, u"so the plan is"_s, u"so the plan "_s, u"is"_s, u"so the plan "_s},
        {u"So the new plan is ready."_s, u""_s, u"so the plan is ready."_s, u""_s, u""_s},
    };
    // Both sides have four words, so counting alone would lose "book."; the match on "the" saves
    // it.
    QTest::newRow("final respells a word after dropping one") << QList<Step> {
        {u""_s, u"Um I red the bo"_s, u"Um I red the "_s, u"bo"_s, u"Um I red the "_s},
        {u"I read the book."_s, u""_s, u"Um I red the book."_s, u""_s, u""_s},
    };
    // The last locked word has no match, but it follows the matched "plan" and is paired with
    // "there", so only "is" is new.
    QTest::newRow("final respells the last locked word") << QList<Step> {
        {u""_s, u"the plan their "_s, u"the plan their "_s, u""_s, u"the plan their "_s},
        {u"The plan, there is"_s, u""_s, u"the plan their is"_s, u""_s, u""_s},
    };
    // "The" must pair with the first locked "the". Paired with the last one, it would make "cat
    // and the dog" look new and repeat it.
    QTest::newRow("repeated words match in order") << QList<Step> {
        {u""_s, u"and the cat and the "_s, u"and the cat and the "_s, u""_s, u"and the cat and the "_s},
        {u"The cat and the dog"_s, u""_s, u"and the cat and the dog"_s, u""_s, u""_s},
    };
    // Live text is aligned by matching words too: after "So the" only "plan " is added to the
    // locked text, and the missing "Um" does not shift the cut.
    QTest::newRow("live text drops a locked word") << QList<Step> {
        {u""_s, u"Um so the "_s, u"Um so the "_s, u""_s, u"Um so the "_s},
        {u""_s, u"So the plan is"_s, u"Um so the plan "_s, u"is"_s, u"Um so the plan "_s},
        {u"So the plan is ready."_s, u""_s, u"Um so the plan is ready."_s, u""_s, u""_s},
    };
    // Final text can end inside a word; its end matches the locked word it begins.
    QTest::newRow("final ends inside a locked word") << QList<Step> {
        {u""_s, u"Um so the plan is"_s, u"Um so the plan "_s, u"is"_s, u"Um so the plan "_s},
        {u"So the pl"_s, u"an is"_s, u"Um so the plan "_s, u"is"_s, u"plan "_s},
        {u"So the plan is ready."_s, u""_s, u"Um so the plan is ready."_s, u""_s, u""_s},
    };
    // Two of the four locked words match and "Um" before them is settled with them, so only "plan
    // " still waits for final text.
    QTest::newRow("final confirms only part of the locked words") << QList<Step> {
        {u""_s, u"Um so the plan is"_s, u"Um so the plan "_s, u"is"_s, u"Um so the plan "_s},
        {u"So the "_s, u"plan is"_s, u"Um so the plan "_s, u"is"_s, u"plan "_s},
        {u"So the plan is ready."_s, u""_s, u"Um so the plan is ready."_s, u""_s, u""_s},
    };
}

void TestDurableTranscriptBuffer::updates()
{
    QFETCH(QList<Step>, steps);

    DurableTranscriptBuffer buffer;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const DurableTranscriptSnapshot snapshot = buffer.update(step.finalText, step.partialText);
        // A row holds several steps, so the failure message has to name the step, counted from
        // one.
        const QByteArray where = "step " + QByteArray::number(i + 1);
        QVERIFY2(snapshot.committedText == step.committed,
                 qPrintable(u"%1: committed '%2'"_s.arg(QString::fromLatin1(where), snapshot.committedText)));
        QVERIFY2(snapshot.mutableText == step.mutableTail,
                 qPrintable(u"%1: tail '%2'"_s.arg(QString::fromLatin1(where), snapshot.mutableText)));
        QVERIFY2(buffer.lockedAhead() == step.lockedAhead,
                 qPrintable(u"%1: locked '%2'"_s.arg(QString::fromLatin1(where), buffer.lockedAhead())));
        // The accessors must agree with the returned snapshot, also after a step whose input was
        // ignored.
        QCOMPARE(buffer.committedText(), snapshot.committedText);
        QCOMPARE(buffer.mutableText(), snapshot.mutableText);
    }
}

// Whatever the service sends, every committed text begins with the previous one.
void TestDurableTranscriptBuffer::committedTextOnlyGrows()
{
    // The results revise "they" to "there", shrink the final text from "so there " to "so" and
    // empty the live text, cases where a simple replacement would take words back.
    const QList<QPair<QString, QString>> results {
        {u""_s, u"so the"_s},
        {u""_s, u"so they said"_s},
        {u"so "_s, u"the said it"_s},
        {u"so "_s, u""_s},
        {u"so there "_s, u"said"_s},
        {u"so"_s, u"anything"_s},
        {u"so there sad "_s, u"it was"_s},
        {u"so there sad it was fine."_s, u""_s},
    };
    DurableTranscriptBuffer buffer;
    QString previous;
    for (const auto& [finalText, partialText] : results) {
        const DurableTranscriptSnapshot snapshot = buffer.update(finalText, partialText);
        QVERIFY2(snapshot.committedText.startsWith(previous), qPrintable(snapshot.committedText));
        previous = snapshot.committedText;
    }
    // A buffer that committed nothing would pass the prefix checks above; this proves that the
    // last final text got through.
    QVERIFY(previous.endsWith(u"was fine."_s));
}

void TestDurableTranscriptBuffer::cutInsideMultiByteCharacterMovesForward_data()
{
    QTest::addColumn<QString>("firstFinal");
    QTest::addColumn<QString>("rewrittenFinal");
    QTest::addColumn<QString>("committed");
    // The UTF-8 length of the whole rewritten text, not of the committed one: "€ rest" is 3 + 5 =
    // 8 bytes, while "a rest" is 6.
    QTest::addColumn<qint64>("providerBytes");

    // One byte was taken; the rewritten text has a three-byte "€" there.
    QTest::newRow("inside a three-byte character") << u"a"_s << u"€ rest"_s << u"a rest"_s << qint64(8);
    // Byte 2 lies within the four bytes of the emoji, so the cut moves to byte 4 and only "x" is
    // appended.
    QTest::newRow("inside a four-byte character") << u"ab"_s << u"😀x"_s << u"abx"_s << qint64(5);
    QTest::newRow("inside a two-byte character") << u"abc"_s << u"aé y"_s << u"abc y"_s << qint64(5);
    QTest::newRow("cut on a boundary stays") << u"ab"_s << u"éz"_s << u"abz"_s << qint64(3);
}

void TestDurableTranscriptBuffer::cutInsideMultiByteCharacterMovesForward()
{
    QFETCH(QString, firstFinal);
    QFETCH(QString, rewrittenFinal);
    QFETCH(QString, committed);
    QFETCH(qint64, providerBytes);

    DurableTranscriptBuffer buffer;
    // With no live text nothing is locked ahead, so the byte position alone decides the cut.
    buffer.update(firstFinal, QString());
    const DurableTranscriptSnapshot snapshot = buffer.update(rewrittenFinal, QString());

    QCOMPARE(snapshot.committedText, committed);
    QCOMPARE(buffer.providerFinalUTF8(), providerBytes);
    // The committed text survives a UTF-8 round trip: no broken sequences.
    QCOMPARE(QString::fromUtf8(snapshot.committedText.toUtf8()), snapshot.committedText);
    // A replacement character survives the round trip above unchanged, so it has to be looked for
    // separately.
    QVERIFY(!snapshot.committedText.contains(QChar::ReplacementCharacter));
}

void TestDurableTranscriptBuffer::wordCounting_data()
{
    QTest::addColumn<QString>("text");
    // QFETCH needs the exact column type, hence the explicit qsizetype around the plain numbers.
    QTest::addColumn<qsizetype>("words");

    QTest::newRow("empty") << u""_s << qsizetype(0);
    QTest::newRow("blanks only") << u" \t\n "_s << qsizetype(0);
    QTest::newRow("padded") << u" a  b "_s << qsizetype(2);
    QTest::newRow("no-break and ideographic spaces") << u"a\u00A0b\u3000c"_s << qsizetype(3);
    // The joiner inside the emoji is not white space and does not split the word.
    QTest::newRow("emoji word") << u"👩‍💻 ok"_s << qsizetype(2);
}

void TestDurableTranscriptBuffer::wordCounting()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, words);
    QCOMPARE(DurableTranscriptBuffer::wordCount(text), words);
}

void TestDurableTranscriptBuffer::afterWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<QString>("rest");

    // Both blanks after the skipped word go with it, so the rest starts at a word.
    QTest::newRow("past one word") << u"alpha  beta gamma"_s << qsizetype(1) << u"beta gamma"_s;
    QTest::newRow("past more words than there are") << u"alpha beta"_s << qsizetype(3) << u""_s;
    QTest::newRow("past the last word, running to the end") << u"alpha beta"_s << qsizetype(2) << u""_s;
    QTest::newRow("past the last word, then blanks") << u"alpha beta  "_s << qsizetype(2) << u""_s;
    // Zero words leave even the leading blank in place, whereas skipping one word also drops the
    // blanks before it. A negative count acts like zero.
    QTest::newRow("past zero words") << u" alpha beta"_s << qsizetype(0) << u" alpha beta"_s;
    QTest::newRow("negative count") << u"alpha"_s << qsizetype(-1) << u"alpha"_s;
    QTest::newRow("leading blanks") << u"  alpha beta"_s << qsizetype(1) << u"beta"_s;
}

void TestDurableTranscriptBuffer::afterWords()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, count);
    QFETCH(QString, rest);
    QCOMPARE(DurableTranscriptBuffer::afterWords(count, text).toString(), rest);
}

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file;
// it must come after the class.
TAMSO_TEST_GUILESS_MAIN(TestDurableTranscriptBuffer)
#include "TestDurableTranscriptBuffer.moc"
