// What outside input can make the meeting code do, at sizes far beyond a real
// meeting: a transcript of 80,000 distinct speaker labels (targets: under
// 50 ms), another instance's file bringing 50,000 new meetings (under 300 ms),
// 10,000 turns each claiming the whole of a 2-hour meeting (under 100 ms), and
// a meeting whose 100,000 turns each name another speaker (its speakers and
// its talk ratio, each under 50 ms), and
// the live line's last characters of a transcript of a million Thai
// characters, written without blanks (under 5 ms).
// Each grows near-linearly: the ranges show it at a tenth and at the full size.
#include "core/Graphemes.h"
#include "meetings/MeetingMerge.h"
#include "meetings/MeetingSourceAttribution.h"
#include "meetings/MeetingTalkRatio.h"
#include "meetings/SpeakerLabels.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

void BM_DistinctSpeakerLabels(benchmark::State& state)
{
    QString transcript;
    for (qint64 label = 0; label < state.range(0); ++label)
        transcript += u"Speaker "_s + QString::number(label) + u": hi\n"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(SpeakerLabels::numbers(transcript));
}
BENCHMARK(BM_DistinctSpeakerLabels)->Arg(8'000)->Arg(80'000)->Unit(benchmark::kMillisecond);

void BM_DistinctSpeakerTurns(benchmark::State& state)
{
    MeetingRecord record;
    for (qint64 speaker = 0; speaker < state.range(0); ++speaker) {
        MeetingSegment segment;
        segment.speaker = QString::number(speaker);
        segment.text = u"hi"_s;
        record.segments.append(segment);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(record.speakerNumbers());
}
BENCHMARK(BM_DistinctSpeakerTurns)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The talk ratio of the same meeting: every speaker's share.
void BM_TalkRatioOfDistinctSpeakers(benchmark::State& state)
{
    QList<MeetingSegment> segments;
    for (qint64 speaker = 0; speaker < state.range(0); ++speaker)
        segments.append({QString::number(speaker), speaker * 1000, speaker * 1000 + 800, u"hi"_s});
    for (auto _ : state)
        benchmark::DoNotOptimize(MeetingTalkRatio::shares(segments));
}
BENCHMARK(BM_TalkRatioOfDistinctSpeakers)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_TrailingOfTextWithoutBlanks(benchmark::State& state)
{
    const QString text = QStringView(u"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e31\u0e1a")
                             .toString()
                             .repeated(state.range(0) / 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(Graphemes::trailing(text, 160));
}
BENCHMARK(BM_TrailingOfTextWithoutBlanks)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

MeetingRecord meeting(qint64 number, int minute)
{
    MeetingRecord record;
    record.id = QUuid::createUuidV5(QUuid(), QString::number(number));
    record.startedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC).addSecs(qint64(minute) * 60);
    record.endedAt = record.startedAt.addSecs(60);
    record.title = u"Meeting"_s;
    record.source = u"manual"_s;
    return record;
}

void BM_MergeNewMeetings(benchmark::State& state)
{
    QRandomGenerator random(7);
    QList<MeetingRecord> ours;
    for (qint64 i = 0; i < 500; ++i)
        ours.append(meeting(i, int(random.bounded(100'000))));
    QList<MeetingRecord> file = ours;
    for (qint64 i = 0; i < state.range(0); ++i)
        file.append(meeting(1'000'000 + i, int(random.bounded(100'000))));
    QSet<QUuid> known;
    for (const MeetingRecord& record : ours)
        known.insert(record.id);
    for (auto _ : state) {
        state.PauseTiming();
        MeetingList list(ours);
        state.ResumeTiming();
        benchmark::DoNotOptimize(MeetingMerge::merge(list, file, known, {}));
    }
}
BENCHMARK(BM_MergeNewMeetings)->Arg(5'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

void BM_AttributeWholeMeetingTurns(benchmark::State& state)
{
    constexpr qint64 meetingMs = 2 * 60 * 60 * 1000;
    std::vector<std::uint8_t> timeline(size_t(meetingMs / MeetingSourceAttribution::slotMs));
    for (size_t slot = 0; slot < timeline.size(); ++slot)
        timeline[slot] = std::uint8_t(slot % 3);
    QList<MeetingSegment> turns;
    for (qint64 turn = 0; turn < state.range(0); ++turn)
        turns.append({QString::number(turn % 6 + 1), 0, meetingMs, u"word"_s});
    for (auto _ : state)
        benchmark::DoNotOptimize(MeetingSourceAttribution::attribute(turns, timeline));
}
BENCHMARK(BM_AttributeWholeMeetingTurns)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
