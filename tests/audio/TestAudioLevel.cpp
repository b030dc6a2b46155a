/*
 * Checks the level computed from float samples and from 16-bit PCM against one formula: (RMS -
 * 0.01) * 7.5, limited to 0 through 1. Input without a whole sample has no level at all, which is
 * kept apart from the level 0 of silence. The signals alternate in sign, so their RMS is simply
 * the given value and the expected levels can be worked out by hand.
 */
#include "TestMain.h"
#include "audio/AudioLevel.h"

#include <QTest>
#include <QtEndian>

#include <optional>
#include <vector>

Q_DECLARE_METATYPE(std::optional<double>)

class TestAudioLevel : public QObject
{
    Q_OBJECT

private slots:
    void ofFloatSamples_data();
    void ofFloatSamples();
    void ofPcm16_data();
    void ofPcm16();
};

namespace {

// `count` samples alternating between +value and −value: the level follows the
// RMS, not the mean.
std::vector<float> alternating(int count, float value)
{
    std::vector<float> samples(count);
    for (int i = 0; i < count; ++i)
        samples[i] = i % 2 == 0 ? value : -value;
    return samples;
}

// The same alternating signal as bytes, little-endian on any host. The loop writes all 2 * count
// bytes, so the uninitialized buffer is never read as it was.
QByteArray pcm16(int count, qint16 value)
{
    QByteArray bytes(2 * count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        qToLittleEndian<qint16>(i % 2 == 0 ? value : qint16(-value), bytes.data() + 2 * i);
    return bytes;
}

// A failed QCOMPARE returns from this helper, so `actual` is dereferenced only when both hold a
// value. The tolerance absorbs the rounding of the float inputs.
void compareLevel(const std::optional<double>& actual, const std::optional<double>& expected)
{
    QCOMPARE(actual.has_value(), expected.has_value());
    if (expected)
        QVERIFY2(qAbs(*actual - *expected) < 1e-4, qPrintable(QString::number(*actual)));
}

} // namespace

void TestAudioLevel::ofFloatSamples_data()
{
    QTest::addColumn<QList<float>>("samples");
    QTest::addColumn<std::optional<double>>("level");

    const auto samples = [](int count, float value) {
        const auto list = alternating(count, value);
        return QList<float>(list.begin(), list.end());
    };
    QTest::newRow("no samples") << QList<float>() << std::optional<double>();
    QTest::newRow("silence") << samples(683, 0) << std::optional(0.0);
    QTest::newRow("at the silence floor") << samples(320, 0.01f) << std::optional(0.0);
    // (0.05 - 0.01) * 7.5 = 0.3.
    QTest::newRow("between") << samples(320, 0.05f) << std::optional(0.3);
    QTest::newRow("just below full") << samples(683, 0.14f) << std::optional(0.975);
    // (0.14334 - 0.01) * 7.5 = 1.00005, just enough to be cut to 1.
    QTest::newRow("just above full") << samples(683, 0.14334f) << std::optional(1.0);
    QTest::newRow("full scale") << samples(1, 1.0f) << std::optional(1.0);
}

void TestAudioLevel::ofFloatSamples()
{
    QFETCH(QList<float>, samples);
    QFETCH(std::optional<double>, level);

    compareLevel(AudioLevel::ofFloatSamples(samples), level);
}

void TestAudioLevel::ofPcm16_data()
{
    QTest::addColumn<QByteArray>("pcm");
    QTest::addColumn<std::optional<double>>("level");

    QTest::newRow("no bytes") << QByteArray() << std::optional<double>();
    // Half a sample is no sample, so there is no level, not a level of 0.
    QTest::newRow("one byte") << QByteArray(1, '\x7f') << std::optional<double>();
    QTest::newRow("silence") << pcm16(320, 0) << std::optional(0.0);
    // 1638 / 32768 = 0.049988
    QTest::newRow("between") << pcm16(320, 1638) << std::optional((1638 / 32768.0 - 0.01) * 7.5);
    // The odd byte is not a sample: read as one, it would lower the RMS.
    QTest::newRow("odd last byte ignored") << pcm16(320, 1638) + '\0' << std::optional((1638 / 32768.0 - 0.01) * 7.5);
    // 16384 / 32768 = 0.5 would give 3.675 without the upper limit.
    QTest::newRow("full") << pcm16(683, 16384) << std::optional(1.0);
    // -32768 has no positive counterpart in 16 bits, so negating it in that type would not give
    // its size. With a count of 1 the helper never negates it either.
    QTest::newRow("most negative sample") << pcm16(1, -32768) << std::optional(1.0);
}

void TestAudioLevel::ofPcm16()
{
    QFETCH(QByteArray, pcm);
    QFETCH(std::optional<double>, level);

    compareLevel(AudioLevel::ofPcm16(pcm), level);
}

TAMSO_TEST_GUILESS_MAIN(TestAudioLevel)
#include "TestAudioLevel.moc"
