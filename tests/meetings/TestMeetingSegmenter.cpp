/*
 * Feeds speech tokens into a MeetingSegmenter, one session at a time, and compares the turns that
 * finish() returns with the expected ones. Each data row is a list of batches, and a batch's
 * offset moves its token times onto the meeting's clock. The batches of a row go through one
 * segmenter in order, because a turn left open by one append() can go on in the next. A separate
 * test calls finish() several times on one object, to hold that it closes the open turn but keeps
 * what was gathered.
 */
#include "MeetingSegmentTesting.h"
#include "TestMain.h"
#include "meetings/MeetingSegmenter.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

using Token = SonioxResult::Token;

// The tokens of one speech session and the meeting time it began at.
struct Batch
{
    qint64 offsetMs = 0;
    QList<Token> tokens;
};

// The optionals let a row leave out the text, speaker, start or end on its own; the remaining
// fields are the same for every token.
Token token(std::optional<QString> text, std::optional<QString> speaker, std::optional<qint64> startMs,
            std::optional<qint64> endMs)
{
    return Token {std::move(text), true, std::move(speaker), startMs, endMs, std::nullopt};
}

constexpr qint64 maxMs = std::numeric_limits<qint64>::max();
constexpr qint64 minMs = std::numeric_limits<qint64>::min();

} // namespace

Q_DECLARE_METATYPE(QList<Batch>)

class TestMeetingSegmenter : public QObject
{
    Q_OBJECT

private slots:
    void foldsTokensIntoTurns_data()
    {
        QTest::addColumn<QList<Batch>>("batches");
        QTest::addColumn<QList<MeetingSegment>>("expected");

        // Text is joined exactly as it comes: "lo" has no leading blank and completes "Hel", while
        // " world" brings its own. The turn runs from the first start to the last end.
        QTest::newRow("a word in two pieces, then a second word")
            << QList<Batch> {{0,
                              {token(u"Hel"_s, u"1"_s, 0, 200), token(u"lo"_s, u"1"_s, 200, 400),
                               token(u" world"_s, u"1"_s, 600, 900)}}}
            << QList {segment(u"1"_s, 0, 900, u"Hello world"_s)};
        // The gap runs from the open turn's end to the next start: 2100 - 100 = 2000, and the
        // limit itself still joins.
        QTest::newRow("a gap of 2000 ms joins")
            << QList<Batch> {{0, {token(u"a"_s, u"1"_s, 0, 100), token(u" b"_s, u"1"_s, 2100, 2200)}}}
            << QList {segment(u"1"_s, 0, 2200, u"a b"_s)};
        // One millisecond more splits. The new turn also loses its leading blank, so " b" becomes
        // "b".
        QTest::newRow("a gap of 2001 ms splits")
            << QList<Batch> {{0, {token(u"a"_s, u"1"_s, 0, 100), token(u" b"_s, u"1"_s, 2101, 2200)}}}
            << QList {segment(u"1"_s, 0, 100, u"a"_s), segment(u"1"_s, 2101, 2200, u"b"_s)};
        // Both turns keep their own times, so 500-600 lies inside 0-1000 and is not moved.
        QTest::newRow("another speaker splits, even overlapping")
            << QList<Batch> {{0, {token(u"a"_s, u"1"_s, 0, 1000), token(u" b"_s, u"2"_s, 500, 600)}}}
            << QList {segment(u"1"_s, 0, 1000, u"a"_s), segment(u"2"_s, 500, 600, u"b"_s)};
        // The first token has no open turn to take a speaker from, so it falls back to "1"; the
        // third takes "2" from the turn before it.
        QTest::newRow("no speaker: the open turn's, else 1")
            << QList<Batch> {{0,
                              {token(u"a"_s, std::nullopt, 0, 100), token(u" b"_s, u"2"_s, 200, 300),
                               token(u" c"_s, std::nullopt, 300, 400)}}}
            << QList {segment(u"1"_s, 0, 100, u"a"_s), segment(u"2"_s, 200, 400, u"b c"_s)};
        // An end is raised to its start where needed, so 300 with 250 becomes 300-300 and no turn
        // has a negative length.
        QTest::newRow("no end ends at the start; an end before the start too")
            << QList<Batch> {{0, {token(u"a"_s, u"1"_s, 100, std::nullopt), token(u"b"_s, u"2"_s, 300, 250)}}}
            << QList {segment(u"1"_s, 100, 100, u"a"_s), segment(u"2"_s, 300, 300, u"b"_s)};
        QTest::newRow("a blank turn dropped, the next kept")
            << QList<Batch> {{0, {token(u"  "_s, u"1"_s, 0, 100), token(u" hi"_s, u"2"_s, 200, 300)}}}
            << QList {segment(u"2"_s, 200, 300, u"hi"_s)};
        // The skipped tokens name speaker 2, yet they must not end speaker 1's turn; otherwise "a"
        // and "b" would come out as two turns.
        QTest::newRow("tokens without text skipped")
            << QList<Batch> {{0,
                              {token(u"a"_s, u"1"_s, 0, 100), token(std::nullopt, u"2"_s, 150, 160),
                               token(u""_s, u"2"_s, 170, 180), token(u"b"_s, u"1"_s, 200, 300)}}}
            << QList {segment(u"1"_s, 0, 300, u"ab"_s)};
        // The second token takes the open end, 5000 + 300 = 5300, as its start, so the gap is 0
        // and the turn ends at 5000 + 500 = 5500.
        QTest::newRow("offset 5000; no start follows the open end")
            << QList<Batch> {{5000, {token(u"a"_s, u"1"_s, 100, 300), token(u"b"_s, u"1"_s, std::nullopt, 500)}}}
            << QList {segment(u"1"_s, 5100, 5500, u"ab"_s)};
        QTest::newRow("no times at all: the session's start")
            << QList<Batch> {{7000, {token(u"a"_s, u"3"_s, std::nullopt, std::nullopt)}}}
            << QList {segment(u"3"_s, 7000, 7000, u"a"_s)};
        // The gap is measured in meeting time: 10000 + 0 - 9000 = 1000 ms, short enough to join
        // although the tokens come from two sessions.
        QTest::newRow("a reconnect continues the turn across sessions")
            << QList<Batch> {{0, {token(u"a"_s, u"1"_s, 0, 9000)}}, {10000, {token(u" b"_s, u"1"_s, 0, 500)}}}
            << QList {segment(u"1"_s, 0, 10500, u"a b"_s)};
        // maxMs - 10 + 100 and minMs + 10 - 100 both leave the 64-bit range. Signed overflow is
        // undefined in C++, so the sums have to be held at the bounds instead of wrapping.
        QTest::newRow("times past 64 bits stop at the bounds")
            << QList<Batch> {{maxMs - 10, {token(u"a"_s, u"1"_s, 100, 200), token(u"b"_s, u"1"_s, 300, 400)}},
                             {minMs + 10, {token(u"c"_s, u"2"_s, -100, -50)}}}
            << QList {segment(u"1"_s, maxMs, maxMs, u"ab"_s), segment(u"2"_s, minMs, minMs, u"c"_s)};
    }
    void foldsTokensIntoTurns()
    {
        QFETCH(QList<Batch>, batches);
        QFETCH(QList<MeetingSegment>, expected);
        MeetingSegmenter segmenter;
        for (const Batch& batch : batches)
            segmenter.append(batch.tokens, batch.offsetMs);
        QCOMPARE(segmenter.finish(), expected);
    }

    void finishKeepsTheTurns()
    {
        MeetingSegmenter segmenter;
        QCOMPARE(segmenter.finish(), QList<MeetingSegment> {});
        segmenter.append({token(u"a"_s, u"1"_s, 0, 100)}, 0);
        const QList<MeetingSegment> first = segmenter.finish();
        QCOMPARE(first, QList {segment(u"1"_s, 0, 100, u"a"_s)});
        QCOMPARE(segmenter.finish(), first);
        // A closed turn is not reopened: later tokens start a turn of their own.
        segmenter.append({token(u" b"_s, u"1"_s, 200, 300)}, 0);
        // The same speaker after a gap of 100 ms would join an open turn; the split shows that
        // finish() closed it.
        QCOMPARE(segmenter.finish(), first + QList {segment(u"1"_s, 200, 300, u"b"_s)});
    }
};

TAMSO_TEST_GUILESS_MAIN(TestMeetingSegmenter)
#include "TestMeetingSegmenter.moc"
