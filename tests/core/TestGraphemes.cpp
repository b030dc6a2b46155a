#include "TestMain.h"
#include "core/Graphemes.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Cutting text into user-perceived characters, compared with splitting the
// whole text: the tail read on its own must give what the whole split ends in.
class TestGraphemes : public QObject
{
    Q_OBJECT

private slots:
    void trailingIsTheTailOfTheWholeSplit_data();
    void trailingIsTheTailOfTheWholeSplit();
    void aLongTextWithoutBlanksIsReadFromItsEnd();
};

void TestGraphemes::trailingIsTheTailOfTheWholeSplit_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << u"Hello, world. This is a line of text."_s;
    QTest::newRow("lines") << u"first line\nsecond line\nthird"_s;
    QTest::newRow("accents, combining") << u"cafe\u0301 na\u0303o zoe\u0308 "_s.repeated(20);
    QTest::newRow("emoji with joiners and skin tones")
        << u"hi \U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F44D\U0001F3FD ok "_s.repeated(10);
    QTest::newRow("flags") << u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE"_s.repeated(15);
    QTest::newRow("Thai without blanks") << u"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e31\u0e1a"_s.repeated(
        30);
    QTest::newRow("Devanagari") << u"\u0928\u092e\u0938\u094d\u0924\u0947 "_s.repeated(20);
    QTest::newRow("empty") << QString();
    // Found by fuzzing: what comes before changes where the tail's breaks fall.
    QTest::newRow("a, hearts, then viramas") << u"a"_s + QString(40, QChar(0x2764)) + QString(40, QChar(0x094D));
    QTest::newRow("carriage returns, then a tag") << QString(60, u'\r') + u"\U000E0061"_s;
    QTest::newRow("line feed after carriage returns") << QString(40, u'\r') + u"\n\U000E0061x"_s;
    QTest::newRow("regional indicators after text") << u"ab "_s + u"\U0001F1E6"_s.repeated(41);
}

void TestGraphemes::trailingIsTheTailOfTheWholeSplit()
{
    QFETCH(QString, text);
    const QStringList characters = Graphemes::split(text);
    QCOMPARE(characters.join(QString()), text);
    // Every count: where the tail is cut depends on it.
    for (qsizetype count = 0; count <= characters.size() + 2; ++count) {
        const QString expected = characters.mid(std::max<qsizetype>(0, characters.size() - count)).join(QString());
        QVERIFY2(Graphemes::trailing(text, count) == expected, qPrintable(u"count %1"_s.arg(count)));
    }
}

void TestGraphemes::aLongTextWithoutBlanksIsReadFromItsEnd()
{
    // Thai is written without blanks: no plain character to cut the tail at.
    const QString text = u"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e31\u0e1a"_s.repeated(100'000);
    const QStringList characters = Graphemes::split(text);
    for (const qsizetype count : {1, 10, 160}) {
        const QString expected = characters.mid(characters.size() - count).join(QString());
        QCOMPARE(Graphemes::trailing(text, count), expected);
    }

    // Flags pair their halves from the start of the run, however far back.
    for (const QString& start : {QString(), u"\U0001F1E6"_s}) {
        const QString flags = start + u"\U0001F1E9\U0001F1EA"_s.repeated(20'001);
        const QStringList pairs = Graphemes::split(flags);
        for (const qsizetype count : {1, 2, 3, 10})
            QCOMPARE(Graphemes::trailing(flags, count), pairs.mid(pairs.size() - count).join(QString()));
    }
}

TAMSO_TEST_GUILESS_MAIN(TestGraphemes)
#include "TestGraphemes.moc"
