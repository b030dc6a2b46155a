#pragma once

#include "PulseTesting.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <numbers>

// Voiced bursts and pauses as 16 kHz mono PCM: a 140 Hz voice with falling
// harmonics, syllables of 250 ms that swell and fade, 120 ms apart.
inline QByteArray speechLikePcm(int milliseconds)
{
    constexpr int sampleRate = PulseTesting::sampleRate;
    const int count = sampleRate * milliseconds / 1000;
    QByteArray pcm(count * 2, Qt::Uninitialized);
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    const int syllable = sampleRate / 4;
    const int pause = sampleRate * 12 / 100;
    for (int i = 0; i < count; ++i) {
        const int inCycle = i % (syllable + pause);
        double value = 0;
        if (inCycle < syllable) {
            const double envelope = std::sin(std::numbers::pi * inCycle / syllable);
            const double t = double(i) / sampleRate;
            for (int harmonic = 1; harmonic <= 12; ++harmonic)
                value += std::sin(2 * std::numbers::pi * 140 * harmonic * t) / harmonic;
            value *= 5000 * envelope;
        }
        samples[i] = qint16(std::lround(std::clamp(value, -32767.0, 32767.0)));
    }
    return pcm;
}
