// The meeting review window on the GUI thread with a three-hour meeting
// (160,000 characters of transcript, 3,000 turns, 6 speakers, notes): opening
// it, and notes arriving while it is open, each laid out and painted whole; and opening a
// meeting of up to 100,000 speakers.
// Writing the meetings file is the store's and not measured here.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/tamso_meeting_review_bench
#include "ViewBenchMain.h"
#include "VoiceMeetingsFixture.h"
#include "meetings/review/MeetingReviewWindow.h"
#include "meetings/review/MeetingReviewWindowController.h"
#include "platform/fake/FakeClipboard.h"

#include <QRandomGenerator>
#include <QSignalBlocker>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

MeetingRecord threeHourMeeting()
{
    MeetingRecord record;
    record.id = QUuid::createUuid();
    record.startedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);
    record.endedAt = record.startedAt.addSecs(3 * 3600);
    record.title = u"Quarterly planning"_s;
    record.source = u"manual"_s;
    QStringList lines;
    const qint64 turn = 3 * 3600 * 1000 / 3000;
    for (int index = 0; index < 3000; ++index) {
        const QString speaker = QString::number(index % 6 + 1);
        const QString text = u"we went through the numbers again and agreed on the next step %1"_s.arg(index);
        record.segments.append({speaker, index * turn, (index + 1) * turn - 200, text});
        lines << u"Speaker "_s + speaker + u": "_s + text;
    }
    record.transcript = lines.join(u'\n');
    for (int speaker = 1; speaker <= 6; ++speaker)
        record.speakerNames.insert(QString::number(speaker), u"Person %1"_s.arg(speaker));
    MeetingAnalysis notes;
    notes.summary = QString(u"The team agreed on the plan for the quarter. "_s).repeated(12);
    notes.actions = {u"Send the deck"_s, u"Book the retro"_s, u"Write the brief"_s};
    notes.objections = {u"Too early for the launch"_s};
    notes.generatedAt = record.endedAt;
    record.analysis = notes;
    return record;
}

// A meeting whose every turn has a speaker of its own, as a hostile stored file or service may give.
MeetingRecord manySpeakers(int count)
{
    MeetingRecord record = threeHourMeeting();
    record.segments.clear();
    record.speakerNames.clear();
    for (int index = 0; index < count; ++index)
        record.segments.append({QString::number(index + 1), index * 1000, index * 1000 + 800, u"hello"_s});
    return record;
}

struct Review
{
    explicit Review(MeetingRecord meeting = threeHourMeeting())
        : record(std::move(meeting))
    {
        fixture.start();
        fixture.store->add(record);
        controller = std::make_unique<MeetingReviewWindowController>(MeetingReviewView::Dependencies {
            .store = *fixture.store,
            .intelligence = *fixture.intelligence,
            .account = *fixture.account,
            .clipboard = clipboard,
            .clock = fixture.clock,
            .scheduler = fixture.clock,
            .random = random,
            .dates = dates,
        });
    }

    VoiceMeetingsFixture fixture;
    MeetingRecord record;
    FakeClipboard clipboard;
    QRandomGenerator random {3};
    NotesDateFormatter dates {"en_US", u"UTC"_s};
    std::unique_ptr<MeetingReviewWindowController> controller;
};

// Opens the review's window and paints it, once per pass.
void openAndPaint(Review& review, benchmark::State& state)
{
    for (auto _ : state) {
        review.controller->show(review.record.id);
        benchmark::DoNotOptimize(review.controller->window()->grab());
        state.PauseTiming();
        // The view shown before goes at the next pass of the loop, as in the app.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void BM_ReviewOpen(benchmark::State& state)
{
    Review review;
    openAndPaint(review, state);
}
BENCHMARK(BM_ReviewOpen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ReviewOpenManySpeakers(benchmark::State& state)
{
    Review review(manySpeakers(int(state.range(0))));
    openAndPaint(review, state);
}
// 20 speakers, for scale: opening a meeting of 100,000 should cost about the same.
BENCHMARK(BM_ReviewOpenManySpeakers)
    ->Arg(20)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_ReviewNotesUpdate(benchmark::State& state)
{
    Review review;
    review.controller->show(review.record.id);
    MeetingReviewView* view = review.controller->window()->view();
    review.controller->window()->grab();
    int version = 0;
    for (auto _ : state) {
        // The store's own work (writing the file) is not the window's: the
        // window hears of the change once it is stored.
        state.PauseTiming();
        MeetingRecord updated = review.record;
        updated.analysis->summary += QString::number(++version);
        {
            const QSignalBlocker quiet(review.fixture.store.get());
            review.fixture.store->update(updated);
        }
        state.ResumeTiming();
        view->refresh();
        benchmark::DoNotOptimize(review.controller->window()->grab());
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReviewNotesUpdate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One frame of the open window, for scale: what every update costs at least.
void BM_ReviewFrame(benchmark::State& state)
{
    Review review;
    review.controller->show(review.record.id);
    for (auto _ : state)
        benchmark::DoNotOptimize(review.controller->window()->grab());
}
BENCHMARK(BM_ReviewFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return runViewBenchmarks(argc, argv, [] { return LoopbackTls::shared() != nullptr; });
}
