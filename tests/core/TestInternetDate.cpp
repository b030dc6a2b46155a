/*
 * Checks the conversion between QDateTime and the single text form 2024-03-05T15:07:09Z in both
 * directions. The parse rows show that close variants and impossible dates give no value. The
 * format rows show that the time is turned into UTC, loses its fraction and gives no text where
 * the form cannot hold it.
 */
#include "TestMain.h"
#include "core/InternetDate.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Needed for QTest to carry these optionals as data columns, which travel through QVariant.
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestInternetDate : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QDateTime>>("expected");
        const std::optional<QDateTime> none;
        QTest::newRow("the form") << u"2024-03-05T15:07:09Z"_s
                                  << std::optional(QDateTime(QDate(2024, 3, 5), QTime(15, 7, 9), Qt::UTC));
        QTest::newRow("leap day") << u"2024-02-29T00:00:00Z"_s
                                  << std::optional(QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC));
        QTest::newRow("fraction") << u"2024-03-05T15:07:09.000Z"_s << none;
        QTest::newRow("offset") << u"2024-03-05T15:07:09+00:00"_s << none;
        QTest::newRow("lower-case z") << u"2024-03-05T15:07:09z"_s << none;
        QTest::newRow("space for T") << u"2024-03-05 15:07:09Z"_s << none;
        QTest::newRow("no such day") << u"2023-02-29T00:00:00Z"_s << none;
        QTest::newRow("hour 24") << u"2024-03-05T24:00:00Z"_s << none;
        QTest::newRow("leap second") << u"2024-03-05T23:59:60Z"_s << none;
        QTest::newRow("year 0") << u"0000-01-01T00:00:00Z"_s << none;
        // QString::toInt() takes a leading sign, so converting the two characters alone would
        // accept this as hour 5.
        QTest::newRow("signed digit") << u"2024-03-05T+5:07:09Z"_s << none;
        // The last digit is an Arabic-Indic nine, which QChar::isDigit() accepts; here only 0 to 9
        // count.
        QTest::newRow("other digits") << u"2024-03-05T15:07:0\u0669Z"_s << none;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QDateTime>, expected);
        QCOMPARE(InternetDate::parse(text), expected);
    }

    void format_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("fraction dropped")
            << QDateTime(QDate(2024, 3, 5), QTime(15, 7, 9, 750), Qt::UTC) << std::optional(u"2024-03-05T15:07:09Z"_s);
        QTest::newRow("offset made UTC") << QDateTime(QDate(2024, 3, 5), QTime(16, 7, 9), Qt::OffsetFromUTC, 3600)
                                         << std::optional(u"2024-03-05T15:07:09Z"_s);
        QTest::newRow("year 5 in four digits")
            << QDateTime(QDate(5, 1, 2), QTime(3, 4, 5), Qt::UTC) << std::optional(u"0005-01-02T03:04:05Z"_s);
        // Five digits do not fit the form, so there is no text instead of a shortened year.
        QTest::newRow("year 10000") << QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC) << std::optional<QString>();
        QTest::newRow("invalid") << QDateTime() << std::optional<QString>();
    }
    void format()
    {
        QFETCH(QDateTime, date);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(InternetDate::format(date), expected);
        // Goes from text to date and back to text. Comparing dates would fail where the fraction
        // was dropped: 15:07:09.750 comes back as 15:07:09.
        if (expected)
            QCOMPARE(InternetDate::format(*InternetDate::parse(*expected)), expected);
    }
};

TAMSO_TEST_GUILESS_MAIN(TestInternetDate)
#include "TestInternetDate.moc"
