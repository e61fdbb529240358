// The decisions of a hidden-line view: every pixel of a mesh curve and of
// a pen segment decided against the depth buffer, step by step, its dash
// count carried along the curve, drawn or left out as the dashes say, and
// told to the plotter's observer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "fixed_point.h"
#include "raster_walk.h"
#include "visibility_scene.h"

namespace core::detail {

namespace {

// A mesh segment as RasterLine writes it, pixel by pixel with its decision.
// The walk goes from the left end: walking forward along the curve it draws
// each pixel as it goes, walking back it keeps them by step until the
// segment's dash counts are known.  The depth at step t is
// depthA + floor((depthB - depthA) t / steps), kept as a quotient and a
// remainder while t moves by one from either end.
struct MeshSink {
    Scene& sc;
    std::int64_t steps;
    bool reversed;
    bool alongU;
    int curve;
    Home home;
    std::int64_t depth;
    std::int64_t stepQuotient = 0;
    std::int64_t stepRest = 0;
    std::int64_t rest = 0;
    std::int64_t t;
    bool first = true;
    // Walking forward: the dash count of the step before (the curve's
    // segment before at step 0), and whether hidden steps are drawn.
    std::int64_t count;
    bool dashed;
    // Read once: the pixel stores below could alias the record.
    bool recording = record.on;

    MeshSink(Scene& s, std::int64_t depthA, std::int64_t depthB, std::int64_t n, bool back, bool u, int c,
             Home h, std::int64_t carried)
        : sc(s), steps(n), reversed(back), alongU(u), curve(c), home(h), depth(back ? depthB : depthA),
          t(back ? n : 0), count(carried), dashed(s.visibility == Visibility::HiddenDashed)
    {
        if (steps > 0) {
            stepQuotient = FloorDiv<std::int64_t>(depthB - depthA, steps);
            stepRest = depthB - depthA - stepQuotient * steps;
        }
    }

    std::int32_t Fetch(std::int32_t row) { return row; }
    void Put(std::int32_t row, std::int32_t column)
    {
        if (!first) {
            if (reversed) {
                --t;
                depth -= stepQuotient;
                rest -= stepRest;
                if (rest < 0) {
                    rest += steps;
                    --depth;
                }
            } else {
                ++t;
                depth += stepQuotient;
                rest += stepRest;
                if (rest >= steps) {
                    rest -= steps;
                    ++depth;
                }
            }
        }
        first = false;
        const bool hidden = sc.Hidden(column, row, depth, home);
        if (recording) [[unlikely]]
            record.mesh.push_back({column, row, hidden, alongU, curve});
        const std::size_t at = static_cast<std::size_t>(t);
        sc.stepHidden[at] = hidden;
        if (reversed) {
            sc.stepColumn[at] = column;
            sc.stepRow[at] = row;
            return;
        }
        count = NextCount(hidden, t == 0, count);
        if (!hidden)
            sc.Put(column, row, kMeshColour);
        else if (dashed && InDashes(count, kMeshDashes))
            sc.Put(column, row, kHiddenMeshColour);
    }
};

// The decisions of a segment's steps first..first + n - 1, for the observer.
void Report(Scene& sc, int curve, PixelPoint a, PixelPoint b, int width, TRgb colour, TRgb hiddenColour,
            int hiddenWidth, DashPattern dashes, std::int64_t carried, std::int64_t first, std::size_t n)
{
    DecidedSegment segment;
    segment.curve = curve;
    segment.a = a;
    segment.b = b;
    segment.colour = colour;
    segment.width = width;
    segment.dashes = dashes;
    segment.dashed = sc.visibility == Visibility::HiddenDashed;
    segment.hiddenColour = hiddenColour;
    segment.hiddenWidth = hiddenWidth;
    segment.carried = first == 0 ? carried : -1;
    segment.first = first;
    segment.hidden.assign(sc.stepHidden.begin(), sc.stepHidden.begin() + static_cast<std::ptrdiff_t>(n));
    sc.observer->Decided(segment);
}

// Room for a segment's steps in the scene's step buffers.
void StepRoom(Scene& sc, std::size_t n)
{
    if (sc.stepHidden.size() < n) {
        sc.stepHidden.resize(n);
        sc.stepColumn.resize(n);
        sc.stepRow.resize(n);
        sc.stepCount.resize(n);
    }
}

} // namespace

void MeshCurve(const int* nodes, bool alongU, int curve)
{
    Scene& sc = scene;
    // A curve left off where a segment is not drawn begins afresh.
    std::int64_t carried = -1;
    for (int n = 0; n + 1 < kPer; ++n) {
        const int p = nodes[n];
        const int q = nodes[n + 1];
        const PixelPoint a{sc.column[p], sc.row[p]};
        const PixelPoint b{sc.column[q], sc.row[q]};
        if (!sc.Inside(a.x, a.y) || !sc.Inside(b.x, b.y)) {
            carried = -1;
            continue;
        }
        const std::int64_t dx = std::int64_t{b.x} - a.x;
        const std::int64_t dy = std::int64_t{b.y} - a.y;
        const std::int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
        const std::size_t count = static_cast<std::size_t>(steps) + 1;
        StepRoom(sc, count);
        MeshSink sink(sc, sc.depth[p], sc.depth[q], steps, dx < 0, alongU, curve,
                      Touching(p / kPer, p % kPer, q / kPer, q % kPer), carried);
        raster::WalkLine(a, b, sink);
        if (sc.observer) [[unlikely]]
            Report(sc, alongU ? kPer + curve : curve, a, b, 1, kMeshColour, kHiddenMeshColour, 1, kMeshDashes,
                   carried, 0, count);
        if (!sink.reversed) {
            carried = sink.count;
            continue;
        }
        for (std::size_t t = 0; t < count; ++t) {
            const bool hidden = sc.stepHidden[t];
            carried = NextCount(hidden, t == 0, carried);
            if (!hidden)
                sc.Put(sc.stepColumn[t], sc.stepRow[t], kMeshColour);
            else if (sink.dashed && InDashes(carried, kMeshDashes))
                sc.Put(sc.stepColumn[t], sc.stepRow[t], kHiddenMeshColour);
        }
    }
}

namespace {

// The steps of pen segment a-b (with `steps` steps) whose point lies within
// the pen's reach of the picture on both axes, [lo, hi]; empty (hi < lo)
// when none does.  Steps further out draw nothing on the picture.
std::pair<std::int64_t, std::int64_t> StepsNearPicture(const Scene& sc, const Vertex& a, const Vertex& b,
                                                       std::int64_t steps, std::int64_t reach)
{
    std::int64_t tLo = 0;
    std::int64_t tHi = steps;
    const auto keep = [&](std::int64_t from, std::int64_t delta, std::int64_t lo, std::int64_t hi) {
        if (steps == 0 || delta == 0) {
            if (from < lo || from > hi)
                tHi = -1;
            return;
        }
        // from + delta t / steps within [lo - 1, hi + 1], taken generously.
        Wide t0 = FloorDiv<Wide>(static_cast<Wide>(lo - 1 - from) * steps, delta < 0 ? -delta : delta);
        Wide t1 = CeilDiv<Wide>(static_cast<Wide>(hi + 1 - from) * steps, delta < 0 ? -delta : delta);
        if (delta < 0) {
            const Wide low = -t1;
            t1 = -t0;
            t0 = low;
        }
        tLo = static_cast<std::int64_t>(std::max<Wide>(tLo, t0));
        tHi = static_cast<std::int64_t>(std::min<Wide>(tHi, t1));
    };
    keep(a.x, b.x - a.x, -reach, sc.width - 1 + reach);
    keep(a.y, b.y - a.y, -reach, sc.height - 1 + reach);
    return {tLo, tHi};
}

// The pixels the pen has marked in the mask around segment a-b, each taking
// the decision of the step nearest to its nearest point (decided steps
// tLo..tHi, in the scene's step buffers); T holds the products.
template <class T>
void PenPixels(Scene& sc, const Vertex& a, const Vertex& b, std::int64_t steps, std::int64_t xLo,
               std::int64_t xHi, std::int64_t yLo, std::int64_t yHi, TRgb colour, DashPattern dashes,
               std::int64_t tLo, std::int64_t tHi)
{
    const std::int64_t dx = b.x - a.x;
    const std::int64_t dy = b.y - a.y;
    const T length2 = static_cast<T>(dx) * dx + static_cast<T>(dy) * dy;
    const bool dashed = sc.visibility == Visibility::HiddenDashed;
    for (std::int64_t y = yLo; y <= yHi; ++y) {
        std::uint8_t* line = sc.mask.data() + static_cast<std::size_t>(y) * sc.stride;
        for (std::int64_t x = xLo; x <= xHi; ++x) {
            std::uint8_t* m = line + kBytesPerPixel * static_cast<std::size_t>(x);
            if (m[0] == 0)
                continue;
            m[0] = m[1] = m[2] = 0;
            T along = 0;
            if (length2 > 0) {
                along = static_cast<T>(x - a.x) * dx + static_cast<T>(y - a.y) * dy;
                along = std::clamp<T>(along, 0, length2);
            }
            std::int64_t cx = a.x;
            std::int64_t cy = a.y;
            std::int64_t step = 0;
            if (length2 > 0) {
                cx = static_cast<std::int64_t>(a.x + RoundDiv<T>(static_cast<T>(dx) * along, length2));
                cy = static_cast<std::int64_t>(a.y + RoundDiv<T>(static_cast<T>(dy) * along, length2));
                step = static_cast<std::int64_t>(RoundDiv<T>(static_cast<T>(steps) * along, length2));
            }
            if (step < tLo || step > tHi) {
                sc.Put(x, y, colour);
                continue;
            }
            const std::size_t k = static_cast<std::size_t>(step - tLo);
            if (!sc.stepHidden[k])
                sc.Put(x, y, colour);
            else if (dashed && cx == x && cy == y && InDashes(sc.stepCount[k], dashes))
                sc.Put(x, y, colour);
        }
    }
}

// The decisions of pen segment a-b's steps tLo..tHi, each at the step's
// point rounded to a pixel and its depth there, into the scene's step
// buffer; T holds the products.
template <class T>
void DecideSteps(Scene& sc, const Vertex& a, const Vertex& b, std::int64_t steps, std::int64_t tLo,
                 std::int64_t tHi, const Home& home)
{
    const std::int64_t dx = b.x - a.x;
    const std::int64_t dy = b.y - a.y;
    for (std::int64_t t = tLo; t <= tHi; ++t) {
        std::int64_t cx = a.x;
        std::int64_t cy = a.y;
        std::int64_t depth = a.d;
        if (steps > 0) {
            cx = static_cast<std::int64_t>(a.x + RoundDiv<T>(static_cast<T>(dx) * t, steps));
            cy = static_cast<std::int64_t>(a.y + RoundDiv<T>(static_cast<T>(dy) * t, steps));
            depth = static_cast<std::int64_t>(a.d + FloorDiv<T>(static_cast<T>(b.d - a.d) * t, steps));
        }
        // Off the picture the pen's pixels on it decide for themselves:
        // the nearest of them stands for them.
        cx = std::clamp<std::int64_t>(cx, 0, sc.width - 1);
        cy = std::clamp<std::int64_t>(cy, 0, sc.height - 1);
        sc.stepHidden[static_cast<std::size_t>(t - tLo)] = sc.PenHidden(cx, cy, depth, home);
    }
}

} // namespace

std::int64_t PenSegment(Vertex a, Vertex b, int width, TRgb colour, DashPattern dashes, std::int64_t carried,
                        const Home& home)
{
    Scene& sc = scene;
    const std::int64_t dx = b.x - a.x;
    const std::int64_t dy = b.y - a.y;
    const std::int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
    const std::int64_t reach = width / 2 + 2;
    const auto [tLo, tHi] = StepsNearPicture(sc, a, b, steps, reach);
    const std::size_t count = tLo <= tHi ? static_cast<std::size_t>(tHi - tLo) + 1 : 0;
    StepRoom(sc, count);
    // Segments short enough keep every product below within 64 bits (depths
    // are held within 2^30).
    constexpr std::int64_t kShort = std::int64_t{1} << 14;
    const bool short64 = std::llabs(dx) <= kShort && std::llabs(dy) <= kShort;
    if (short64)
        DecideSteps<std::int64_t>(sc, a, b, steps, tLo, tHi, home);
    else
        DecideSteps<Wide>(sc, a, b, steps, tLo, tHi, home);
    if (sc.observer) [[unlikely]]
        Report(sc, sc.penCurve, {static_cast<std::int32_t>(a.x), static_cast<std::int32_t>(a.y)},
               {static_cast<std::int32_t>(b.x), static_cast<std::int32_t>(b.y)}, width, colour, colour,
               kHiddenPenWidth, dashes, carried, count > 0 ? tLo : 0, count);
    const std::int64_t last =
        DashCounts(sc.stepHidden.data(), count, tLo == 0 ? carried : -1, sc.stepCount.data());
    const std::int64_t after = count > 0 && tHi == steps ? last : -1;
    const std::int64_t xLo = std::max<std::int64_t>(std::min(a.x, b.x) - reach, 0);
    const std::int64_t xHi = std::min<std::int64_t>(std::max(a.x, b.x) + reach, sc.width - 1);
    const std::int64_t yLo = std::max<std::int64_t>(std::min(a.y, b.y) - reach, 0);
    const std::int64_t yHi = std::min<std::int64_t>(std::max(a.y, b.y) + reach, sc.height - 1);
    if (xLo > xHi || yLo > yHi)
        return after;
    TPen pen;
    pen.Width = width;
    pen.Color = 0xffffff;
    PenLine(sc.mask.data(), sc.stride, sc.width, sc.height, pen, static_cast<int>(a.x), static_cast<int>(a.y),
            static_cast<int>(b.x), static_cast<int>(b.y));
    if (short64)
        PenPixels<std::int64_t>(sc, a, b, steps, xLo, xHi, yLo, yHi, colour, dashes, tLo, tHi);
    else
        PenPixels<Wide>(sc, a, b, steps, xLo, xHi, yLo, yHi, colour, dashes, tLo, tHi);
    return after;
}

} // namespace core::detail
