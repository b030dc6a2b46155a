/*
 * Checks how the speech in a list of segments is split into one share per speaker. Each row pairs
 * segments with the shares expected, in order, and the rows fix two bases for the split: word
 * counts while total speech is at most 1.0 s, seconds above that. A separate test feeds times near
 * the ends of the integer range.
 */
#include "MeetingSegmentTesting.h"
#include "TestMain.h"
#include "meetings/MeetingTalkRatio.h"

#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

class TestMeetingTalkRatio : public QObject
{
    Q_OBJECT

private slots:
    void shares_data()
    {
        QTest::addColumn<QList<MeetingSegment>>("segments");
        QTest::addColumn<QList<TalkShare>>("expected");

        QTest::newRow("no segments") << QList<MeetingSegment> {} << QList<TalkShare> {};
        // Speech totals 250 + 750 = 1000 ms, which still counts words: 3 of 4 gives 0.75, although
        // speaker 1 held only 0.25 s.
        QTest::newRow("exactly 1.0 s: by words")
            << QList {segment(u"1"_s, 0, 250, u"one two three"_s), segment(u"2"_s, 250, 1000, u"four"_s)}
            << QList {TalkShare {u"1"_s, 0.25, 0.75}, TalkShare {u"2"_s, 0.75, 0.25}};
        QTest::newRow("1.001 s: by seconds")
            << QList {segment(u"1"_s, 0, 250, u"one two three"_s), segment(u"2"_s, 250, 1001, u"four"_s)}
            << QList {TalkShare {u"1"_s, 0.25, 0.25 / 1.001}, TalkShare {u"2"_s, 0.751, 0.751 / 1.001}};
        // Speaker 3 talks for 1 s twice, so 2 of 5 s gives 0.4.
        QTest::newRow("order of first speech, not of share")
            << QList {segment(u"3"_s, 0, 1000, u"a"_s), segment(u"1"_s, 1000, 4000, u"b"_s),
                      segment(u"3"_s, 4000, 5000, u"c"_s)}
            << QList {TalkShare {u"3"_s, 2, 0.4}, TalkShare {u"1"_s, 3, 0.6}};
        QTest::newRow("an end before the start adds 0 s, still listed")
            << QList {segment(u"1"_s, 0, 4000, u"a"_s), segment(u"2"_s, 5000, 4000, u"b c"_s)}
            << QList {TalkShare {u"1"_s, 4, 1}, TalkShare {u"2"_s, 0, 0}};
        // No segment lasts any time, so words decide: four against one. The no-break space also
        // parts c from d.
        QTest::newRow("words are runs between any white space")
            << QList {segment(u"1"_s, 0, 0, u" a\tb\nc\u00A0d "_s), segment(u"2"_s, 0, 0, u"e"_s)}
            << QList {TalkShare {u"1"_s, 0, 0.8}, TalkShare {u"2"_s, 0, 0.2}};
        QTest::newRow("no time and no words") << QList {segment(u"1"_s, 10, 10, u" \n"_s)} << QList<TalkShare> {};
    }
    void shares()
    {
        QFETCH(QList<MeetingSegment>, segments);
        QFETCH(QList<TalkShare>, expected);
        const QList<TalkShare> actual = MeetingTalkRatio::shares(segments);
        // A failed QCOMPARE leaves the function, so lists of unequal size never reach the indexing
        // below.
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i) {
            QCOMPARE(actual[i].speaker, expected[i].speaker);
            QCOMPARE(actual[i].seconds, expected[i].seconds);
            QCOMPARE(actual[i].share, expected[i].share);
        }
    }

    // The first span is 1.8e19 ms, above the qint64 maximum of about 9.2e18, so an integer
    // subtraction of start from end would overflow.
    void everyTimeGivesFiniteShares()
    {
        const QList<TalkShare> shares = MeetingTalkRatio::shares(
            {segment(u"1"_s, -9'000'000'000'000'000'000, 9'000'000'000'000'000'000, u"a"_s),
             segment(u"2"_s, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), u"b"_s)});
        QCOMPARE(shares.size(), 2);
        for (const TalkShare& share : shares) {
            QVERIFY(std::isfinite(share.seconds));
            QVERIFY(std::isfinite(share.share));
        }
        QCOMPARE(shares[0].seconds, 18'000'000'000'000'000.0);
        QCOMPARE(shares[0].share + shares[1].share, 1.0);
    }
};

TAMSO_TEST_GUILESS_MAIN(TestMeetingTalkRatio)
#include "TestMeetingTalkRatio.moc"
