// Timings of the view window's inner loops: the own rasteriser over fixed
// sets of lines, Project over a fixed set of points, and a whole mesh curve
// through PlotPolyline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Graph3d_2005/Graph3d.h"
#include "toolkit/application.h"

namespace {

// A fixed pseudo-random sequence (64-bit LCG), the same on every run.
struct Sequence {
    std::uint64_t state;
    int Next(int bound)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(bound));
    }
};

struct Line {
    PixelPoint a, b;
};

// Lines with both ends anywhere in the 500 x 505 image.
std::vector<Line> LongLines()
{
    Sequence s{1};
    std::vector<Line> lines(256);
    for (Line& l : lines)
        l = {{s.Next(500), s.Next(505)}, {s.Next(500), s.Next(505)}};
    return lines;
}

// Segments of up to 8 pixels each way, as the mesh curves are made of.
std::vector<Line> ShortLines()
{
    Sequence s{2};
    std::vector<Line> lines(1024);
    for (Line& l : lines) {
        const PixelPoint a{8 + s.Next(484), 8 + s.Next(489)};
        l = {a, {a.x + s.Next(17) - 8, a.y + s.Next(17) - 8}};
    }
    return lines;
}

std::int64_t PixelCount(const std::vector<Line>& lines)
{
    std::int64_t n = 0;
    for (const Line& l : lines)
        n += std::max(std::abs(l.b.x - l.a.x), std::abs(l.b.y - l.a.y)) + 1;
    return n;
}

void RunLines(benchmark::State& state, const std::vector<Line>& lines)
{
    TDraw3D& view = *Draw3D;
    for (auto _ : state) {
        for (const Line& l : lines)
            view.RasterLine(l.a, l.b, 128, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
    state.counters["pixels/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * PixelCount(lines)), benchmark::Counter::kIsRate);
}

void BM_RasterLineLong(benchmark::State& state) { RunLines(state, LongLines()); }
void BM_RasterLineShort(benchmark::State& state) { RunLines(state, ShortLines()); }

// A curve of 801 points inside the model cube.
PointArray CurvePoints()
{
    PointArray p;
    for (int i = 0; i < 801; ++i) {
        const double t = i / 800.0;
        p[i] = {t - 0.5, 0.5 * std::sin(6 * t), 0.5 * std::cos(5 * t) * t};
    }
    return p;
}

void BM_Project(benchmark::State& state)
{
    const TDraw3D& view = *Draw3D;
    const PointArray points = CurvePoints();
    for (auto _ : state) {
        for (const Point3D& p : points) {
            Point2D r;
            view.Project(p, r);
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

// One mesh curve: 51 points, 50 projected segments through the rasteriser.
void BM_PlotPolyline51(benchmark::State& state)
{
    TDraw3D& view = *Draw3D;
    PointArray points{};
    for (int i = 0; i <= 50; ++i) {
        const double v = i * 0.02;
        points[i] = {v - 0.5, 0.3 * std::sin(3 * v), 0.4 * v * v - 0.2};
    }
    for (auto _ : state) {
        view.PlotPolyline(points, 51, 128, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 50);
}

BENCHMARK(BM_RasterLineLong);
BENCHMARK(BM_RasterLineShort);
BENCHMARK(BM_Project);
BENCHMARK(BM_PlotPolyline51);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tk::TApplication application(argc, argv);
    tk::Application->CreateForm(Draw3D);
    Draw3D->SetImageSize(500, 505);
    Draw3D->ClearImage(255, 255, 255);
    // The design window and the default angles.
    Draw3D->SetWindow(-1, 1, -1, 1.02);
    Draw3D->SetAxonometry(20, 30);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
