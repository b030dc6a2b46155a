/*
 * Checks how one stored preference object reads as a bool, an integer, a double and a string. A
 * table gives one row per stored object with the expected result of each reading, and a single
 * test function runs all the readings on every row. The rows pin the conversion rules at their
 * edges: truncation, the 64-bit limits, NaN, signed zero, and how much of a text counts as a
 * number. Qt Test fills the table first and then calls the test function once per row, so column
 * names and types must agree between the two.
 */
#include "DefaultsValueTesting.h"
#include "TestMain.h"
#include "platform/DefaultsReading.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

using Stored = DefaultsReading::Stored;

// Q_OBJECT in a .cpp file needs the moc output included at the end of that file; without it the
// class has no meta-object and the test does not link.
class TestDefaultsReading : public QObject
{
    Q_OBJECT

private slots:
    void readings_data();
    void readings();
};

// One row per stored object, one column per reading. The two storedBool columns
// differ only where the fallback shows through.
void TestDefaultsReading::readings_data()
{
    // Columns must be added before the first row, and each row streams its values in this order.
    // Qt Test also checks the exact type of a streamed value, which is why the integers below are
    // written as 0ll and not 0.
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<bool>("storedBoolElseFalse");
    QTest::addColumn<bool>("storedBoolElseTrue");
    QTest::addColumn<bool>("boolReading");
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<double>("real");
    QTest::addColumn<QString>("string");

    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Must stay equal to the literal that readings() passes to stringReading, since most rows
    // expect to get it back.
    const QString fallback = u"fallback"_s;

    // Returns the row by reference so that the caller can go on streaming the expected columns. It
    // takes a DefaultsValue, so the absent row, which has none, is built by hand.
    auto row = [](const char* name, const DefaultsValue& value) -> QTestData& {
        return QTest::newRow(name) << Stored(value);
    };

    // clang-format off
    //                                  stored                       else F  else T  bool    integer  real     string
    QTest::newRow("absent") << Stored()                           << false << true  << false << 0ll  << 0.0  << fallback;
    row("Boolean true",                 DefaultsValue(true))      << true  << true  << true  << 1ll  << 1.0  << fallback;
    row("Boolean false",                DefaultsValue(false))     << false << false << false << 0ll  << 0.0  << fallback;
    // Among numbers, just 0 and 1 count as a stored bool. They give false and true whatever the
    // fallback is, just as the Booleans do.
    row("integer 0",                    DefaultsValue(0))         << false << false << false << 0ll  << 0.0  << fallback;
    row("integer 1",                    DefaultsValue(1))         << true  << true  << true  << 1ll  << 1.0  << fallback;
    // Any other number leaves storedBool with its fallback, while boolReading takes a nonzero
    // number as true.
    row("integer 2",                    DefaultsValue(2))         << false << true  << true  << 2ll  << 2.0  << fallback;
    row("integer -1",                   DefaultsValue(-1))        << false << true  << true  << -1ll << -1.0 << fallback;
    // 2^53 + 1 has no exact double. The integer reading must not pass through one, or it would
    // lose the last 1; the double reading rounds to the even neighbour, 2^53.
    row("integer beyond 2^53",          DefaultsValue(qint64(9007199254740993)))
                                                                  << false << true  << true  << 9007199254740993ll << 9007199254740992.0 << fallback;
    row("double 0.0",                   DefaultsValue(0.0))       << false << false << false << 0ll  << 0.0  << fallback;
    // Equal to 0.0, so it is a stored false, but the double reading keeps the sign. readings()
    // checks that separately.
    row("double -0.0",                  DefaultsValue(-0.0))      << false << false << false << 0ll  << -0.0 << fallback;
    row("double 1.0",                   DefaultsValue(1.0))       << true  << true  << true  << 1ll  << 1.0  << fallback;
    // Truth is decided on the double itself: 0.5 is true although its integer reading is 0.
    row("double 0.5",                   DefaultsValue(0.5))       << false << true  << true  << 0ll  << 0.5  << fallback;
    row("double -2.9 truncates",        DefaultsValue(-2.9))      << false << true  << true  << -2ll << -2.9 << fallback;
    row("double 2.9 truncates",         DefaultsValue(2.9))       << false << true  << true  << 2ll  << 2.9  << fallback;
    // 2^63 is one more than the largest qint64. Casting such a double is undefined behaviour in
    // C++, so the range has to be checked before the cast. A check against the maximum converted
    // to double is not enough with a plain "greater than", because that conversion rounds up to
    // 2^63 itself.
    row("double 2^63 saturates",        DefaultsValue(9223372036854775808.0))
                                                                  << false << true  << true  << max  << 9223372036854775808.0 << fallback;
    // The range is lopsided: -2^63 fits a qint64 exactly, so here the minimum is the true value
    // and not a clamp.
    row("double -2^63 is exact",        DefaultsValue(-9223372036854775808.0))
                                                                  << false << true  << true  << min  << -9223372036854775808.0 << fallback;
    row("double -1e30 saturates",       DefaultsValue(-1e30))     << false << true  << true  << min  << -1e30 << fallback;
    row("double infinity",              DefaultsValue(inf))       << false << true  << true  << max  << inf  << fallback;
    // NaN is unequal to zero, yet it must read as false and as integer 0, so a bare "!= 0" test
    // would fail this row.
    row("double NaN",                   DefaultsValue(nan))       << false << true  << false << 0ll  << nan  << fallback;
    // No string counts as a stored bool, not even YES or 1: storedBool shows its fallback for each
    // string row. boolReading does look at the text, and the numeric readings find no digits in
    // this one.
    row("string YES",                   DefaultsValue(u"YES"_s))  << false << true  << true  << 0ll  << 0.0  << u"YES"_s;
    row("string yes",                   DefaultsValue(u"yes"_s))  << false << true  << true  << 0ll  << 0.0  << u"yes"_s;
    row("string true",                  DefaultsValue(u"true"_s)) << false << true  << true  << 0ll  << 0.0  << u"true"_s;
    row("string T",                     DefaultsValue(u"T"_s))    << false << true  << true  << 0ll  << 0.0  << u"T"_s;
    // Leading zeros are skipped before the deciding character, here the 1. Text of zeros alone,
    // such as 000 below, stays false.
    row("string 0001",                  DefaultsValue(u"0001"_s)) << false << true  << true  << 1ll  << 1.0  << u"0001"_s;
    row("string blank 1",               DefaultsValue(u" 1"_s))   << false << true  << true  << 1ll  << 1.0  << u" 1"_s;
    row("string blank y",               DefaultsValue(u" y"_s))   << false << true  << true  << 0ll  << 0.0  << u" y"_s;
    row("string -1",                    DefaultsValue(u"-1"_s))   << false << true  << true  << -1ll << -1.0 << u"-1"_s;
    row("string +5",                    DefaultsValue(u"+5"_s))   << false << true  << true  << 5ll  << 5.0  << u"+5"_s;
    // Blanks, a sign and zeros may all come before the deciding letter, so this is true. The
    // numeric readings stop at the y with "-0" read: integer 0, but double -0.0.
    row("string -0y",                   DefaultsValue(u"-0y"_s))  << false << true  << true  << 0ll  << -0.0 << u"-0y"_s;
    row("string NO",                    DefaultsValue(u"NO"_s))   << false << true  << false << 0ll  << 0.0  << u"NO"_s;
    row("string 0",                     DefaultsValue(u"0"_s))    << false << true  << false << 0ll  << 0.0  << u"0"_s;
    row("string 000",                   DefaultsValue(u"000"_s))  << false << true  << false << 0ll  << 0.0  << u"000"_s;
    row("string false",                 DefaultsValue(u"false"_s))<< false << true  << false << 0ll  << 0.0  << u"false"_s;
    // An empty string is still a stored string, so stringReading gives the empty text and not the
    // fallback.
    row("empty string",                 DefaultsValue(u""_s))     << false << true  << false << 0ll  << 0.0  << u""_s;
    row("blank string",                 DefaultsValue(u" "_s))    << false << true  << false << 0ll  << 0.0  << u" "_s;
    row("string abc",                   DefaultsValue(u"abc"_s))  << false << true  << false << 0ll  << 0.0  << u"abc"_s;
    // Numbers are read from the front and what follows is ignored: 12abc gives 12, and 3.5x below
    // gives 3 as an integer and 3.5 as a double.
    row("string 12abc",                 DefaultsValue(u"12abc"_s))<< false << true  << true  << 12ll << 12.0 << u"12abc"_s;
    row("string tab -7",                DefaultsValue(u"\t -7"_s))<< false << true  << true  << -7ll << -7.0 << u"\t -7"_s;
    row("string 3.5x",                  DefaultsValue(u"3.5x"_s)) << false << true  << true  << 3ll  << 3.5  << u"3.5x"_s;
    // The bool reading meets the point before any digit from 1 to 9 and says false, though the
    // double reading is 0.5.
    row("string .5",                    DefaultsValue(u".5"_s))   << false << true  << false << 0ll  << 0.5  << u".5"_s;
    // Only the double reading knows exponents. The integer reading stops at the e, so 1e3 is 1
    // there and 1000.0 as a double; 2e-1 is 2 and 0.2.
    row("string 1e3",                   DefaultsValue(u"1e3"_s))  << false << true  << true  << 1ll  << 1000.0 << u"1e3"_s;
    row("string 2e-1",                  DefaultsValue(u"2e-1"_s)) << false << true  << true  << 2ll  << 0.2  << u"2e-1"_s;
    // An e with no digits after it is not part of the number, so the double reading falls back to
    // the 1 before it.
    row("string 1e without exponent",   DefaultsValue(u"1e"_s))   << false << true  << true  << 1ll  << 1.0  << u"1e"_s;
    row("string 1e999 overflows",       DefaultsValue(u"1e999"_s))<< false << true  << true  << 1ll  << inf  << u"1e999"_s;
    // A general parser such as strtod would accept both this and the next text, as 26 and as
    // infinity. Here the first stops after its 0 and the second has no number at all.
    row("string hex is not decimal",    DefaultsValue(u"0x1A"_s)) << false << true  << false << 0ll  << 0.0  << u"0x1A"_s;
    row("string inf is not a number",   DefaultsValue(u"inf"_s))  << false << true  << false << 0ll  << 0.0  << u"inf"_s;
    // The integer is clamped while the double goes on to 1e20, so the double cannot be derived
    // from the integer reading.
    row("string beyond 2^63 saturates", DefaultsValue(u"99999999999999999999"_s))
                                                                  << false << true  << true  << max  << 1e20 << u"99999999999999999999"_s;
    row("string -2^63 is exact",        DefaultsValue(u"-9223372036854775808"_s))
                                                                  << false << true  << true  << min  << -9223372036854775808.0 << u"-9223372036854775808"_s;
    // One below the minimum. As a double it rounds to -2^63, so both numeric columns equal those
    // of the row above.
    row("string below -2^63 saturates", DefaultsValue(u"-9223372036854775809"_s))
                                                                  << false << true  << true  << min  << -9223372036854775808.0 << u"-9223372036854775809"_s;
    // These are the digits 1 and 2 to Unicode, and QChar::isDigit would accept them; the readings
    // take ASCII digits only.
    row("string with Arabic-Indic digits", DefaultsValue(u"\u0661\u0662"_s))
                                                                  << false << true  << false << 0ll  << 0.0  << u"\u0661\u0662"_s;
    // Bytes are not text: data holding "1" gives neither a number nor a string, unlike the string
    // rows.
    row("data",                         DefaultsValue(QByteArray("1")))
                                                                  << false << true  << false << 0ll  << 0.0  << fallback;
    row("empty data",                   DefaultsValue(QByteArray()))
                                                                  << false << true  << false << 0ll  << 0.0  << fallback;
    // clang-format on
}

void TestDefaultsReading::readings()
{
    QFETCH(Stored, stored);
    QFETCH(bool, storedBoolElseFalse);
    QFETCH(bool, storedBoolElseTrue);
    QFETCH(bool, boolReading);
    QFETCH(qint64, integer);
    QFETCH(double, real);
    QFETCH(QString, string);

    QCOMPARE(DefaultsReading::storedBool(stored, false), storedBoolElseFalse);
    QCOMPARE(DefaultsReading::storedBool(stored, true), storedBoolElseTrue);
    QCOMPARE(DefaultsReading::boolReading(stored), boolReading);
    QCOMPARE(DefaultsReading::integerReading(stored), integer);
    const double readDouble = DefaultsReading::doubleReading(stored);
    // For doubles QCOMPARE is approximate, and it lets NaN match NaN, which the NaN row needs; a
    // comparison with == would fail there.
    QCOMPARE(readDouble, real);
    // QCOMPARE treats 0.0 and -0.0 alike; the sign comes from the stored text.
    QCOMPARE(std::signbit(readDouble), std::signbit(real));
    QCOMPARE(DefaultsReading::stringReading(stored, u"fallback"_s), string);
}

TAMSO_TEST_GUILESS_MAIN(TestDefaultsReading)
#include "TestDefaultsReading.moc"
