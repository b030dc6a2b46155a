/*
 * Checks audioLevel(), which turns a buffer's rms into (rms − 0.01) × 7.5, held between 0 and 1,
 * and gives 0 for an empty buffer.
 */
#include "dictation/AudioLevel.h"

#include <QList>
#include <QTest>

class TestAudioLevel : public QObject
{
    Q_OBJECT

private slots:
    void level_data();
    void level();
};

void TestAudioLevel::level_data()
{
    QTest::addColumn<QList<qint16>>("samples");
    QTest::addColumn<double>("expected");

    // A constant buffer of value v has an rms of |v| / 32768.
    QTest::newRow("empty") << QList<qint16>() << 0.0;
    QTest::newRow("silence") << QList<qint16>(683, 0) << 0.0;
    // 327 / 32768 = 0.00998, so the level would be negative and is held at 0.
    QTest::newRow("rms just under 0.01") << QList<qint16>(683, 327) << 0.0;
    // 4697 / 32768 = 0.14334 would give 1.00006 and is held at 1.
    QTest::newRow("rms just over 0.14333") << QList<qint16>(683, 4697) << 1.0;
    QTest::newRow("full scale positive") << QList<qint16>(683, 32767) << 1.0;
    QTest::newRow("full scale negative") << QList<qint16>(683, -32768) << 1.0;
    QTest::newRow("middle") << QList<qint16>(683, -2000) << (2000.0 / 32768.0 - 0.01) * 7.5;
    QTest::newRow("alternating sign") << QList<qint16> {2000, -2000, 2000, -2000} << (2000.0 / 32768.0 - 0.01) * 7.5;
    // rms of {0, 4000} is 4000 / sqrt(2) / 32768 = 0.0863
    QTest::newRow("mixed") << QList<qint16> {0, 4000} << (4000.0 / std::sqrt(2.0) / 32768.0 - 0.01) * 7.5;
}

void TestAudioLevel::level()
{
    QFETCH(QList<qint16>, samples);
    QFETCH(double, expected);
    // The tolerance is finer than the 0.00006 by which a level not held at 1 would miss.
    QVERIFY2(qAbs(audioLevel(samples.constData(), samples.size()) - expected) < 1e-5,
             qPrintable(QString::number(audioLevel(samples.constData(), samples.size()))));
}

QTEST_APPLESS_MAIN(TestAudioLevel)

#include "TestAudioLevel.moc"
