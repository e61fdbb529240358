// One full redraw as the program does it (ClearImage, then DrawSurface with
// the design inputs) against the floor: filling a 500 x 505 x 3-byte buffer
// with one value.  Prints the ratio redraw / floor.  The same redraw of the
// drawing core alone, on a picture of that size (no window, no repaint),
// shows what the window's repaint adds.  `--exact` draws the way the steps
// are written instead of the fast way.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "ControlPanel/ControlPanel.h"
#include "bench/floor.h"
#include "Graph3d_2005/Graph3d.h"
#include "core/plotter.h"
#include "core/surface.h"
#include "toolkit/application.h"

namespace {

// How every redraw here draws: the program's default path, or, with
// --exact, the steps as written.
core::DrawingOptions options;

void BM_Redraw(benchmark::State& state)
{
    for (auto _ : state) {
        Draw3D->ClearImage(255, 255, 255);
        Control_Panel->DrawSurface(Alfa, Beta);
        benchmark::ClobberMemory();
    }
}

// A redraw at a new pair of angles each time, as dragging the view does.
void BM_RedrawTurning(benchmark::State& state)
{
    int step = 0;
    for (auto _ : state) {
        Draw3D->ClearImage(255, 255, 255);
        Control_Panel->DrawSurface(1 + step % 89, 1 + (step / 89) % 89);
        ++step;
        benchmark::ClobberMemory();
    }
}

// The core's part of BM_RedrawTurning: the design window on a picture.
void BM_CoreRedrawTurning(benchmark::State& state)
{
    core::OwnedPicture picture(500, 505);
    picture.X1 = -1;
    picture.X2 = 1;
    picture.Y1 = -1;
    int step = 0;
    for (auto _ : state) {
        picture.ClearImage(255, 255, 255);
        core::DrawSurface(picture, 1 + step % 89, 1 + (step / 89) % 89, options);
        ++step;
        benchmark::ClobberMemory();
    }
}

// The same redraw with hidden lines dashed and the outline: the depth
// buffer of the mesh and every pixel's decision on top of the projection.
void BM_CoreRedrawTurningHidden(benchmark::State& state)
{
    core::OwnedPicture picture(500, 505);
    picture.X1 = -1;
    picture.X2 = 1;
    picture.Y1 = -1;
    core::DrawingOptions hidden = options;
    hidden.visibility = core::Visibility::HiddenDashed;
    int step = 0;
    for (auto _ : state) {
        picture.ClearImage(255, 255, 255);
        core::DrawSurface(picture, 1 + step % 89, 1 + (step / 89) % 89, hidden);
        ++step;
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Floor);
BENCHMARK(BM_Redraw);
BENCHMARK(BM_RedrawTurning);
BENCHMARK(BM_CoreRedrawTurning);
BENCHMARK(BM_CoreRedrawTurningHidden);

// Keeps each benchmark's times per iteration, one per repetition, for the
// closing ratios of the medians.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Only the aggregates arrive when only they are to be shown.
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration)
                seconds[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
            else if (run.aggregate_name == "median")
                medians[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median time of `name`, or 0 when it did not run.
    double Median(const std::string& name) const
    {
        const auto found = seconds.find(name);
        if (found == seconds.end() || found->second.empty()) {
            const auto median = medians.find(name);
            return median == medians.end() ? 0 : median->second;
        }
        std::vector<double> v = found->second;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> seconds;
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv)
{
    // Our one option, taken out before the benchmark library sees the rest.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--exact") == 0)
            options.path = core::DrawingPath::Exact;
        else
            argv[kept++] = argv[i];
    }
    argv[kept] = nullptr;
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tk::TApplication application(argc, argv);
    application.CreateForm(Control_Panel);
    Control_Panel->Model().UseOptions(options);
    // The design inputs, read as "Start" reads them.
    ReadParameters();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double floor = reporter.Median("BM_Floor");
    for (const char* name :
         {"BM_Redraw", "BM_RedrawTurning", "BM_CoreRedrawTurning", "BM_CoreRedrawTurningHidden"}) {
        const double redraw = reporter.Median(name);
        if (floor > 0 && redraw > 0)
            std::printf("%s / floor = %.1f (medians)\n", name, redraw / floor);
    }
    return 0;
}
