#include "TestMain.h"
#include "core/HistoryRetention.h"

#include <QSet>
#include <QTest>

#include <time.h>

using namespace Qt::StringLiterals;

class TestHistoryRetention : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rawValues();
    void cutoff_data();
    void cutoff();
};

void TestHistoryRetention::initTestCase()
{
    // Central European time with its daylight-saving rule, spelled out so that
    // no time-zone database is needed: summer time from the last Sunday of
    // March 02:00 to the last Sunday of October 03:00.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    ::tzset();
}

void TestHistoryRetention::rawValues()
{
    // The settings keep these strings.
    const QStringList expected {u"sevenDays"_s, u"thirtyDays"_s, u"ninetyDays"_s, u"forever"_s};
    QStringList rawValues;
    for (HistoryRetention retention : HistoryRetention::allCases()) {
        rawValues.append(retention.rawValue());
        QCOMPARE(retention.id(), retention.rawValue());
        QCOMPARE(HistoryRetention::fromRawValue(retention.rawValue()), retention);
    }
    QCOMPARE(rawValues, expected);

    for (const QString& other : {u"SevenDays"_s, u"7"_s, u""_s, u" forever"_s})
        QCOMPARE(HistoryRetention::fromRawValue(other), std::nullopt);

    const QSet<HistoryRetention> set {HistoryRetention::Forever, HistoryRetention::SevenDays,
                                      HistoryRetention::Forever};
    QCOMPARE(set.size(), 2);
}

void TestHistoryRetention::cutoff_data()
{
    QTest::addColumn<HistoryRetention::Value>("retention");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("expected"); // invalid for none

    const auto utc = [](int year, int month, int day, int hour, int minute, int msec = 0) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute, 0, msec), Qt::UTC);
    };

    // 12:00 summer time (10:00 UTC) back to 12:00 winter time (11:00 UTC):
    // the same wall-clock time, one hour less than seven whole days.
    QTest::newRow("seven days across the spring change")
        << HistoryRetention::SevenDays << utc(2026, 4, 2, 10, 0) << utc(2026, 3, 26, 11, 0);
    // 08:30 winter time (07:30 UTC) back to 08:30 summer time (06:30 UTC).
    QTest::newRow("thirty days across the autumn change")
        << HistoryRetention::ThirtyDays << utc(2026, 11, 15, 7, 30) << utc(2026, 10, 16, 6, 30);
    QTest::newRow("ninety days within summer time, milliseconds kept")
        << HistoryRetention::NinetyDays << utc(2026, 9, 29, 22, 0, 250) << utc(2026, 7, 1, 22, 0, 250);
    QTest::newRow("forever") << HistoryRetention::Forever << utc(2026, 4, 2, 10, 0) << QDateTime();
}

void TestHistoryRetention::cutoff()
{
    QFETCH(HistoryRetention::Value, retention);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, expected);

    const std::optional<QDateTime> cutoff = HistoryRetention(retention).cutoff(now);

    QCOMPARE(cutoff.has_value(), expected.isValid());
    if (cutoff)
        QCOMPARE(cutoff->toUTC(), expected);
}

TAMSO_TEST_GUILESS_MAIN(TestHistoryRetention)
#include "TestHistoryRetention.moc"
