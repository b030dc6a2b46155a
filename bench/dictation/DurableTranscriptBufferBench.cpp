// The cost of one transcript update as a dictation grows to an hour of speech.
// Each iteration is one result message: the whole final text so far plus a
// short live text, as the realtime client delivers them every ~100 ms.
#include "dictation/DurableTranscriptBuffer.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QStringList& vocabulary()
{
    static const QStringList words = u"the meeting starts at nine and we will review the budget before lunch "
                                     "café naïve déjà vu résumé über straße 日本語 okay so then"_s.split(u' ');
    return words;
}

// Deterministic speech-like text of at least `characters` characters.
QString transcript(qsizetype characters)
{
    QString text;
    text.reserve(characters + 32);
    for (qsizetype i = 0; text.size() < characters; ++i) {
        text += vocabulary().at(i % vocabulary().size());
        text += u' ';
    }
    return text;
}

// The service's final version of `live`: every third word in capitals, as
// where it decides on a name or a sentence start. Same length, so both are
// sliced at the same offsets.
QString respelled(const QString& live)
{
    QString text = live;
    qsizetype word = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u' ') {
            ++word;
        } else if (word % 3 == 0) {
            text[i] = text[i].toUpper();
        }
    }
    return text;
}

// With `revised`, the final text disagrees with the locked live words, so
// every update matches words instead of comparing prefixes.
void runUpdates(benchmark::State& state, bool revised)
{
    const qsizetype startLength = state.range(0);
    // Words that arrive while the benchmark runs: first live, then final.
    const QString upcoming = transcript(4096);
    const QString upcomingFinal = revised ? respelled(upcoming) : upcoming;
    constexpr int resetEvery = 64; // keeps the transcript within ~1% of its nominal size

    DurableTranscriptBuffer buffer;
    QString finalText;
    qsizetype spoken = 0; // characters of `upcoming` heard so far
    qsizetype confirmed = 0; // of those, how many are final
    DurableTranscriptSnapshot shown; // the panel keeps the last snapshot, as the controller does
    int sinceReset = resetEvery;

    for (auto _ : state) {
        if (sinceReset == resetEvery) {
            state.PauseTiming();
            buffer = DurableTranscriptBuffer();
            finalText = transcript(startLength);
            shown = buffer.update(finalText, QString());
            spoken = confirmed = 0;
            sinceReset = 0;
            state.ResumeTiming();
        }
        // ~2 characters of speech per 100 ms; the final text trails the live text by ~24.
        spoken += 2;
        const qsizetype nowConfirmed = std::max<qsizetype>(0, spoken - 24);
        finalText += QStringView(upcomingFinal).sliced(confirmed, nowConfirmed - confirmed);
        confirmed = nowConfirmed;
        const QString partial = upcoming.sliced(confirmed, spoken - confirmed);
        shown = buffer.update(finalText, partial);
        benchmark::DoNotOptimize(shown);
        ++sinceReset;
    }
    state.SetComplexityN(startLength);
    state.counters["chars"] = static_cast<double>(startLength);
}

void BM_update(benchmark::State& state)
{
    runUpdates(state, false);
}

void BM_updateRevised(benchmark::State& state)
{
    runUpdates(state, true);
}

} // namespace

BENCHMARK(BM_update)->Arg(1'000)->Arg(10'000)->Arg(60'000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK(BM_updateRevised)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(60'000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
