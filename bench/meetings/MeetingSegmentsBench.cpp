// What a meeting's stop costs on the GUI thread, which also types: a 2-hour
// meeting's 30,000 final tokens folded into turns batch by batch, its
// speakers attributed over 360,000 timeline mixerSlots, and the talk shares.
// Target: median under 20 ms; a 2-hour monologue (one turn) under twice that.
#include "meetings/MeetingSegmenter.h"
#include "meetings/MeetingSourceAttribution.h"
#include "meetings/MeetingTalkRatio.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int tokenCount = 30'000;
constexpr int batchSize = 10;
constexpr qint64 meetingMs = 2 * 60 * 60 * 1000;
constexpr qint64 tokenMs = meetingMs / tokenCount; // 240 ms a token
// The session is lost halfway and reopened a second later.
constexpr int reconnectAt = tokenCount / 2;
constexpr qint64 reconnectOffsetMs = reconnectAt * tokenMs + 1'000;

struct Batch
{
    qint64 offsetMs = 0;
    QList<SonioxResult::Token> tokens;
};

const QStringList& words()
{
    static const QStringList list =
        u" we| will| review| the| budget| before| lunch| and| then| talk| about| hiring| okay| sounds| good"_s.split(
            u'|');
    return list;
}

// Speakers take turns of about 50 tokens (12 s) unless `speakers` is 1.
std::vector<Batch> meeting(int speakers)
{
    std::vector<Batch> batches;
    batches.reserve(tokenCount / batchSize);
    for (int i = 0; i < tokenCount; ++i) {
        const bool secondSession = i >= reconnectAt;
        if (i % batchSize == 0 || i == reconnectAt)
            batches.push_back(Batch {secondSession ? reconnectOffsetMs : 0, {}});
        const qint64 sessionStart = (secondSession ? i - reconnectAt : i) * tokenMs;
        const QString speaker = QString::number(1 + (i / 50) % speakers);
        batches.back().tokens.append(SonioxResult::Token {words().at(i % words().size()), true, speaker, sessionStart,
                                                          sessionStart + tokenMs - 40, u"en"_s});
    }
    return batches;
}

// Speaker 1 on the microphone, the others on the call; a few silent mixerSlots.
std::vector<std::uint8_t> timeline()
{
    std::vector<std::uint8_t> mixerSlots(size_t(meetingMs / MeetingSourceAttribution::slotMs));
    for (size_t i = 0; i < mixerSlots.size(); ++i) {
        const qint64 token = qint64(i) * MeetingSourceAttribution::slotMs / tokenMs;
        mixerSlots[i] = i % 25 == 0 ? 0 : (token / 50) % 3 == 0 ? 1 : 2;
    }
    return mixerSlots;
}

void stopOfAMeeting(benchmark::State& state, int speakers)
{
    const std::vector<Batch> batches = meeting(speakers);
    const std::vector<std::uint8_t> mixerSlots = timeline();
    qsizetype segmentCount = 0;
    for (auto _ : state) {
        MeetingSegmenter segmenter;
        for (const Batch& batch : batches)
            segmenter.append(batch.tokens, batch.offsetMs);
        const QList<MeetingSegment> segments = segmenter.finish();
        const QMap<QString, SpeakerSource> sources = MeetingSourceAttribution::attribute(segments, mixerSlots);
        const QList<TalkShare> shares = MeetingTalkRatio::shares(segments);
        benchmark::DoNotOptimize(sources);
        benchmark::DoNotOptimize(shares);
        segmentCount = segments.size();
    }
    state.counters["segments"] = double(segmentCount);
}

void BM_TwoHourMeeting(benchmark::State& state)
{
    stopOfAMeeting(state, 3);
}
void BM_TwoHourMonologue(benchmark::State& state)
{
    stopOfAMeeting(state, 1);
}

} // namespace

BENCHMARK(BM_TwoHourMeeting)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_TwoHourMonologue)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
