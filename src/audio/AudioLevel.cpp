/*
 * Reduces a buffer to its root mean square and maps that linearly to a level, clamped to 0...1.
 * Float and 16-bit samples share the mapping, so both must reach it in full-scale units.
 */
#include "audio/AudioLevel.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

std::optional<double> levelOfRms(float rms)
{
    constexpr double silence = 0.01;
    constexpr double gain = 7.5;
    // An RMS of 0.05 gives (0.05 - 0.01) * 7.5 = 0.3.
    return std::clamp((double(rms) - silence) * gain, 0.0, 1.0);
}

} // namespace

namespace AudioLevel {

std::optional<double> ofFloatSamples(std::span<const float> samples)
{
    if (samples.empty())
        return std::nullopt;
    float sumOfSquares = 0;
    for (const float x : samples)
        sumOfSquares += x * x;
    return levelOfRms(std::sqrt(sumOfSquares / float(samples.size())));
}

std::optional<double> ofPcm16(QByteArrayView pcm)
{
    const qsizetype count = pcm.size() / 2;
    if (count == 0)
        return std::nullopt;
    // Exact in integers: a buffer would need 2^33 full-scale samples to overflow.
    qint64 sumOfSquares = 0;
    const auto* bytes = pcm.data();
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 x = qFromLittleEndian<qint16>(bytes + 2 * i);
        sumOfSquares += x * x;
    }
    constexpr float fullScale = 32768;
    // Scaled after the root: constant samples of 3277 give an RMS of about 0.1.
    return levelOfRms(std::sqrt(float(sumOfSquares) / float(count)) / fullScale);
}

} // namespace AudioLevel
