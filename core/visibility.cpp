#include "visibility.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "fast_surface.h"
#include "plotter.h"
#include "raster_walk.h"
#include "runtime/extended.h"
#include "runtime/float_error.h"
#include "surface_cache.h"

namespace core {

namespace {

using Wide = __int128;

constexpr int kPer = SurfaceSamples::kPerCurve;
constexpr int kMesh = SurfaceSamples::kMeshPoints;
constexpr int kPoints = SurfaceSamples::kPoints;
constexpr std::int32_t kNoSurface = std::numeric_limits<std::int32_t>::min();
// Depths are kept in units of 2^-24: a point's depth below 2^25 in
// magnitude, the depth buffer in 32 bits.
constexpr int kDepthShift = 30 + 16;
// Triangles whose corners lie within this many pixels of the origin take
// the 64-bit way through the depth buffer; others the 128-bit one.
constexpr std::int64_t kNear = std::int64_t{1} << 13;
// Mesh points further out than this (in pixels) take no part in hiding, so
// that every product below fits its integer type.
constexpr std::int64_t kFar = std::int64_t{1} << 20;

// v * scale (a power of two, so exact) cut towards zero; beyond the range
// of a drawing's coordinates the value is held at a limit.
std::int64_t Fixed(double v, double scale)
{
    const double s = v * scale;
    constexpr double limit = 0x1p61;
    if (s != s)
        return 0;
    if (s >= limit)
        return std::int64_t{1} << 61;
    if (s <= -limit)
        return -(std::int64_t{1} << 61);
    return static_cast<std::int64_t>(s);
}

template <class T>
T FloorDiv(T a, T b) // b > 0
{
    T q = a / b;
    if (a % b != 0 && a < 0)
        --q;
    return q;
}

template <class T>
T CeilDiv(T a, T b) // b > 0
{
    return -FloorDiv<T>(-a, b);
}

// The nearest integer to a / b (b > 0), a half upwards.
template <class T>
T RoundDiv(T a, T b)
{
    return FloorDiv<T>(2 * a + b, 2 * b);
}

// The cells a curve's segment runs along, [i0, i1] x [j0, j1] (u index,
// v index): their triangles are the curve's own and never hide it.
struct Home {
    int i0;
    int i1;
    int j0;
    int j1;
    bool Holds(int cell) const
    {
        const int i = cell / (kPer - 1);
        const int j = cell % (kPer - 1);
        return i >= i0 && i <= i1 && j >= j0 && j <= j1;
    }
};

// The cells that touch mesh point (i0, j0) or (i1, j1), and their neighbours.
Home Touching(int i0, int j0, int i1, int j1)
{
    return {std::min(i0, i1) - 2, std::max(i0, i1) + 1, std::min(j0, j1) - 2, std::max(j0, j1) + 1};
}

struct Scene {
    int width = 0;
    int height = 0;
    std::uint8_t* bits = nullptr;
    std::size_t stride = 0;
    Visibility visibility = Visibility::HiddenDashed;
    std::int64_t margin = 0;
    std::int32_t column[kPoints];
    std::int32_t row[kPoints];
    std::int64_t depth[kPoints];
    std::int64_t x[kPoints];
    std::int64_t y[kPoints];
    std::int64_t z[kPoints];
    std::vector<std::int32_t> zbuf;
    // The cell (i * 50 + j) of the triangle each depth came from.
    std::vector<std::uint16_t> zcell;
    int cell = 0; // the cell of the triangles being filled
    // The rows of zbuf in use.
    std::int64_t zTop = 0;
    std::int64_t zBottom = -1;
    std::vector<std::uint8_t> mask;
    // One segment's steps: its decisions, pixels and dash counts.
    std::vector<std::uint8_t> stepHidden;
    std::vector<std::int32_t> stepColumn;
    std::vector<std::int32_t> stepRow;
    std::vector<std::int64_t> stepCount;
    // Told of every segment with its decisions, when the plotter has an observer.
    PolylineObserver* observer = nullptr;
    int penCurve = 0; // the curve of the pen segments being drawn

    bool Inside(std::int64_t c, std::int64_t r) const { return c >= 0 && c < width && r >= 0 && r < height; }
    bool Hidden(std::int64_t c, std::int64_t r, std::int64_t curveDepth, const Home& home) const
    {
        if (r < zTop || r > zBottom)
            return false;
        const std::size_t at =
            static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(c);
        const std::int32_t surface = zbuf[at];
        return surface != kNoSurface && surface - curveDepth > margin && !home.Holds(zcell[at]);
    }
    // A pen line's centre pixel is rounded from its curve's point, which can
    // lie up to half a pixel from it: beside the edge of a sheet in front
    // (the outline, a border along it) the centre can fall on the sheet
    // while the point does not.  A pen pixel is hidden only when the pixels
    // beside its centre are hidden too.
    bool PenHidden(std::int64_t c, std::int64_t r, std::int64_t curveDepth, const Home& home) const
    {
        return Hidden(c, r, curveDepth, home) && c > 0 && c + 1 < width &&
               Hidden(c - 1, r, curveDepth, home) && Hidden(c + 1, r, curveDepth, home) &&
               Hidden(c, r - 1, curveDepth, home) && Hidden(c, r + 1, curveDepth, home);
    }
    void Put(std::int64_t c, std::int64_t r, TRgb colour)
    {
        StorePixel(bits + static_cast<std::size_t>(r) * stride, static_cast<std::size_t>(c), colour.red,
                   colour.green, colour.blue);
    }
};

// Depths far beyond the surface's are held at a limit that keeps every
// sum of the depth buffer within its type.
std::int64_t ClampDepth(Wide depth)
{
    constexpr std::int64_t limit = std::int64_t{1} << 30;
    return depth > limit ? limit : depth < -limit ? -limit : static_cast<std::int64_t>(depth);
}

bool recording = false;
int marginPixels = kHiddenMarginPixels;
std::vector<MeshPixelDecision> decisions;
std::vector<OutlineSegment> outlineSegments;

struct Vertex {
    std::int64_t x;
    std::int64_t y;
    std::int64_t d;
};

// The depth buffer: every triangle's depth at each pixel centre it covers,
// the largest kept.  The depth at a centre is exact, rounded down: the
// numerator of the plane's value is stepped along the row with its
// quotient and remainder.  T holds every product: 128 bits for triangles
// far from the picture (those near it take FillNearTriangle).
template <class T>
void FillTriangle(Scene& sc, Vertex v0, Vertex v1, Vertex v2, std::int64_t area, std::int64_t xLo,
                  std::int64_t xHi, std::int64_t yLo, std::int64_t yHi)
{
    // Edge i runs between the two vertices other than vertex i; its value
    // at (x, y) is alpha_i(y) + beta_i x, the weight of vertex i's depth.
    const Vertex from[3] = {v1, v2, v0};
    const Vertex to[3] = {v2, v0, v1};
    const std::int64_t weightDepth[3] = {v0.d, v1.d, v2.d};
    std::int64_t beta[3];
    T gradient = 0;
    for (int i = 0; i < 3; ++i) {
        beta[i] = -(to[i].y - from[i].y);
        gradient += static_cast<T>(beta[i]) * weightDepth[i];
    }
    const T stepQuotient = FloorDiv<T>(gradient, area);
    const T stepRest = gradient - stepQuotient * area;
    for (std::int64_t y = yLo; y <= yHi; ++y) {
        std::int64_t lo = xLo;
        std::int64_t hi = xHi;
        std::int64_t alpha[3];
        for (int i = 0; i < 3 && lo <= hi; ++i) {
            alpha[i] = (to[i].x - from[i].x) * (y - from[i].y) + (to[i].y - from[i].y) * from[i].x;
            if (beta[i] > 0)
                lo = std::max(lo, CeilDiv<std::int64_t>(-alpha[i], beta[i]));
            else if (beta[i] < 0)
                hi = std::min(hi, FloorDiv<std::int64_t>(alpha[i], -beta[i]));
            else if (alpha[i] < 0)
                hi = lo - 1;
        }
        if (lo > hi)
            continue;
        T numerator = gradient * lo;
        for (int i = 0; i < 3; ++i)
            numerator += static_cast<T>(alpha[i]) * weightDepth[i];
        T q = FloorDiv<T>(numerator, area);
        T r = numerator - q * area;
        std::int32_t* cell = sc.zbuf.data() + y * sc.width;
        std::uint16_t* owner = sc.zcell.data() + y * sc.width;
        const std::uint16_t home = static_cast<std::uint16_t>(sc.cell);
        for (std::int64_t x = lo; x <= hi; ++x) {
            const std::int32_t depth = static_cast<std::int32_t>(q);
            if (depth > cell[x]) {
                cell[x] = depth;
                owner[x] = home;
            }
            q += stepQuotient;
            r += stepRest;
            if (r >= area) {
                r -= area;
                ++q;
            }
        }
    }
}

// FillTriangle for triangles near the picture (corners within kNear pixels
// of the origin), the same depths without a division per row: the bounding
// box is walked row by row, eight pixels at a time in two vectors of four
// lanes (16 bytes, the width that SSE2, NEON and WebAssembly's SIMD all
// have; most boxes here are 5 to 8 pixels wide), with the edge values and
// the plane's quotient and remainder stepped by additions and no branch on
// the pixels.  Near the picture every edge value, remainder and covered
// depth fits 32 bits; the lanes compute modulo 2^32 (unsigned), so lanes
// outside the triangle may wrap but are never stored.  Integer lanes give
// the same bits on every machine, with a vector unit or without.
constexpr int kLanes = 4;
constexpr int kHalves = 2;
typedef std::int32_t LaneInt __attribute__((vector_size(4 * kLanes)));
typedef std::uint32_t LaneBits __attribute__((vector_size(4 * kLanes)));
typedef std::int16_t LaneOwner __attribute__((vector_size(2 * kLanes)));

void FillNearTriangle(Scene& sc, Vertex v0, Vertex v1, Vertex v2, std::int64_t area, std::int64_t xLo,
                      std::int64_t xHi, std::int64_t yLo, std::int64_t yHi)
{
    constexpr int N = kLanes * kHalves;
    using I = LaneInt;
    using U = LaneBits;
    using S = LaneOwner;
    // Edge i, between the two vertices other than vertex i, has the value
    // down[i] (y - from.y) + across[i] (x - from.x) at (x, y): non-negative
    // on the triangle's side (edges included), and the weight of vertex i's
    // depth.
    const Vertex from[3] = {v1, v2, v0};
    const Vertex to[3] = {v2, v0, v1};
    const std::int64_t weight[3] = {v0.d, v1.d, v2.d};
    std::int64_t down[3];
    std::int64_t across[3];
    std::int64_t rowEdge[3];
    std::int64_t gradient = 0;
    std::int64_t gradientDown = 0;
    std::int64_t numerator = 0;
    for (int i = 0; i < 3; ++i) {
        down[i] = to[i].x - from[i].x;
        across[i] = -(to[i].y - from[i].y);
        rowEdge[i] = down[i] * (yLo - from[i].y) + across[i] * (xLo - from[i].x);
        gradient += across[i] * weight[i];
        gradientDown += down[i] * weight[i];
        numerator += (down[i] * (yLo - from[i].y) - across[i] * from[i].x) * weight[i];
    }
    numerator += gradient * xLo;
    // The plane's value at (x, y) is floor(numerator(x, y) / area), kept as
    // a quotient and a remainder in [0, area).
    struct Step {
        std::int64_t q;
        std::int64_t r;
    };
    const auto divide = [area](std::int64_t n) {
        const std::int64_t q = FloorDiv<std::int64_t>(n, area);
        return Step{q, n - q * area};
    };
    const auto advance = [area](Step& at, const Step& by) {
        at.q += by.q;
        at.r += by.r;
        if (at.r >= area) {
            at.r -= area;
            ++at.q;
        }
    };
    const Step alongRow = divide(gradient);
    const Step nextRow = divide(gradientDown);
    const Step nextChunk = divide(gradient * N);
    Step row = divide(numerator);
    // Lane k of half h lies h * kLanes + k pixels into the chunk.
    U laneQ[kHalves] = {};
    U laneR[kHalves] = {};
    U laneEdge[kHalves][3] = {};
    I lane[kHalves] = {};
    Step offset{0, 0};
    for (int h = 0; h < kHalves; ++h) {
        for (int k = 0; k < kLanes; ++k) {
            laneQ[h][k] = static_cast<std::uint32_t>(offset.q);
            laneR[h][k] = static_cast<std::uint32_t>(offset.r);
            lane[h][k] = h * kLanes + k;
            for (int i = 0; i < 3; ++i)
                laneEdge[h][i][k] = static_cast<std::uint32_t>(across[i] * (h * kLanes + k));
            advance(offset, alongRow);
        }
    }
    const std::uint32_t areaBits = static_cast<std::uint32_t>(area);
    const S home = S{} + static_cast<std::int16_t>(sc.cell);
    for (std::int64_t y = yLo; y <= yHi; ++y) {
        std::int64_t edge[3] = {rowEdge[0], rowEdge[1], rowEdge[2]};
        Step chunk = row;
        std::int32_t* depths = sc.zbuf.data() + y * sc.width;
        std::uint16_t* owners = sc.zcell.data() + y * sc.width;
        for (std::int64_t x = xLo;; x += N) {
            const std::int32_t last = static_cast<std::int32_t>(xHi - x);
            for (int h = 0; h < kHalves; ++h) {
                const U e0 = static_cast<std::uint32_t>(edge[0]) + laneEdge[h][0];
                const U e1 = static_cast<std::uint32_t>(edge[1]) + laneEdge[h][1];
                const U e2 = static_cast<std::uint32_t>(edge[2]) + laneEdge[h][2];
                const I inside = ((I)(e0 | e1 | e2) >= 0) & (lane[h] <= last);
                const U r = static_cast<std::uint32_t>(chunk.r) + laneR[h];
                const I carry = (I)r >= static_cast<std::int32_t>(areaBits);
                const U qBits = static_cast<std::uint32_t>(chunk.q) + laneQ[h] - (U)carry;
                const I q = (I)qBits;
                const std::int64_t at = x + h * kLanes;
                I old;
                std::memcpy(&old, depths + at, sizeof old);
                const I take = inside & (q > old);
                const I kept = (q & take) | (old & ~take);
                std::memcpy(depths + at, &kept, sizeof kept);
                S owner;
                std::memcpy(&owner, owners + at, sizeof owner);
                const S take16 = __builtin_convertvector(take, S);
                owner = (home & take16) | (owner & ~take16);
                std::memcpy(owners + at, &owner, sizeof owner);
            }
            if (x + N > xHi)
                break;
            for (int i = 0; i < 3; ++i)
                edge[i] += across[i] * N;
            advance(chunk, nextChunk);
        }
        for (int i = 0; i < 3; ++i)
            rowEdge[i] += down[i];
        advance(row, nextRow);
    }
}

void Triangle(Scene& sc, Vertex v0, Vertex v1, Vertex v2)
{
    std::int64_t reach = 0;
    for (const Vertex& v : {v0, v1, v2})
        reach = std::max<std::int64_t>({reach, std::llabs(v.x), std::llabs(v.y)});
    if (reach > kFar)
        return;
    std::int64_t area = (v1.x - v0.x) * (v2.y - v0.y) - (v1.y - v0.y) * (v2.x - v0.x);
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(v1, v2);
        area = -area;
    }
    // The pixel centres the triangle may cover: its bounding box within the picture.
    const std::int64_t yLo = std::max<std::int64_t>(std::min({v0.y, v1.y, v2.y}), 0);
    const std::int64_t yHi = std::min<std::int64_t>(std::max({v0.y, v1.y, v2.y}), sc.height - 1);
    const std::int64_t xLo = std::max<std::int64_t>(std::min({v0.x, v1.x, v2.x}), 0);
    const std::int64_t xHi = std::min<std::int64_t>(std::max({v0.x, v1.x, v2.x}), sc.width - 1);
    if (yLo > yHi || xLo > xHi)
        return;
    if (reach <= kNear)
        FillNearTriangle(sc, v0, v1, v2, area, xLo, xHi, yLo, yHi);
    else
        FillTriangle<Wide>(sc, v0, v1, v2, area, xLo, xHi, yLo, yHi);
}

Vertex At(const Scene& sc, int k) { return {sc.column[k], sc.row[k], sc.depth[k]}; }

void RecordOutline(const Vertex& a, const Vertex& b)
{
    if (recording)
        outlineSegments.push_back({a.x, a.y, b.x, b.y});
}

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

    MeshSink(Scene& scene, std::int64_t depthA, std::int64_t depthB, std::int64_t n, bool back, bool u, int c,
             Home h, std::int64_t carried)
        : sc(scene), steps(n), reversed(back), alongU(u), curve(c), home(h), depth(back ? depthB : depthA),
          t(back ? n : 0), count(carried), dashed(scene.visibility == Visibility::HiddenDashed)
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
            decisions.push_back({column, row, hidden, alongU, curve});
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

void MeshCurve(Scene& sc, const int* nodes, bool alongU, int curve)
{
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

// A pen segment of `width` as the pen draws it, each pixel taking the
// decision of the step of the segment nearest to it; `carried` is the dash
// count at the end of the curve's segment before (-1: shown, or none).
// Returns the count at this one's end.
std::int64_t PenSegment(Scene& sc, Vertex a, Vertex b, int width, TRgb colour, DashPattern dashes,
                        std::int64_t carried, const Home& home)
{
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

// The sign-carrying value of the normal's dot product with the view at
// mesh point (i, j), shifted down to fit 64 bits.
std::int64_t Facing(const Scene& sc, const std::int64_t view[3], int i, int j)
{
    const int ip = std::min(i + 1, kPer - 1) * kPer + j;
    const int im = std::max(i - 1, 0) * kPer + j;
    const int jp = i * kPer + std::min(j + 1, kPer - 1);
    const int jm = i * kPer + std::max(j - 1, 0);
    const Wide du[3] = {sc.x[ip] - sc.x[im], sc.y[ip] - sc.y[im], sc.z[ip] - sc.z[im]};
    const Wide dv[3] = {sc.x[jp] - sc.x[jm], sc.y[jp] - sc.y[jm], sc.z[jp] - sc.z[jm]};
    const Wide n[3] = {du[1] * dv[2] - du[2] * dv[1], du[2] * dv[0] - du[0] * dv[2],
                       du[0] * dv[1] - du[1] * dv[0]};
    // Differences stay below 2^43, products below 2^87, the dot product
    // below 2^120: shifted by 60 it fits, and keeps 2^50 of a unit.
    const Wide dot = n[0] * view[0] + n[1] * view[1] + n[2] * view[2];
    return static_cast<std::int64_t>(dot >> 60);
}

void Outline(Scene& sc, const std::int64_t view[3])
{
    static std::int64_t facing[kMesh];
    for (int i = 0; i < kPer; ++i)
        for (int j = 0; j < kPer; ++j)
            facing[i * kPer + j] = Facing(sc, view, i, j);
    // The outline's pieces come cell by cell: a hidden stretch goes on only
    // where a piece begins at the end of the one before.
    std::int64_t carried = -1;
    Vertex end{kFar * 4, kFar * 4, 0};
    const auto piece = [&](const Vertex& a, const Vertex& b, const Home& home) {
        RecordOutline(a, b);
        const bool joins = a.x == end.x && a.y == end.y;
        carried = PenSegment(sc, a, b, kOutlinePenWidth, kOutlineColour, kOutlineDashes, joins ? carried : -1,
                             home);
        end = b;
    };
    for (int i = 0; i + 1 < kPer; ++i) {
        for (int j = 0; j + 1 < kPer; ++j) {
            const int corner[4] = {i * kPer + j, (i + 1) * kPer + j, (i + 1) * kPer + j + 1,
                                   i * kPer + j + 1};
            bool far = false;
            for (const int k : corner)
                far = far || std::llabs(sc.column[k]) > kFar || std::llabs(sc.row[k]) > kFar;
            if (far)
                continue;
            // The outline's own cells: this one and its neighbours.
            const Home home{i - 1, i + 1, j - 1, j + 1};
            Vertex crossing[4];
            bool crossed[4];
            int count = 0;
            for (int e = 0; e < 4; ++e) {
                const int p = corner[e];
                const int q = corner[(e + 1) % 4];
                const std::int64_t sp = facing[p];
                const std::int64_t sq = facing[q];
                crossed[e] = (sp >= 0) != (sq >= 0);
                if (!crossed[e])
                    continue;
                ++count;
                // The zero of the value along the edge, sp / (sp - sq) of the way.
                const Wide num = sp;
                const Wide den = static_cast<Wide>(sp) - sq;
                const Wide s = den < 0 ? -num : num;
                const Wide dd = den < 0 ? -den : den;
                crossing[e].x = static_cast<std::int64_t>(
                    sc.column[p] + RoundDiv(static_cast<Wide>(sc.column[q] - sc.column[p]) * s, dd));
                crossing[e].y = static_cast<std::int64_t>(
                    sc.row[p] + RoundDiv(static_cast<Wide>(sc.row[q] - sc.row[p]) * s, dd));
                crossing[e].d = static_cast<std::int64_t>(
                    sc.depth[p] + FloorDiv<Wide>(static_cast<Wide>(sc.depth[q] - sc.depth[p]) * s, dd));
            }
            if (count == 2) {
                int first = -1;
                int second = -1;
                for (int e = 0; e < 4; ++e)
                    if (crossed[e])
                        (first < 0 ? first : second) = e;
                piece(crossing[first], crossing[second], home);
            } else if (count == 4) {
                Wide sum = 0;
                for (const int k : corner)
                    sum += facing[k];
                const bool centreLikeFirst = (sum >= 0) == (facing[corner[0]] >= 0);
                const int pairs[2][2] = {{centreLikeFirst ? 0 : 3, centreLikeFirst ? 1 : 0},
                                         {centreLikeFirst ? 2 : 1, centreLikeFirst ? 3 : 2}};
                for (const auto& pair : pairs)
                    piece(crossing[pair[0]], crossing[pair[1]], home);
            }
        }
    }
}

Scene scene;

// kHiddenMarginPixels pixel widths in units of 2^-24 (rounded down), for a
// mapping of `scale` pixels per world unit: taken from the scale's bits
// alone, so that no rounding of a division can differ between machines.
std::int64_t MarginOf(double scale)
{
    constexpr std::int64_t kLargest = std::int64_t{1} << 61;
    if (scale != scale || scale == 0)
        return kLargest;
    int exponent = 0;
    const double fraction = std::frexp(scale < 0 ? -scale : scale, &exponent); // exact
    if (exponent > 1024)                                                       // an infinity
        return 0;
    const Wide mantissa = static_cast<Wide>(std::ldexp(fraction, 53)); // exact, below 2^53
    // margin = kHiddenMarginPixels * 2^24 / (mantissa * 2^(exponent - 53))
    const int shift = 77 - exponent;
    if (shift < 0)
        return 0;
    if (shift > 120)
        return marginPixels < 0 ? -kLargest : kLargest;
    const Wide value = (static_cast<Wide>(marginPixels) << shift) / mantissa;
    return std::clamp<Wide>(value, -kLargest, kLargest);
}

} // namespace

Viewer ViewerOf(const Plotter& d)
{
    const std::int64_t h[3] = {Fixed(d.AxisX.x, 0x1p30), Fixed(d.AxisY.x, 0x1p30), Fixed(d.AxisZ.x, 0x1p30)};
    const std::int64_t v[3] = {Fixed(d.AxisX.y, 0x1p30), Fixed(d.AxisY.y, 0x1p30), Fixed(d.AxisZ.y, 0x1p30)};
    // An axis image beyond a few units is no picture of a unit vector; held
    // there, every product below fits.
    const auto held = [](std::int64_t a) {
        constexpr std::int64_t limit = std::int64_t{1} << 40;
        return static_cast<Wide>(std::clamp(a, -limit, limit));
    };
    const Wide k[3] = {held(h[1]) * held(v[2]) - held(h[2]) * held(v[1]),
                       held(h[2]) * held(v[0]) - held(h[0]) * held(v[2]),
                       held(h[0]) * held(v[1]) - held(h[1]) * held(v[0])};
    // Shifted so that the squares' sum fits: each below 2^60 in magnitude.
    Wide largest = 0;
    for (const Wide c : k)
        largest = std::max(largest, c < 0 ? -c : c);
    int shift = 0;
    while ((largest >> shift) >= (Wide{1} << 60))
        ++shift;
    Wide c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = k[i] >= 0 ? k[i] >> shift : -((-k[i]) >> shift);
    const unsigned __int128 length2 = static_cast<unsigned __int128>(c[0] * c[0]) +
                                      static_cast<unsigned __int128>(c[1] * c[1]) +
                                      static_cast<unsigned __int128>(c[2] * c[2]);
    // The square root rounded down, digit by digit.
    unsigned __int128 root = 0;
    for (int bit = 62; bit >= 0; --bit) {
        const unsigned __int128 trial = root | (static_cast<unsigned __int128>(1) << bit);
        if (trial * trial <= length2)
            root = trial;
    }
    if (root == 0)
        return {};
    const auto unit = [&](Wide component) {
        return static_cast<std::int64_t>((component * (Wide{1} << 30)) / static_cast<Wide>(root));
    };
    return {unit(c[0]), unit(c[1]), unit(c[2])};
}

void RecordMeshDecisions(bool enable)
{
    recording = enable;
    decisions.clear();
    outlineSegments.clear();
}

const std::vector<OutlineSegment>& OutlineSegments() { return outlineSegments; }

void OverrideMarginForTests(int pixels) { marginPixels = pixels; }

const std::vector<MeshPixelDecision>& MeshDecisions() { return decisions; }

bool DrawHiddenView(Plotter& d, Visibility visibility)
{
    Scene& sc = scene;
    // Everything that can raise comes first and changes nothing anyone sees.
    const SurfaceSamples* samples = nullptr;
    try {
        samples = SampleCache::Current(d);
        if (!samples)
            return false;
        SamplePixels(d, *samples, sc.column, sc.row);
    } catch (const rt::FloatError&) {
        return false;
    }
    const SurfaceSamples& s = *samples;
    TBitmap& bitmap = d.Bitmap();
    sc.width = std::min(d.ImageWidth(), bitmap.Width());
    sc.height = std::min(d.ImageHeight(), bitmap.Height());
    sc.visibility = visibility;
    sc.observer = d.Observer;
    sc.margin = marginPixels < 0 ? std::min(MarginOf(d.ScaleX), MarginOf(d.ScaleY))
                                 : std::max(MarginOf(d.ScaleX), MarginOf(d.ScaleY));
    decisions.clear();
    outlineSegments.clear();
    if (sc.width < 1 || sc.height < 1) {
        LeaveAsDrawn(d, s, PixelPoint{sc.column[kPoints - 1], sc.row[kPoints - 1]});
        return true;
    }
    sc.stride = bitmap.BytesPerLine();
    sc.bits = bitmap.ScanLine(0);
    // Only the rows the mesh spans can hold a depth: the others are never
    // filled or read.
    std::int64_t top = sc.height;
    std::int64_t bottom = -1;
    for (int k = 0; k < kMesh; ++k) {
        top = std::min<std::int64_t>(top, sc.row[k]);
        bottom = std::max<std::int64_t>(bottom, sc.row[k]);
    }
    sc.zTop = std::max<std::int64_t>(top, 0);
    sc.zBottom = std::min<std::int64_t>(bottom, sc.height - 1);
    const std::size_t size = static_cast<std::size_t>(sc.width) * static_cast<std::size_t>(sc.height);
    // Room for a whole vector of lanes past the last pixel.
    sc.zbuf.resize(size + 16);
    sc.zcell.resize(size + 16);
    if (sc.zTop <= sc.zBottom)
        std::fill(sc.zbuf.begin() + sc.zTop * sc.width, sc.zbuf.begin() + (sc.zBottom + 1) * sc.width,
                  kNoSurface);
    sc.mask.resize(sc.stride * static_cast<std::size_t>(sc.height));

    const Viewer viewer = ViewerOf(d);
    const std::int64_t view[3] = {viewer.x, viewer.y, viewer.z};
    for (int k = 0; k < kPoints; ++k) {
        sc.x[k] = Fixed(s.x[k], 0x1p40);
        sc.y[k] = Fixed(s.y[k], 0x1p40);
        sc.z[k] = Fixed(s.z[k], 0x1p40);
        sc.depth[k] =
            ClampDepth((static_cast<Wide>(sc.x[k]) * view[0] + static_cast<Wide>(sc.y[k]) * view[1] +
                        static_cast<Wide>(sc.z[k]) * view[2]) >>
                       kDepthShift);
    }

    for (int i = 0; i + 1 < kPer; ++i) {
        for (int j = 0; j + 1 < kPer; ++j) {
            const int k = i * kPer + j;
            sc.cell = i * (kPer - 1) + j;
            Triangle(sc, At(sc, k), At(sc, k + kPer), At(sc, k + kPer + 1));
            Triangle(sc, At(sc, k), At(sc, k + kPer + 1), At(sc, k + 1));
        }
    }

    // The curves of constant u, then those of constant v, as DrawMesh orders them.
    int nodes[kPer];
    for (int i = 0; i < kPer; ++i) {
        for (int j = 0; j < kPer; ++j)
            nodes[j] = i * kPer + j;
        MeshCurve(sc, nodes, false, i);
    }
    for (int j = 0; j < kPer; ++j) {
        for (int i = 0; i < kPer; ++i)
            nodes[i] = i * kPer + j;
        MeshCurve(sc, nodes, true, j);
    }

    PixelPoint last{bitmap.Canvas().PenX(), bitmap.Canvas().PenY()};
    for (int b = 0; b < kBorderCount; ++b) {
        const int base = kMesh + b * kPer;
        sc.penCurve = 2 * kPer + b;
        std::int64_t carried = -1;
        for (int k = 0; k + 1 < kPer; ++k) {
            // The mesh point the border sample k coincides with.
            const BorderRoutine r = kBorderSteps[b].routine;
            const int end = kPer - 1;
            const int i0 = r == BorderU0 ? 0 : r == BorderU1 ? end : k;
            const int j0 = r == BorderV0 ? 0 : r == BorderV1 ? end : k;
            const int i1 = r == BorderU0 ? 0 : r == BorderU1 ? end : k + 1;
            const int j1 = r == BorderV0 ? 0 : r == BorderV1 ? end : k + 1;
            carried = PenSegment(sc, At(sc, base + k), At(sc, base + k + 1), kBorderPenWidth,
                                 kBorderSteps[b].colour, kBorderDashes, carried, Touching(i0, j0, i1, j1));
            last = PixelPoint{sc.column[base + k + 1], sc.row[base + k + 1]};
        }
    }
    sc.penCurve = kOutlineCurve;
    Outline(sc, view);
    LeaveAsDrawn(d, s, last);
    return true;
}

} // namespace core
