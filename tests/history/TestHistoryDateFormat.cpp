/*
 * Checks the short date line that HistoryDateFormat builds for a history entry and the choice of
 * its locale from the environment. One fixed moment is formatted under many locale names, first
 * against exact texts, then for parts that must not appear. The expected texts hold only in UTC,
 * so initTestCase() sets the time zone before the first formatter is made. The last test changes
 * the locale variables of the whole process, while the others pass the locale name in directly.
 */
#include "history/HistoryDateFormat.h"

#include <QTest>

#include <time.h>

using namespace Qt::StringLiterals;

namespace {
// 2024-03-05 15:07:09 UTC, a Tuesday.
constexpr double createdAt = 731344029;
} // namespace

class TestHistoryDateFormat : public QObject
{
    Q_OBJECT

private slots:
    // Setting TZ alone does not reach the C library's cached zone, so tzset() reads it again. In
    // another zone the 15:07 of the expected texts would shift.
    void initTestCase()
    {
        // Before ICU first reads the default zone.
        qputenv("TZ", "UTC");
        ::tzset();
    }

    void localeOrder_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");

        // The time and PM are joined by U+202F, a narrow no-break space, so a plain space here
        // would not match.
        QTest::newRow("en_US") << u"en_US.UTF-8"_s << u"Mar 5, 3:07\u202FPM"_s;
        QTest::newRow("en_GB") << u"en_GB.UTF-8"_s << u"5 Mar, 15:07"_s;
        QTest::newRow("de_DE") << u"de_DE.UTF-8"_s << u"5. M\u00E4rz, 15:07"_s;
        QTest::newRow("modifier ignored") << u"de_DE@euro"_s << u"5. M\u00E4rz, 15:07"_s;
        QTest::newRow("C is US English") << u"C"_s << u"Mar 5, 3:07\u202FPM"_s;
    }
    void localeOrder()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(HistoryDateFormat(locale).format(createdAt), expected);
    }

    // Day, month, hour and minute only, in any locale.
    void noYearWeekdayOrSeconds_data()
    {
        QTest::addColumn<QString>("locale");
        for (const QString& locale : {u"fr_FR"_s, u"ja_JP"_s, u"ru_RU"_s, u"ar_EG"_s, u"zh_CN"_s, u"pt_BR"_s})
            QTest::newRow(qPrintable(locale)) << locale;
        // The environment may name anything: ICU falls back to its root locale.
        QTest::newRow("unknown") << u"zz_ZZ.UTF-8"_s;
        QTest::newRow("a path") << u"../../etc/passwd"_s;
        // 300 letters without a separator; such a name still has to give a line that is not empty.
        QTest::newRow("very long") << QString(300, u'x');
    }
    void noYearWeekdayOrSeconds()
    {
        QFETCH(QString, locale);
        const QString line = HistoryDateFormat(locale).format(createdAt);
        QVERIFY(!line.isEmpty());
        // Finds the year both as 2024 and as 24. Day 5 and 15:07 or 3:07 contain no 24 of their
        // own.
        QVERIFY2(!line.contains(u"24"_s), qPrintable(line));
        // The moment has 9 seconds, so 09 would show them; the minutes are 07 and the month is 03,
        // so neither can match by chance.
        QVERIFY2(!line.contains(u"09"_s), qPrintable(line));
        QVERIFY2(!line.contains(u"Tue"_s, Qt::CaseInsensitive), qPrintable(line));
    }

    void timeLocaleFromEnvironment_data()
    {
        QTest::addColumn<QByteArray>("all");
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QString>("expected");

        QTest::newRow("LC_ALL first") << "de_DE.UTF-8"_ba
                                      << "en_GB.UTF-8"_ba
                                      << "fr_FR.UTF-8"_ba << u"de_DE.UTF-8"_s;
        QTest::newRow("then LC_TIME") << ""_ba
                                      << "en_GB.UTF-8"_ba
                                      << "fr_FR.UTF-8"_ba << u"en_GB.UTF-8"_s;
        QTest::newRow("then LANG") << ""_ba
                                   << ""_ba
                                   << "fr_FR.UTF-8"_ba << u"fr_FR.UTF-8"_s;
        QTest::newRow("none") << ""_ba
                              << ""_ba
                              << ""_ba << u""_s;
    }
    // Each row sets or removes all three variables, so nothing carries over from the row before or
    // from the shell that started the test.
    void timeLocaleFromEnvironment()
    {
        QFETCH(QByteArray, all);
        QFETCH(QByteArray, time);
        QFETCH(QByteArray, lang);
        QFETCH(QString, expected);

        const auto set = [](const char* name, const QByteArray& value) {
            // An empty column stands for a variable that is not set at all, not for one set to an
            // empty value.
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        set("LC_ALL", all);
        set("LC_TIME", time);
        set("LANG", lang);
        QCOMPARE(HistoryDateFormat::timeLocaleFromEnvironment(), expected);
    }
};

QTEST_GUILESS_MAIN(TestHistoryDateFormat)
#include "TestHistoryDateFormat.moc"
