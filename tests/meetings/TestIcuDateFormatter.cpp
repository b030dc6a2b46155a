#include "TestMain.h"
#include "meetings/IcuDateFormatter.h"

#include <QTest>

#include <time.h>

using namespace Qt::StringLiterals;

namespace {
// A Tuesday.
const QDateTime startedAt(QDate(2024, 3, 5), QTime(15, 7, 9), Qt::UTC);
} // namespace

// The date line of history cards and recent meetings, from its skeleton.
class TestIcuDateFormatter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Before ICU first reads the default zone.
        qputenv("TZ", "UTC");
        ::tzset();
    }

    void dateLineInTheLocalesOrder_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("expected");

        QTest::newRow("en_US") << "en_US.UTF-8"_ba << QString() << u"Mar 5, 3:07\u202FPM"_s;
        QTest::newRow("en_GB") << "en_GB.UTF-8"_ba << QString() << u"5 Mar, 15:07"_s;
        QTest::newRow("de_DE") << "de_DE.UTF-8"_ba << QString() << u"5. M\u00E4rz, 15:07"_s;
        QTest::newRow("modifier ignored") << "de_DE@euro"_ba << QString() << u"5. M\u00E4rz, 15:07"_s;
        QTest::newRow("C is US English") << "C"_ba << QString() << u"Mar 5, 3:07\u202FPM"_s;
        QTest::newRow("a zone of its own") << "de_DE"_ba << u"Europe/Berlin"_s << u"5. M\u00E4rz, 16:07"_s;
    }
    void dateLineInTheLocalesOrder()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QString, zone);
        QFETCH(QString, expected);
        QCOMPARE(IcuDateFormatter(locale, zone, IcuDateFormatter::dateLineSkeleton).format(startedAt), expected);
    }

    // Day, month, hour and minute only, in any locale.
    void noYearWeekdayOrSeconds_data()
    {
        QTest::addColumn<QByteArray>("locale");
        for (const QByteArray& locale : {"fr_FR"_ba, "ja_JP"_ba, "ru_RU"_ba, "ar_EG"_ba, "zh_CN"_ba, "pt_BR"_ba})
            QTest::newRow(locale.constData()) << locale;
        // The environment may name anything: ICU falls back to its root locale.
        QTest::newRow("unknown") << "zz_ZZ.UTF-8"_ba;
        QTest::newRow("a path") << "../../etc/passwd"_ba;
        QTest::newRow("very long") << QByteArray(300, 'x');
    }
    void noYearWeekdayOrSeconds()
    {
        QFETCH(QByteArray, locale);
        const QString line = IcuDateFormatter(locale, {}, IcuDateFormatter::dateLineSkeleton).format(startedAt);
        QVERIFY(!line.isEmpty());
        QVERIFY2(!line.contains(u"24"_s), qPrintable(line));
        QVERIFY2(!line.contains(u"09"_s), qPrintable(line));
        QVERIFY2(!line.contains(u"Tue"_s, Qt::CaseInsensitive), qPrintable(line));
    }

    // The styled formats keep working beside it, and nothing is written for no date.
    void stylesAndNoDate()
    {
        const IcuDateFormatter shortTime("de_DE", u"UTC"_s, IcuDateFormatter::Style::None,
                                         IcuDateFormatter::Style::Short);
        QCOMPARE(shortTime.format(startedAt), u"15:07"_s);
        QCOMPARE(shortTime.format(QDateTime()), QString());
        QCOMPARE(IcuDateFormatter("en_US", {}, IcuDateFormatter::dateLineSkeleton).format(QDateTime()), QString());
    }
};

TAMSO_TEST_GUILESS_MAIN(TestIcuDateFormatter)
#include "TestIcuDateFormatter.moc"
