#pragma once

#include "design/FontRegistrar.h"
#include "platform/AppResources.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <functional>

// The main() of a benchmark of painted views: an application for the widgets,
// the app's own faces as the views show them, then the benchmarks; `ready`
// may refuse to start them.
inline int runViewBenchmarks(int argc, char** argv, const std::function<bool()>& ready = {})
{
    QApplication application(argc, argv);
    FontRegistrar::registerBundledFonts(AppResources::folder());
    if (ready && !ready())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
