/*
 * Checks the movie size computed for a display size. The expected rows follow one rule: scale to a
 * width of 2560 but by no more than 2, cut each side down to an even number, and let no side fall
 * below 2.
 */
#include "TestMain.h"
#include "meetings/capture/ScreenRecordingSize.h"

#include <QTest>

class TestScreenRecordingSize : public QObject
{
    Q_OBJECT

private slots:
    void recordsAtTheScaledEvenSize_data()
    {
        QTest::addColumn<QSize>("display");
        QTest::addColumn<QSize>("recorded");

        QTest::newRow("1920 × 1080 is scaled up") << QSize(1920, 1080) << QSize(2560, 1440);
        QTest::newRow("2560 wide stays") << QSize(2560, 1600) << QSize(2560, 1600);
        QTest::newRow("3840 × 2160 is scaled down") << QSize(3840, 2160) << QSize(2560, 1440);
        // Only the height needs rounding here: 768 × 2560 / 1366 = 1439.3 becomes 1439, then 1438.
        QTest::newRow("1366 × 768: 1439.3 truncated, then even") << QSize(1366, 768) << QSize(2560, 1438);
        QTest::newRow("1512 × 982") << QSize(1512, 982) << QSize(2560, 1662);
        QTest::newRow("1280 × 800 at the factor's limit") << QSize(1280, 800) << QSize(2560, 1600);
        QTest::newRow("narrower than 1280: at most twice") << QSize(1024, 768) << QSize(2048, 1536);
        QTest::newRow("odd sides become even") << QSize(801, 601) << QSize(1602, 1202);
        // No side under 2, whatever the display reports: no encoder takes it.
        QTest::newRow("no width does not divide by zero") << QSize(0, 10) << QSize(2, 20);
        QTest::newRow("2560 × 1: a side of 2, not 0") << QSize(2560, 1) << QSize(2560, 2);
        // The height comes to 12 × 2560 / 32767 = 0.94, which is cut to 0 and then raised to 2.
        QTest::newRow("32767 × 12") << QSize(32767, 12) << QSize(2560, 2);
        // Both sides are the largest int, so doubling one as an int would overflow.
        QTest::newRow("the largest display") << QSize(2147483647, 2147483647) << QSize(2560, 2560);
        QTest::newRow("negative sides") << QSize(-5, -7) << QSize(2, 2);
    }

    void recordsAtTheScaledEvenSize()
    {
        QFETCH(QSize, display);
        QFETCH(QSize, recorded);
        QCOMPARE(screenRecordingSize(display), recorded);
    }
};

TAMSO_TEST_GUILESS_MAIN(TestScreenRecordingSize)
#include "TestScreenRecordingSize.moc"
