/*
 * Checks how each dictation mode rewrites text and how modes convert to and from their raw
 * strings. Clean returns the text untouched. Note breaks it at line breaks and at white space
 * following a full stop, exclamation mark or question mark, drops blank pieces, and puts a bullet
 * before each remaining one.
 */
#include "TestMain.h"
#include "core/DictationMode.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDictationMode : public QObject
{
    Q_OBJECT

private slots:
    void process_data();
    void process();
    void rawValues();
};

void TestDictationMode::process_data()
{
    QTest::addColumn<DictationMode::Value>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("clean keeps blanks") << DictationMode::Clean << u"  a  "_s << u"  a  "_s;
    QTest::newRow("clean keeps line breaks") << DictationMode::Clean << u"one.\n\ntwo "_s << u"one.\n\ntwo "_s;
    // The mark stays with the sentence it ends, and the blank after it gives way to the line break
    // between bullets.
    QTest::newRow("sentences") << DictationMode::Note << u"First. Second! Third?"_s
                               << u"• First.\n• Second!\n• Third?"_s;
    QTest::newRow("blank line") << DictationMode::Note << u"one\n\ntwo"_s << u"• one\n• two"_s;
    // The point is followed by a digit, not by white space, so it ends nothing.
    QTest::newRow("decimal point") << DictationMode::Note << u"3.5 apples"_s << u"• 3.5 apples"_s;
    QTest::newRow("one sentence") << DictationMode::Note << u"end."_s << u"• end."_s;
    // With no piece left the result is empty, not a lone bullet.
    QTest::newRow("blanks only") << DictationMode::Note << u" \n\t \n "_s << u""_s;
    QTest::newRow("empty") << DictationMode::Note << u""_s << u""_s;
    // The outer blanks are trimmed, and the three spaces after "there." act as one break, leaving
    // no empty bullet between the two.
    QTest::newRow("outer blanks and inner runs")
        << DictationMode::Note << u"  Hi there.   How are you?  "_s << u"• Hi there.\n• How are you?"_s;
    // \s must match Unicode white space, not only ASCII.
    QTest::newRow("ideographic space after a stop") << DictationMode::Note << u"One.\u3000Two"_s << u"• One.\n• Two"_s;
    QTest::newRow("no-break space after a stop") << DictationMode::Note << u"One!\u00A0Two"_s << u"• One!\n• Two"_s;
    QTest::newRow("abbreviations split too") << DictationMode::Note << u"Ask Dr. Smith"_s << u"• Ask Dr.\n• Smith"_s;
    QTest::newRow("line break inside a sentence")
        << DictationMode::Note << u"milk\neggs and bread"_s << u"• milk\n• eggs and bread"_s;
    // The dots are followed by "w" and the question mark by "!", so the only break is at the blank
    // after "?!".
    QTest::newRow("stops without a following space")
        << DictationMode::Note << u"Wait...what?! ok"_s << u"• Wait...what?!\n• ok"_s;
    QTest::newRow("blank lines between bullets vanish") << DictationMode::Note << u"a.\n \n b."_s << u"• a.\n• b."_s;
}

void TestDictationMode::process()
{
    QFETCH(DictationMode::Value, mode);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(DictationMode(mode).process(text), expected);
}

void TestDictationMode::rawValues()
{
    QCOMPARE(DictationMode(DictationMode::Clean).rawValue(), u"clean"_s);
    QCOMPARE(DictationMode(DictationMode::Note).rawValue(), u"note"_s);
    // The order of the cases is fixed too, with Clean first.
    QCOMPARE(DictationMode::allCases()[0], DictationMode::Clean);
    QCOMPARE(DictationMode::allCases()[1], DictationMode::Note);
    for (DictationMode mode : DictationMode::allCases()) {
        // Each mode must survive the trip to its raw string and back.
        QCOMPARE(DictationMode::fromRawValue(mode.rawValue()), mode);
        QCOMPARE(mode.id(), mode.rawValue());
    }
    // Matching is case-sensitive, and unknown or empty strings give no mode instead of a default.
    QCOMPARE(DictationMode::fromRawValue(u"Clean"), std::nullopt);
    QCOMPARE(DictationMode::fromRawValue(u""), std::nullopt);
    // Clean is listed twice but stored once, which needs equal modes to have equal hashes.
    const QSet<DictationMode> set {DictationMode::Clean, DictationMode::Note, DictationMode::Clean};
    QCOMPARE(set.size(), 2);
}

TAMSO_TEST_GUILESS_MAIN(TestDictationMode)
#include "TestDictationMode.moc"
