#include "fast_surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "plotter.h"
#include "raster_walk.h"
#include "runtime/float_error.h"
#include "surface.h"
#include "surface_cache.h"

namespace core {

namespace {

FastPathCounters counters;

constexpr int kPerCurve = SurfaceSamples::kPerCurve;
constexpr int kMeshPoints = SurfaceSamples::kMeshPoints;
constexpr int kPoints = SurfaceSamples::kPoints;

inline void Put(std::uint8_t* pixel, TRgb c) { StorePixel(pixel, 0, c.red, c.green, c.blue); }

} // namespace

const FastPathCounters& FastCounters() { return counters; }

namespace fast {

// ---------------------------------------------------------------------------
// Rounding to pixels in double, with a proof
//
// The exact routines compute, for a point p and one axis with the double
// coefficients a1, a2, a3 (AxisX.x, AxisY.x, AxisZ.x for the column),
//   X_e = (a1 p1 + a2 p2) + a3 p3   in extended precision,
//   X   = X_e rounded to double     (Store),
//   R_e = s X + o                   in extended precision (s = ScaleX,
//                                   o = OffsetX; for the row s = -ScaleY,
//                                   o = OffsetY, since o - S y = o + (-S) y),
// and the pixel is R_e rounded to the nearest integer, a half to the even
// one, or the error when R_e leaves the 32-bit range.  The fast path
// computes the same formulas in double: X' and R' = fl(fl(s X') + o).
//
// Let u = 2^-53 and v = 2^-64 be the unit roundoffs of double and extended,
// T = a1 p1 + a2 p2 + a3 p3 the real value and S = |a1 p1| + |a2 p2| +
// |a3 p3|; gamma(n, w) = n w / (1 - n w).
//  1. Products and sums of doubles never underflow in the extended range,
//     so |X_e - T| <= gamma(3, v) S (recursive dot product).  Rounding to
//     double: |X - X_e| <= u |X_e| + 2^-1075.
//  2. In double each of the three products may also underflow, by at most
//     2^-1075 each (sums of doubles are exact when they underflow):
//     |X' - T| <= gamma(3, u) S + 2^-1073.
//  3. Hence |X' - X| <= (gamma(3, u) + gamma(3, v) + u (1 + gamma(3, v))) S
//     + 2^-1072 <= 4.002 u S + 2^-1072, and |X'|, |X| <= 1.002 S + 2^-1071.
//  4. |R_e - (s X + o)| <= v |s X| + v (|s X| (1 + v) + |o|)
//     <= 2.001 v |s X| + v |o|; likewise, the product may underflow in
//     double, |R' - (s X' + o)| <= 2.001 u |s X'| + u |o| + 2^-1074; and
//     |s X' - s X| <= |s| (4.002 u S + 2^-1072).
//  5. Altogether |R' - R_e| <= 6.01 u |s| S + 1.001 u |o| + |s| 2^-1071
//     + 2^-1074, and the bound B below takes 1.01 times the first three
//     terms (B itself is computed with a few roundings), with S at its
//     largest over all the points: sumMax = |a1| max|p1| + |a2| max|p2| +
//     |a3| max|p3|.
//  6. The decision (SettledPixel): r = (R' + 1.5 2^52) - 1.5 2^52 is R'
//     rounded to the nearest integer when |R'| < 2^51; f = |R' - r| is
//     exact, and so is 0.5 - f once |R'| >= 0.5 (below, it is within
//     2^-54, which the 2^-50 in B covers).  If 0.5 - f > B, R_e lies
//     strictly within 0.5 of r, so it rounds to r with no tie to break, and
//     with |R'| <= 2^30 it is far inside the 32-bit range.
// Any other coordinate goes to the exact routines, which may raise.  With
// sumMax < 2^1000, X_e cannot overflow a double either, so the fast
// estimates settle no coordinate whose exact computation would raise.

// The derivation holds only for double arithmetic that rounds every
// operation once (see kDoubleArithmeticAsBound).  The probe feeds
// PixelEstimate, operation by operation, a product a * b = 1 - 2^-60 that
// double rounds to 1, then cancels the 1: rounded once it gives 0; kept
// wider (x87 registers) or fused with the sum it gives -2^-60.

namespace {

bool forced = false;

bool EstimateRoundsOnce()
{
    volatile double a = 1 + 0x1p-30;
    volatile double b = 1 - 0x1p-30;
    volatile double one = 1;
    volatile double zero = 0;
    // The product in the scaling, then in each place of the dot product.
    const double results[] = {
        PixelEstimate(one, zero, zero, a, -one, b, zero, zero),
        PixelEstimate(a, -one, zero, one, zero, b, one, zero),
        PixelEstimate(-one, a, zero, one, zero, one, b, zero),
        PixelEstimate(one, zero, a, one, zero, -one, zero, b),
    };
    for (const double r : results)
        if (r != 0)
            return false;
    return true;
}

} // namespace

namespace {
constexpr double kUnit = 0x1p-53;
constexpr double kShift = 0x1.8p52;
constexpr double kRangeLimit = 0x1p30;
} // namespace

double PixelBound(double scale, double offset, double sumMax)
{
    const double s = std::fabs(scale);
    return 1.01 * (6.01 * kUnit * s * sumMax + 1.001 * kUnit * std::fabs(offset) + s * 0x1p-1071) + 0x1p-50;
}

bool SettledPixel(double estimate, double bound, std::int32_t& pixel)
{
    if (!(std::fabs(estimate) <= kRangeLimit))
        return false;
    const double r = (estimate + kShift) - kShift;
    if (!(0.5 - std::fabs(estimate - r) > bound))
        return false;
    pixel = static_cast<std::int32_t>(r);
    return true;
}

// ---------------------------------------------------------------------------
// Mesh patterns: the pixels RasterLine writes for a segment from (0, 0) to
// (dx, dy) between its two ends, made by the rasteriser's own walk, as byte
// offsets from the first end for one row distance.  The ends are left out:
// every end of an accepted segment is written once on its own.  Each
// pattern is padded to its tier's number of slots by repeating a pixel of
// the segment (its first end when it has none in between): writing a pixel
// twice in the mesh colour changes nothing, and a fixed count keeps the
// writing free of branches.  Short segments, most of them, take the small
// tier, longer ones the middle or the large one (a finer choice would cost
// more in mispredicted branches than it saves in writes); beyond
// kLongReach, the walk.

namespace {

template <int Reach>
struct MeshTier {
    static constexpr int kSide = 2 * Reach + 1;
    static constexpr int kSlots = Reach - 1;
    std::array<std::array<PixelPoint, kSlots>, kSide * kSide> pixels{};
    std::array<std::array<std::int32_t, kSlots>, kSide * kSide> offsets{};

    static int Index(std::int32_t dx, std::int32_t dy) { return (dy + Reach) * kSide + dx + Reach; }
    static bool Holds(std::int32_t dx, std::int32_t dy)
    {
        return static_cast<std::uint32_t>(dx + Reach) < static_cast<std::uint32_t>(kSide) &&
               static_cast<std::uint32_t>(dy + Reach) < static_cast<std::uint32_t>(kSide);
    }
};

struct Recorder {
    std::array<PixelPoint, 2 * kLongReach + 2> pixels;
    int count = 0;
    std::int32_t Fetch(std::int32_t row) { return row; }
    void Put(std::int32_t row, std::int32_t column)
    {
        if (count < static_cast<int>(pixels.size()))
            pixels[count] = {column, row};
        ++count;
    }
};

template <int Reach>
void MakeTier(MeshTier<Reach>& tier)
{
    for (int dy = -Reach; dy <= Reach; ++dy) {
        for (int dx = -Reach; dx <= Reach; ++dx) {
            Recorder r;
            raster::WalkLine(PixelPoint{0, 0}, PixelPoint{dx, dy}, r);
            std::array<PixelPoint, MeshTier<Reach>::kSlots + 2> inner{};
            int n = 0;
            for (int k = 0; k < r.count; ++k) {
                const PixelPoint q = r.pixels[k];
                const bool end = (q.x == 0 && q.y == 0) || (q.x == dx && q.y == dy);
                if (!end && n < static_cast<int>(inner.size()))
                    inner[n++] = q;
            }
            auto& slots = tier.pixels[MeshTier<Reach>::Index(dx, dy)];
            for (int k = 0; k < MeshTier<Reach>::kSlots; ++k)
                slots[k] = n == 0 ? PixelPoint{0, 0} : inner[std::min(k, n - 1)];
        }
    }
}

template <int Reach>
void SetOffsets(MeshTier<Reach>& tier, std::size_t stride)
{
    for (std::size_t i = 0; i < tier.pixels.size(); ++i)
        for (int k = 0; k < MeshTier<Reach>::kSlots; ++k)
            tier.offsets[i][k] = static_cast<std::int32_t>(
                static_cast<std::ptrdiff_t>(tier.pixels[i][k].y) * static_cast<std::ptrdiff_t>(stride) +
                static_cast<std::ptrdiff_t>(kBytesPerPixel) * tier.pixels[i][k].x);
}

struct MeshTable {
    std::size_t stride = 0;
    bool made = false;
    MeshTier<kMeshReach> small;
    MeshTier<kMiddleReach> middle;
    MeshTier<kLongReach> large;
};

MeshTable meshTable;

// Row distances for which every offset fits 32 bits.
constexpr std::size_t kLargestStride = 0x7fffffff / (2 * kLongReach + 2);

const MeshTable& MeshPatterns(std::size_t stride)
{
    MeshTable& t = meshTable;
    if (!t.made) {
        MakeTier(t.small);
        MakeTier(t.middle);
        MakeTier(t.large);
        t.made = true;
        t.stride = 0;
    }
    if (t.stride != stride) {
        SetOffsets(t.small, stride);
        SetOffsets(t.middle, stride);
        SetOffsets(t.large, stride);
        t.stride = stride;
    }
    return t;
}

// Rows reached from one base pointer.
struct RowsSink {
    std::uint8_t* pixels;
    std::size_t stride;
    TRgb colour;
    std::uint8_t* Fetch(std::int32_t row) { return pixels + static_cast<std::size_t>(row) * stride; }
    void Put(std::uint8_t* line, std::int32_t column)
    {
        ::core::Put(line + kBytesPerPixel * static_cast<std::size_t>(column), colour);
    }
};

// The pixels of the segment from a to b between its ends (both inside the
// raster); `first` is the address of a's pixel.
inline void MeshSegmentInside(const MeshTable& t, std::uint8_t* pixels, std::size_t stride,
                              std::uint8_t* first, PixelPoint a, PixelPoint b, TRgb colour)
{
    const std::int32_t dx = b.x - a.x;
    const std::int32_t dy = b.y - a.y;
    if (MeshTier<kMeshReach>::Holds(dx, dy)) [[likely]] {
        const auto& offsets = t.small.offsets[MeshTier<kMeshReach>::Index(dx, dy)];
        for (int k = 0; k < MeshTier<kMeshReach>::kSlots; ++k)
            Put(first + offsets[k], colour);
    } else if (MeshTier<kMiddleReach>::Holds(dx, dy)) {
        const auto& offsets = t.middle.offsets[MeshTier<kMiddleReach>::Index(dx, dy)];
        for (int k = 0; k < MeshTier<kMiddleReach>::kSlots; ++k)
            Put(first + offsets[k], colour);
    } else if (MeshTier<kLongReach>::Holds(dx, dy)) {
        const auto& offsets = t.large.offsets[MeshTier<kLongReach>::Index(dx, dy)];
        for (int k = 0; k < MeshTier<kLongReach>::kSlots; ++k)
            Put(first + offsets[k], colour);
    } else {
        // Writes the ends again, which changes nothing.
        RowsSink sink{pixels, stride, colour};
        raster::WalkLine(a, b, sink);
    }
}

} // namespace

void WriteMeshSegment(std::uint8_t* pixels, std::size_t stride, PixelPoint a, PixelPoint b, TRgb colour)
{
    const MeshTable& t = MeshPatterns(stride);
    std::uint8_t* first =
        pixels + static_cast<std::size_t>(a.y) * stride + kBytesPerPixel * static_cast<std::size_t>(a.x);
    Put(first, colour);
    Put(pixels + static_cast<std::size_t>(b.y) * stride + kBytesPerPixel * static_cast<std::size_t>(b.x),
        colour);
    MeshSegmentInside(t, pixels, stride, first, a, b, colour);
}

// ---------------------------------------------------------------------------
// Pen patterns: the pixels the pen sets for a segment from (0, 0) to
// (dx, dy) in the border pen's width, made by the pen itself on a scratch
// raster large enough that nothing is clipped.  The pen's pixels are those
// whose centres lie within half its width of the segment, decided in
// integers relative to the first end, so they move with the segment as long
// as the edge clips nothing; segments near the edge are left to the pen.

namespace {

constexpr int kPenSide = 2 * kPenReach + 1;
// How far outside a segment's bounding box the pen may set a pixel, and
// then some: a segment at least this far from every edge is not clipped.
constexpr int kPenMargin = kBorderPenWidth;

// The pen sets every pixel within half its width of either end; for the
// border pen (width 3) that is the 3 x 3 block around each end.
static_assert(kBorderPenWidth == 3);
constexpr std::uint32_t kEndBlock = 9;
inline bool AroundFirstEnd(int x, int y) { return x >= -1 && x <= 1 && y >= -1 && y <= 1; }

struct PenTable {
    std::size_t stride = 0;
    bool made = false;
    // Pattern i holds the pixels first[i] .. first[i + 1] - 1.
    std::vector<std::uint32_t> first;
    std::vector<PixelPoint> pixels;
    std::vector<std::int32_t> offsets;
    // Whether every pattern ends with the whole block around its first end
    // (the pen's rule makes it so; checked rather than trusted).
    bool blockLast = false;
};

PenTable penTable;

// May throw std::bad_alloc, before anything of the table is replaced.
const PenTable& PenPatterns(std::size_t stride)
{
    PenTable& t = penTable;
    if (!t.made) {
        constexpr int kSide = 2 * (kPenReach + kPenMargin) + 1;
        constexpr int kCentre = kPenReach + kPenMargin;
        std::vector<std::uint8_t> scratch(static_cast<std::size_t>(kSide) * kSide * kBytesPerPixel);
        std::vector<std::uint32_t> first;
        std::vector<PixelPoint> pixels;
        first.reserve(kPenSide * kPenSide + 1);
        TPen pen;
        pen.Color = 0xFFFFFF;
        pen.Width = kBorderPenWidth;
        for (int dy = -kPenReach; dy <= kPenReach; ++dy) {
            for (int dx = -kPenReach; dx <= kPenReach; ++dx) {
                std::fill(scratch.begin(), scratch.end(), 0);
                PenLine(scratch.data(), kSide * kBytesPerPixel, kSide, kSide, pen, kCentre, kCentre,
                        kCentre + dx, kCentre + dy);
                first.push_back(static_cast<std::uint32_t>(pixels.size()));
                // The block around the first end last, so that a pattern
                // without it is a prefix.
                for (const bool block : {false, true})
                    for (int y = 0; y < kSide; ++y)
                        for (int x = 0; x < kSide; ++x)
                            if (scratch[(static_cast<std::size_t>(y) * kSide + x) * kBytesPerPixel] != 0 &&
                                AroundFirstEnd(x - kCentre, y - kCentre) == block)
                                pixels.push_back({x - kCentre, y - kCentre});
            }
        }
        first.push_back(static_cast<std::uint32_t>(pixels.size()));
        bool blockLast = true;
        for (std::size_t i = 0; i + 1 < first.size(); ++i) {
            std::uint32_t inBlock = 0;
            for (std::uint32_t k = first[i]; k < first[i + 1]; ++k)
                inBlock += AroundFirstEnd(pixels[k].x, pixels[k].y);
            blockLast = blockLast && inBlock == kEndBlock;
        }
        std::vector<std::int32_t> offsets(pixels.size());
        t.first.swap(first);
        t.pixels.swap(pixels);
        t.offsets.swap(offsets);
        t.blockLast = blockLast;
        t.made = true;
        t.stride = 0;
    }
    if (t.stride != stride) {
        for (std::size_t i = 0; i < t.pixels.size(); ++i)
            t.offsets[i] = static_cast<std::int32_t>(
                static_cast<std::ptrdiff_t>(t.pixels[i].y) * static_cast<std::ptrdiff_t>(stride) +
                static_cast<std::ptrdiff_t>(kBytesPerPixel) * t.pixels[i].x);
        t.stride = stride;
    }
    return t;
}

// Whether the pen's pattern may stand for the segment: short, and clear of
// every edge.  Differences in 64 bits: the ends may be anywhere in 32 bits.
inline bool PenPatternApplies(int width, int height, PixelPoint a, PixelPoint b)
{
    const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x;
    const std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
    return dx >= -kPenReach && dx <= kPenReach && dy >= -kPenReach && dy <= kPenReach &&
           std::min(a.x, b.x) >= kPenMargin && std::max(a.x, b.x) < width - kPenMargin &&
           std::min(a.y, b.y) >= kPenMargin && std::max(a.y, b.y) < height - kPenMargin;
}

// The pen's pixels of the segment from a to b; without the block around a
// when `joined`, for a segment that starts where the one before it in the
// same colour ended: that one's end set the block already.
inline void PenSegmentFromPattern(const PenTable& t, std::uint8_t* pixels, std::size_t stride, PixelPoint a,
                                  PixelPoint b, TRgb colour, bool joined)
{
    const int index = (b.y - a.y + kPenReach) * kPenSide + (b.x - a.x + kPenReach);
    std::uint8_t* origin =
        pixels + static_cast<std::size_t>(a.y) * stride + kBytesPerPixel * static_cast<std::size_t>(a.x);
    const std::int32_t* offsets = t.offsets.data();
    const std::uint32_t end = t.first[index + 1] - (joined && t.blockLast ? kEndBlock : 0);
    for (std::uint32_t k = t.first[index]; k < end; ++k)
        Put(origin + offsets[k], colour);
}

} // namespace

bool WritePenSegment(std::uint8_t* pixels, std::size_t stride, int width, int height, PixelPoint a,
                     PixelPoint b, TRgb colour)
{
    if (!PenPatternApplies(width, height, a, b))
        return false;
    PenSegmentFromPattern(PenPatterns(stride), pixels, stride, a, b, colour, false);
    return true;
}

// ---------------------------------------------------------------------------
// Projection of every point at once

namespace {

// One axis of the mapping: coefficients of the projection, then the scale
// and offset that turn the projected value into a pixel coordinate.
struct AxisMap {
    double a1, a2, a3;
    double scale, offset;
    double bound;
    // Above every |estimate| of the points.
    double largest;
};

struct Pixels {
    alignas(64) std::int32_t column[kPoints];
    alignas(64) std::int32_t row[kPoints];
    // Positive when both coordinates of the point are settled.
    alignas(64) double margin[kPoints];
};

Pixels pixelsOf;

inline std::int64_t Bits(double d)
{
    std::int64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// The same decisions as SettledPixel for every point, written without
// branches or library calls so that the compiler can vectorise the loop,
// for mappings under which no estimate can leave the range limit (checked
// by the caller).  A coordinate is taken from the bits of r + 1.5 * 2^52,
// which hold the nearest integer to r for |r| < 2^51.  The margin is
// positive when both coordinates of the point are more than their bound
// from a half; (0.5 - bound) - |r - nearest| rounds twice more than the
// decision in SettledPixel, by less than 2^-54 each time, which the 2^-50
// in the bound covers.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void EstimateAll(const SurfaceSamples& s, const AxisMap& cx, const AxisMap& cy, Pixels& out)
{
    const std::int64_t base = Bits(kShift);
    const double halfX = 0.5 - cx.bound;
    const double halfY = 0.5 - cy.bound;
    for (int k = 0; k < kPoints; ++k) {
        const double px = s.x[k];
        const double py = s.y[k];
        const double pz = s.z[k];
        const double rx = PixelEstimate(cx.a1, cx.a2, cx.a3, cx.scale, cx.offset, px, py, pz);
        const double ry = PixelEstimate(cy.a1, cy.a2, cy.a3, cy.scale, cy.offset, px, py, pz);
        const double sx = rx + kShift;
        const double sy = ry + kShift;
        const double mx = halfX - std::fabs(rx - (sx - kShift));
        const double my = halfY - std::fabs(ry - (sy - kShift));
        out.margin[k] = mx < my ? mx : my;
        out.column[k] = static_cast<std::int32_t>(Bits(sx) - base);
        out.row[k] = static_cast<std::int32_t>(Bits(sy) - base);
    }
}

AxisMap MapOf(double a1, double a2, double a3, double scale, double offset, const double maxAbs[3])
{
    AxisMap m{a1, a2, a3, scale, offset, 0, 0};
    const double sumMax = std::fabs(a1) * maxAbs[0] + std::fabs(a2) * maxAbs[1] + std::fabs(a3) * maxAbs[2];
    // Beyond 2^1000 a projection might overflow a double: nothing is
    // settled then (the bound is made infinite).
    m.bound = sumMax < 0x1p1000 ? PixelBound(scale, offset, sumMax) : HUGE_VAL;
    // |estimate| <= (1 + 2u)(|scale| |X'| + |offset|) + 2^-1074 and
    // |X'| <= 1.002 sumMax + 2^-1071 (steps 3 and 4 of the derivation).
    m.largest = 1.01 * (std::fabs(scale) * sumMax + std::fabs(offset)) + 1;
    return m;
}

// The pixels of every point, as Project, PixelX and PixelY give them.  Throws
// what they throw.
void PixelsOfAll(const Plotter& d, const SurfaceSamples& s, Pixels& out)
{
    const AxisMap cx = MapOf(d.AxisX.x, d.AxisY.x, d.AxisZ.x, d.ScaleX, d.OffsetX, s.maxAbs);
    const AxisMap cy = MapOf(d.AxisX.y, d.AxisY.y, d.AxisZ.y, -d.ScaleY, d.OffsetY, s.maxAbs);
    // Past a quarter of a pixel the estimates would settle little; all of it
    // goes the exact way then.
    if (!(cx.bound < 0.25 && cy.bound < 0.25)) {
        std::fill(std::begin(out.margin), std::end(out.margin), -1.0);
    } else if (cx.largest <= kRangeLimit && cy.largest <= kRangeLimit) {
        EstimateAll(s, cx, cy, out);
    } else {
        // Some points may lie too far out: each coordinate is checked.
        for (int k = 0; k < kPoints; ++k) {
            const double px = s.x[k];
            const double py = s.y[k];
            const double pz = s.z[k];
            const bool settled =
                SettledPixel(PixelEstimate(cx.a1, cx.a2, cx.a3, cx.scale, cx.offset, px, py, pz), cx.bound,
                             out.column[k]) &&
                SettledPixel(PixelEstimate(cy.a1, cy.a2, cy.a3, cy.scale, cy.offset, px, py, pz), cy.bound,
                             out.row[k]);
            out.margin[k] = settled ? 1.0 : -1.0;
        }
    }
    for (int k = 0; k < kPoints; ++k) {
        if (out.margin[k] > 0) [[likely]]
            continue;
        const double px = s.x[k];
        const double py = s.y[k];
        const double pz = s.z[k];
        std::int32_t unused;
        counters.exactCoordinates +=
            !SettledPixel(PixelEstimate(cx.a1, cx.a2, cx.a3, cx.scale, cx.offset, px, py, pz), cx.bound,
                          unused) +
            !SettledPixel(PixelEstimate(cy.a1, cy.a2, cy.a3, cy.scale, cy.offset, px, py, pz), cy.bound,
                          unused);
        Point2D projected;
        d.Project(Point3D{px, py, pz}, projected);
        out.column[k] = d.PixelX(projected.x);
        out.row[k] = d.PixelY(projected.y);
    }
}

} // namespace

} // namespace fast

bool FastPathCertified()
{
    static const bool probed = fast::EstimateRoundsOnce();
    return fast::forced || (kDoubleArithmeticAsBound && probed);
}

const char* FastPathVerdict()
{
    const bool probed = fast::EstimateRoundsOnce();
    if (kDoubleArithmeticAsBound && probed)
        return "on: double arithmetic rounds once per operation";
    if (!kDoubleArithmeticAsBound && !probed)
        return "off: the compiler computes doubles wider or fused, and the probe sees it";
    if (!kDoubleArithmeticAsBound)
        return "off: the compiler may compute doubles wider or fused";
    return "off: the probe sees doubles computed wider or fused";
}

void OverrideCertificateForTests(bool force) { fast::forced = force; }

// ---------------------------------------------------------------------------
// The redraw

namespace {

void DrawMeshFromPixels(std::uint8_t* bits, std::size_t stride, int width, int height, const fast::Pixels& px)
{
    const fast::MeshTable& table = fast::MeshPatterns(stride);
    // Which points lie inside, and the address of each.
    static std::uint8_t inside[kMeshPoints];
    static std::uint8_t* address[kMeshPoints];
    for (int k = 0; k < kMeshPoints; ++k) {
        const std::int32_t c = px.column[k];
        const std::int32_t r = px.row[k];
        const bool in = c >= 0 && c < width && r >= 0 && r < height;
        inside[k] = in;
        address[k] =
            in ? bits + static_cast<std::size_t>(r) * stride + kBytesPerPixel * static_cast<std::size_t>(c)
               : bits;
    }
    // All mesh pixels share one colour, so the order of writing cannot
    // change the bitmap.  A point is an end of an accepted segment when it
    // and a neighbour on its curves lie inside; it is written once, and
    // then the pixels between the ends of its segment along v and of that
    // along u.
    for (int i = 0; i < kPerCurve; ++i) {
        for (int j = 0; j < kPerCurve; ++j) {
            const int p = i * kPerCurve + j;
            if (!inside[p])
                continue;
            const bool alongV = j + 1 < kPerCurve && inside[p + 1];
            const bool alongU = i + 1 < kPerCurve && inside[p + kPerCurve];
            if (alongV || alongU || (j > 0 && inside[p - 1]) || (i > 0 && inside[p - kPerCurve]))
                Put(address[p], kMeshColour);
            const PixelPoint a{px.column[p], px.row[p]};
            if (alongV)
                fast::MeshSegmentInside(table, bits, stride, address[p], a,
                                        PixelPoint{px.column[p + 1], px.row[p + 1]}, kMeshColour);
            if (alongU)
                fast::MeshSegmentInside(table, bits, stride, address[p], a,
                                        PixelPoint{px.column[p + kPerCurve], px.row[p + kPerCurve]},
                                        kMeshColour);
        }
    }
}

} // namespace

void SamplePixels(const Plotter& d, const SurfaceSamples& s, std::int32_t* column, std::int32_t* row)
{
    if (FastPathCertified()) {
        fast::PixelsOfAll(d, s, fast::pixelsOf);
        std::copy(std::begin(fast::pixelsOf.column), std::end(fast::pixelsOf.column), column);
        std::copy(std::begin(fast::pixelsOf.row), std::end(fast::pixelsOf.row), row);
        return;
    }
    for (int k = 0; k < kPoints; ++k) {
        Point2D projected;
        d.Project(Point3D{s.x[k], s.y[k], s.z[k]}, projected);
        column[k] = d.PixelX(projected.x);
        row[k] = d.PixelY(projected.y);
    }
}

void LeaveAsDrawn(Plotter& d, const SurfaceSamples& s, PixelPoint last)
{
    TCanvas& canvas = d.Bitmap().Canvas();
    canvas.Pen.Width = kBorderPenWidth;
    // The pen as the last border segment leaves it.
    const TRgb lastColour = kBorderSteps[kBorderCount - 1].colour;
    canvas.Pen.Color =
        static_cast<TColor>(lastColour.red) + 256u * lastColour.green + 65536u * lastColour.blue;
    canvas.MoveTo(last.x, last.y);

    // The fields and globals as the loops leave them.
    const double end = s.params[kPerCurve];
    d.DU = kParameterStep;
    d.DV = kParameterStep;
    d.U = end;
    d.V = end;
    // The last mesh curve's SetEdges: every border at the last parameter.
    for (int b = 0; b < kBorderCount; ++b) {
        const Point3D p{s.x[kMeshPoints + b * kPerCurve + kPerCurve - 1],
                        s.y[kMeshPoints + b * kPerCurve + kPerCurve - 1],
                        s.z[kMeshPoints + b * kPerCurve + kPerCurve - 1]};
        const BorderRoutine r = kBorderSteps[b].routine;
        if (r == BorderU0)
            EdgeU0 = p;
        else if (r == BorderU1)
            EdgeU1 = p;
        else if (r == BorderV0)
            EdgeV0 = p;
        else if (r == BorderV1)
            EdgeV1 = p;
    }
    // CurvePoints holds the samples of the last border curve.
    const int lastBase = kMeshPoints + (kBorderCount - 1) * kPerCurve;
    for (int k = 0; k < kPerCurve; ++k)
        CurvePoints[k] = Point3D{s.x[lastBase + k], s.y[lastBase + k], s.z[lastBase + k]};
}

namespace {

// Every pixel written lies between two points' pixels, or within the pen's
// half width of a border segment: the box of all points, widened by the
// pen, holds them.  64 bits: a point's pixel may be anywhere in 32 bits.
PixelBox WrittenBox(const fast::Pixels& px, int width, int height)
{
    std::int32_t left = px.column[0], right = px.column[0], top = px.row[0], bottom = px.row[0];
    for (int k = 1; k < kPoints; ++k) {
        left = std::min(left, px.column[k]);
        right = std::max(right, px.column[k]);
        top = std::min(top, px.row[k]);
        bottom = std::max(bottom, px.row[k]);
    }
    auto within = [](std::int64_t value, int size) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, size));
    };
    const PixelBox box{within(std::int64_t{left} - kBorderPenWidth, width),
                       within(std::int64_t{top} - kBorderPenWidth, height),
                       within(std::int64_t{right} + kBorderPenWidth + 1, width),
                       within(std::int64_t{bottom} + kBorderPenWidth + 1, height)};
    return box.left < box.right && box.top < box.bottom ? box : PixelBox{};
}

} // namespace

bool DrawMeshAndBordersFast(Plotter& d, PixelBox* written)
{
    TBitmap& bitmap = d.Bitmap();
    const int width = d.ImageWidth();
    const int height = d.ImageHeight();
    if (!FastPathCertified() || width != bitmap.Width() || height != bitmap.Height() || width < 1 ||
        height < 1 || bitmap.BytesPerLine() > fast::kLargestStride) {
        ++counters.declined;
        return false;
    }
    const std::size_t stride = bitmap.BytesPerLine();

    // Everything that can raise or fail comes first, and changes nothing
    // that anyone sees.
    const SurfaceSamples* samples = nullptr;
    try {
        samples = SampleCache::Current(d);
        if (samples) {
            fast::MeshPatterns(stride);
            fast::PenPatterns(stride);
            fast::PixelsOfAll(d, *samples, fast::pixelsOf);
        }
    } catch (const rt::FloatError&) {
        samples = nullptr;
    } catch (const std::bad_alloc&) {
        samples = nullptr;
    }
    if (!samples) {
        ++counters.declined;
        return false;
    }
    const fast::Pixels& px = fast::pixelsOf;
    const SurfaceSamples& s = *samples;

    // From here on nothing raises.
    std::uint8_t* bits = bitmap.ScanLine(0);
    DrawMeshFromPixels(bits, stride, width, height, px);

    TCanvas& canvas = bitmap.Canvas();
    canvas.Pen.Width = kBorderPenWidth;
    const fast::PenTable& penTable = fast::PenPatterns(stride);
    PixelPoint last{canvas.PenX(), canvas.PenY()};
    for (int b = 0; b < kBorderCount; ++b) {
        const TRgb colour = kBorderSteps[b].colour;
        const int base = kMeshPoints + b * kPerCurve;
        for (int k = 0; k + 1 < kPerCurve; ++k) {
            const PixelPoint from{px.column[base + k], px.row[base + k]};
            const PixelPoint to{px.column[base + k + 1], px.row[base + k + 1]};
            if (fast::PenPatternApplies(width, height, from, to)) {
                fast::PenSegmentFromPattern(penTable, bits, stride, from, to, colour, k > 0);
            } else {
                canvas.Pen.Color =
                    static_cast<TColor>(colour.red) + 256u * colour.green + 65536u * colour.blue;
                canvas.MoveTo(from.x, from.y);
                canvas.LineTo(to.x, to.y);
            }
            last = to;
        }
    }
    LeaveAsDrawn(d, s, last);
    if (written)
        *written = WrittenBox(px, width, height);

    ++counters.drawn;
    return true;
}

} // namespace core
