// The voice level of one capture buffer: 320 samples (one 20 ms chunk) and
// 683 samples (what one 2048-frame buffer at 48 kHz becomes at 16 kHz), each
// standing for 20 ms or 43 ms of audio.
#include "audio/AudioLevel.h"

#include <QByteArray>
#include <QtEndian>

#include <benchmark/benchmark.h>
#include <vector>

namespace {

void BM_levelOfPcm16(benchmark::State& state)
{
    const auto count = int(state.range(0));
    QByteArray pcm(2 * count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        qToLittleEndian<qint16>(qint16(i * 37 % 2000 - 1000), pcm.data() + 2 * i);
    for (auto _ : state)
        benchmark::DoNotOptimize(AudioLevel::ofPcm16(pcm));
}

void BM_levelOfFloatSamples(benchmark::State& state)
{
    std::vector<float> samples(state.range(0));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(int(i * 37 % 2000) - 1000) / 32768.0f;
    for (auto _ : state)
        benchmark::DoNotOptimize(AudioLevel::ofFloatSamples(samples));
}

} // namespace

BENCHMARK(BM_levelOfPcm16)->Arg(320)->Arg(683);
BENCHMARK(BM_levelOfFloatSamples)->Arg(320)->Arg(683);
