#include "dictation/AudioLevel.h"

#include <algorithm>
#include <cmath>

double audioLevel(const qint16* samples, qsizetype count)
{
    if (count <= 0) {
        return 0;
    }
    // Single precision, as the level needs no more; the loop vectorises.
    constexpr float fullScale = 1.0f / 32768.0f;
    float sumOfSquares = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const float sample = float(samples[i]) * fullScale;
        sumOfSquares += sample * sample;
    }
    const float rms = std::sqrt(sumOfSquares / float(count));
    return std::clamp((double(rms) - 0.01) * 7.5, 0.0, 1.0);
}
