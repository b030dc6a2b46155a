/*
 * Checks, in both directions, the conversion between moments and seconds counted from the start of
 * 2001 in UTC.
 */
#include "TestMain.h"
#include "core/ReferenceDate.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

class TestReferenceDate : public QObject
{
    Q_OBJECT

private slots:
    void conversions_data();
    void conversions();
};

void TestReferenceDate::conversions_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<double>("seconds");

    QTest::newRow("the reference date") << QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC) << 0.0;
    QTest::newRow("2024 began") << QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC) << 725760000.0;
    // 31 years with 8 leap days are 11323 days of 86400 seconds, negative because they lie before
    // 2001.
    QTest::newRow("the Unix epoch") << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC) << -978307200.0;
    // Midnight one hour east of UTC is 23:00 the day before: -3600 + 0.5 = -3599.5.
    QTest::newRow("with an offset and milliseconds")
        << QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 500), QTimeZone(3600)) << -3599.5;
}

void TestReferenceDate::conversions()
{
    QFETCH(QDateTime, moment);
    QFETCH(double, seconds);

    QCOMPARE(ReferenceDate::secondsTo(moment), seconds);
    QCOMPARE(ReferenceDate::addSeconds(seconds), moment.toUTC());
}

TAMSO_TEST_GUILESS_MAIN(TestReferenceDate)
#include "TestReferenceDate.moc"
