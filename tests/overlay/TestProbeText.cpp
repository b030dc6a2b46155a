/*
 * Fixes the exact text ProbeText gives to numbers, geometry and strings from elsewhere. Points,
 * sizes and rectangles are expected to write their parts as number() does, so its ".0" on whole
 * values shows in them too. Strings from elsewhere must stay on one line, with control characters
 * replaced.
 */
#include "TestMain.h"
#include "overlay/ProbeText.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

class TestProbeText : public QObject
{
    Q_OBJECT

private slots:
    void number_data();
    void number();
    void point();
    void sizeAndRect();
    void foreign_data();
    void foreign();
};

void TestProbeText::number_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole") << 120.0 << u"120.0"_s;
    QTest::newRow("zero") << 0.0 << u"0.0"_s;
    QTest::newRow("negative whole") << -14.0 << u"-14.0"_s;
    QTest::newRow("half") << 845.5 << u"845.5"_s;
    // Shortest form that reads back the same, not six digits.
    QTest::newRow("tenth") << 0.1 << u"0.1"_s;
    // In doubles 0.1 + 0.2 is not the double nearest to 0.3, and it takes 17 digits to tell the
    // two apart.
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << u"0.30000000000000004"_s;
    // Text with an exponent gets no ".0", unlike 120.0.
    QTest::newRow("huge") << 1e21 << u"1e+21"_s;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << u"nan"_s;
}

void TestProbeText::number()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(ProbeText::number(value), text);
}

void TestProbeText::point()
{
    QCOMPARE(ProbeText::point({120, 845.5}), u"(120.0, 845.5)"_s);
}

void TestProbeText::sizeAndRect()
{
    QCOMPARE(ProbeText::size({300, 30}), u"(300.0, 30.0)"_s);
    QCOMPARE(ProbeText::rect({120, 13, 2, 16.5}), u"(120.0, 13.0, 2.0, 16.5)"_s);
}

void TestProbeText::foreign_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("a plain name") << u"Kate"_s << u"Kate"_s;
    // A line feed stays recognisable as a backslash and an n, while the control characters in the
    // next row each become a question mark.
    QTest::newRow("a line feed cannot start a forged line")
        << u"x\nPROBE trusted=true"_s << u"x\\nPROBE trusted=true"_s;
    // Only the escape character itself is replaced; the "[2J" after it is ordinary text and stays.
    QTest::newRow("carriage return, tab, escape, line separator") << u"a\rb\tc\x1b[2Jd\u2028e"_s << u"a?b?c?[2Jd?e"_s;
}

void TestProbeText::foreign()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(ProbeText::foreign(text), shown);
}

TAMSO_TEST_GUILESS_MAIN(TestProbeText)
#include "TestProbeText.moc"
