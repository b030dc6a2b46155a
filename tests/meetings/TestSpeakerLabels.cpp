/*
 * Checks how labels such as "Speaker 2:" are found in a transcript and replaced by names. One test
 * lists the numbers found, one puts names into a text, and one looks up the name to show for a
 * single speaker. All three treat the number as text, and a blank name counts as no name, so the
 * label stays.
 */
#include "TestMain.h"
#include "meetings/SpeakerLabels.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Names = SpeakerLabels::Names;
Q_DECLARE_METATYPE(std::optional<Names>)

class TestSpeakerLabels : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");

        // Speaker 2 comes first in the text and so in the list, which is not sorted. Its second
        // label adds nothing.
        QTest::newRow("first appearance, each once")
            << u"Speaker 2: a Speaker 1: b Speaker 2: c"_s << QStringList {u"2"_s, u"1"_s};
        QTest::newRow("no word boundary") << u"XSpeaker 3: hi"_s << QStringList {u"3"_s};
        // The number is never turned into an integer, so "01" does not become "1".
        QTest::newRow("leading zeros kept") << u"Speaker 01: hi"_s << QStringList {u"01"_s};
        QTest::newRow("no colon is no label") << u"Speaker 4 said"_s << QStringList {};
        QTest::newRow("lower case is no label") << u"speaker 4: hi"_s << QStringList {};
        // Arabic-Indic digits are decimal digits too.
        QTest::newRow("any decimal digit") << u"Speaker \u0663: hi"_s << QStringList {u"\u0663"_s};
        QTest::newRow("empty") << u""_s << QStringList {};
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(SpeakerLabels::numbers(text), expected);
    }

    void apply_data()
    {
        QTest::addColumn<std::optional<Names>>("names");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        const QString dialogue = u"Speaker 2: a Speaker 1: b Speaker 2: c"_s;
        // Only speaker 1 has a name, so both labels of speaker 2 stay as they are. The spaces
        // around Ann go, and the colon after the label is kept.
        QTest::newRow("named speaker, trimmed")
            << std::optional<Names>(Names {{u"1"_s, u" Ann "_s}}) << dialogue << u"Speaker 2: a Ann: b Speaker 2: c"_s;
        // No map at all and an empty map are different values of the optional, yet both must give
        // the text back unchanged.
        QTest::newRow("absent names") << std::optional<Names>() << dialogue << dialogue;
        QTest::newRow("empty names") << std::optional<Names>(Names {}) << dialogue << dialogue;
        QTest::newRow("blank name keeps the label")
            << std::optional<Names>(Names {{u"2"_s, u" \n"_s}}) << dialogue << dialogue;
        QTest::newRow("no labels") << std::optional<Names>(Names {{u"1"_s, u"Ann"_s}}) << u"plain text"_s
                                   << u"plain text"_s;
        // The tags and the %1 have to come through untouched. Filling in names with QString::arg
        // would take that %1 for a place marker.
        QTest::newRow("both named, rest kept") << std::optional<Names>(Names {{u"1"_s, u"Ann"_s}, {u"2"_s, u"Bo"_s}})
                                               << u"<b>Speaker 1:</b>Speaker 2: %1"_s << u"<b>Ann:</b>Bo: %1"_s;
        // Matches the row in numbers_data that finds a label without a word boundary: what is
        // listed there is also replaced here.
        QTest::newRow("label inside a word")
            << std::optional<Names>(Names {{u"3"_s, u"Cy"_s}}) << u"XSpeaker 3: hi"_s << u"XCy: hi"_s;
    }
    void apply()
    {
        QFETCH(std::optional<Names>, names);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(SpeakerLabels::apply(names, text), expected);
    }

    // Every row asks for speaker 3, so a name given to speaker 1 must not be used.
    void name_data()
    {
        QTest::addColumn<Names>("names");
        QTest::addColumn<QString>("expected");

        QTest::newRow("no names") << Names {} << u"Speaker 3"_s;
        QTest::newRow("blank name") << Names {{u"3"_s, u"\t \n"_s}} << u"Speaker 3"_s;
        QTest::newRow("trimmed name") << Names {{u"3"_s, u"  Cy\n"_s}} << u"Cy"_s;
        QTest::newRow("other speaker named") << Names {{u"1"_s, u"Ann"_s}} << u"Speaker 3"_s;
    }
    void name()
    {
        QFETCH(Names, names);
        QFETCH(QString, expected);
        QCOMPARE(SpeakerLabels::name(u"3"_s, names), expected);
    }
};

TAMSO_TEST_GUILESS_MAIN(TestSpeakerLabels)
#include "TestSpeakerLabels.moc"
