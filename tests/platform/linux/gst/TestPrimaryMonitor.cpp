/*
 * Checks which rectangle of a screen is recorded, given the monitors on it: the primary one's area
 * cut to the screen, or the whole screen when no primary monitor touches it.
 */
#include "TestMain.h"
#include "platform/linux/gst/PrimaryMonitor.h"

#include <QTest>

using PrimaryMonitor::Monitor;

Q_DECLARE_METATYPE(Monitor)

class TestPrimaryMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordedArea_data()
    {
        QTest::addColumn<QList<Monitor>>("monitors");
        QTest::addColumn<QRect>("area");

        // The test method passes the same rectangle, so the two have to change together.
        const QRect screen(0, 0, 3840, 1080);
        QTest::newRow("the primary, second of two")
            << QList<Monitor> {{QRect(0, 0, 1920, 1080), false}, {QRect(1920, 0, 1920, 1080), true}}
            << QRect(1920, 0, 1920, 1080);
        QTest::newRow("none primary: the whole screen")
            << QList<Monitor> {{QRect(0, 0, 1920, 1080), false}, {QRect(1920, 0, 1920, 1080), false}} << screen;
        QTest::newRow("no monitors listed") << QList<Monitor> {} << screen;
        // Of x 2880 to 4800 only the part up to 3840 is on the screen, and of y -100 to 1180 only
        // 0 to 1080: 960 by 1080 is left.
        QTest::newRow("reaching past the screen: cut")
            << QList<Monitor> {{QRect(2880, -100, 1920, 1280), true}} << QRect(2880, 0, 960, 1080);
        QTest::newRow("wholly outside: the whole screen")
            << QList<Monitor> {{QRect(5000, 0, 800, 600), true}} << screen;
    }

    void recordedArea()
    {
        QFETCH(QList<Monitor>, monitors);
        QFETCH(QRect, area);
        QCOMPARE(PrimaryMonitor::recordedArea(QRect(0, 0, 3840, 1080), monitors), area);
    }
};

TAMSO_TEST_GUILESS_MAIN(TestPrimaryMonitor)
#include "TestPrimaryMonitor.moc"
