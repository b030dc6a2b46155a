// The recording badge on the GUI thread, painted into an image the size of its
// window: one whole frame, and one second of what moves between reveals (the
// dot 20 times, the grid 24 times, the clock once), each repainting only its
// own rectangle as the screen asks. Run offscreen:
// QT_QPA_PLATFORM=offscreen build/bench/tamso_meeting_badge_bench
#include "FakeMeetingRecorder.h"
#include "ViewBenchMain.h"
#include "meetings/capture/MeetingBadgeView.h"
#include "meetings/prompt/FloatingPanelModel.h"
#include "overlay/PixelVoiceGrid.h"
#include "platform/fake/VirtualClock.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct Badge
{
    Badge()
    {
        recorder.enter(MeetingRecorder::Phase::Recording);
        recorder.setTitle(u"Weekly product sync"_s);
        recorder.setStartedAt(clock.now().addSecs(-2717));
        recorder.setIsScreenRecording(true);
        recorder.setAudioLevel(0.45);
        recorder.setLiveLine(u"so the plan for next quarter is to ship the new onboarding first and then"_s);
        view.resize(MeetingBadgeView::panelSize());
        model.setIsShowing(true);
        model.setRevealStart(clock.now().addSecs(-5));
    }

    VirtualClock clock;
    FakeMeetingRecorder recorder;
    FloatingPanelModel model {clock};
    QRandomGenerator random {5};
    MeetingBadgeView view {{
        .model = model,
        .recorder = recorder,
        .clock = clock,
        .scheduler = clock,
        .random = random,
    }};
};

void BM_BadgeFrameWhole(benchmark::State& state)
{
    Badge badge;
    QImage image(badge.view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        badge.view.paintCard(painter, 1);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        badge.clock.advance(42ms);
    }
}
BENCHMARK(BM_BadgeFrameWhole)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A live line that grows with every frame, at `state.range(0)` characters: the
// badge measures and cuts only the end it can show, so the cost stays flat.
void BM_BadgeFrameGrowingLiveLine(benchmark::State& state)
{
    Badge badge;
    const QString words =
        QString(u"and then we went through the numbers again "_s).repeated(int(state.range(0) / 44 + 1));
    QImage image(badge.view.size(), QImage::Format_ARGB32_Premultiplied);
    int index = 0;
    for (auto _ : state) {
        badge.recorder.setLiveLine(words.left(state.range(0)) + QString::number(++index));
        image.fill(Qt::transparent);
        QPainter painter(&image);
        badge.view.paintCard(painter, 1);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BadgeFrameGrowingLiveLine)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_BadgeOneSecondOfUpdates(benchmark::State& state)
{
    Badge badge;
    QImage image(badge.view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // As the screen does: only the rectangle asked for is painted again.
    const auto repaint = [&](const QRectF& area) {
        const QRect rect = area.toAlignedRect().adjusted(-1, -1, 1, 1);
        badge.view.render(&image, rect.topLeft(), QRegion(rect), QWidget::DrawChildren);
    };
    for (auto _ : state) {
        // Every millisecond of the second, what falls due then.
        for (int ms = 0; ms < 1000; ++ms) {
            badge.clock.advance(1ms);
            if (ms % MeetingBadgeView::dotInterval.count() == 0)
                repaint(badge.view.layout(1).dot);
            if (ms % PixelVoiceGrid::frameMilliseconds == 0)
                repaint(badge.view.layout(1).grid);
            if (ms == 999) {
                const MeetingBadgeView::Layout at = badge.view.layout(1);
                repaint(at.clock.united(at.screenMark));
            }
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BadgeOneSecondOfUpdates)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return runViewBenchmarks(argc, argv);
}
