// One full redraw as the program does it (ClearImage, then DrawSurface with
// the design inputs) against the floor: filling a 500 x 505 x 3-byte buffer
// with one value.  Prints the ratio redraw / floor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ControlPanel/ControlPanel.h"
#include "Graph3d_2005/Graph3d.h"
#include "toolkit/application.h"

namespace {

void BM_Floor(benchmark::State& state)
{
    std::vector<unsigned char> buffer(500 * 505 * 3);
    unsigned char value = 0;
    for (auto _ : state) {
        std::memset(buffer.data(), ++value, buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
}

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

BENCHMARK(BM_Floor);
BENCHMARK(BM_Redraw);
BENCHMARK(BM_RedrawTurning);

// Keeps each benchmark's time per iteration for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tk::TApplication application(argc, argv);
    application.CreateForm(Control_Panel);
    // The design inputs, read as "Start" reads them.
    ReadParameters();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto floor = reporter.seconds.find("BM_Floor");
    for (const char* name : {"BM_Redraw", "BM_RedrawTurning"}) {
        const auto redraw = reporter.seconds.find(name);
        if (floor != reporter.seconds.end() && redraw != reporter.seconds.end() && floor->second > 0)
            std::printf("%s / floor = %.1f\n", name, redraw->second / floor->second);
    }
    return 0;
}
