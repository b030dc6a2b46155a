// The mixer's cost per 20 ms chunk, in the two ways a chunk is made while
// audio flows: paired from both sources, and let through alone after the
// wait. Each iteration makes one chunk, which stands for 20 ms (20 000 000 ns)
// of audio. The deliveries are posted and run on this thread, so the cost of
// the queued invocation is included.
#include "audio/RealtimeAudioMixer.h"
#include "platform/fake/VirtualClock.h"

#include <QCoreApplication>
#include <QtEndian>

#include <benchmark/benchmark.h>

using Source = RealtimeAudioMixer::Source;

namespace {

QByteArray speechLike(qint16 amplitude)
{
    QByteArray pcm(2 * RealtimeAudioMixer::chunkSize, Qt::Uninitialized);
    for (int i = 0; i < RealtimeAudioMixer::chunkSize; ++i)
        qToLittleEndian<qint16>(qint16((i * 37 % 200 - 100) * amplitude / 100), pcm.data() + 2 * i);
    return pcm;
}

QCoro::Task<> takeNothing(QByteArray chunk)
{
    benchmark::DoNotOptimize(chunk.constData());
    co_return;
}

void BM_pairedChunk(benchmark::State& state)
{
    VirtualClock clock;
    RealtimeAudioMixer mixer(clock, clock, takeNothing);
    const QByteArray microphone = speechLike(3000);
    const QByteArray system = speechLike(8000);
    for (auto _ : state) {
        mixer.append(microphone, Source::microphone);
        mixer.append(system, Source::system);
        QCoreApplication::sendPostedEvents();
        // The recording's time: the stream never runs ahead of it.
        clock.advance(std::chrono::milliseconds(20));
    }
}

void BM_loneChunk(benchmark::State& state)
{
    VirtualClock clock;
    RealtimeAudioMixer mixer(clock, clock, takeNothing);
    const QByteArray microphone = speechLike(3000);
    for (auto _ : state) {
        mixer.append(microphone, Source::microphone);
        QCoreApplication::sendPostedEvents();
        clock.advance(RealtimeAudioMixer::unpairedWait);
    }
}

} // namespace

BENCHMARK(BM_pairedChunk);
BENCHMARK(BM_loneChunk);
