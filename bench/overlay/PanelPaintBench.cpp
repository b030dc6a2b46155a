// One frame of the recording panel, painted into an image the size of the
// full panel: half built (the cell surface) and whole (surface, grain, grid,
// transcript and caret). Painting shares the GUI thread with typing, so a
// frame has to stay well under 2 ms. Run offscreen:
// QT_QPA_PLATFORM=offscreen build/bench/tamso_overlay_bench
#include "InMemorySettings.h"
#include "ViewBenchMain.h"
#include "overlay/DictationOverlayView.h"
#include "overlay/OverlayModel.h"
#include "platform/fake/FakeAudioSourceDirectory.h"
#include "platform/fake/VirtualClock.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

struct Panel
{
    Panel(bool offer)
    {
        model.setStatus(DictationStatus::Listening);
        model.setModeTitle(u"Rorev"_s);
        model.setFinalText(u"The meeting starts at nine and we will review the budget before lunch, "
                           "then the roadmap for the next quarter with the whole team "_s);
        model.setPartialText(u"and the hiring pl"_s);
        model.setAudioLevel(0.4);
        model.setShowSwitchMic(offer);
        view.resize(390, offer ? 260 : 216);
    }

    VirtualClock clock;
    InMemorySettings stored;
    SettingsStore& settings = stored.settings;
    FakeAudioSourceDirectory directory;
    OverlayModel model {clock};
    DictationOverlayView view {{
        .model = model,
        .settings = settings,
        .catalog = AudioDeviceCatalog(directory),
        .actions = {},
        .clock = clock,
        .scheduler = clock,
    }};
};

void paintFrame(benchmark::State& state, double reveal, bool offer)
{
    Panel panel(offer);
    QImage image(panel.view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        panel.view.paintPanel(painter, reveal);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        // The grid moves with the clock, as on screen.
        panel.clock.advance(std::chrono::milliseconds(42));
    }
}

void BM_PanelFrameHalfBuilt(benchmark::State& state)
{
    paintFrame(state, 0.5, false);
}
BENCHMARK(BM_PanelFrameHalfBuilt)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PanelFrameWhole(benchmark::State& state)
{
    paintFrame(state, 1, false);
}
BENCHMARK(BM_PanelFrameWhole)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PanelFrameWholeWithOffer(benchmark::State& state)
{
    paintFrame(state, 1, true);
}
BENCHMARK(BM_PanelFrameWholeWithOffer)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return runViewBenchmarks(argc, argv);
}
