// The fast path's drawing: the pixels of every sample point at once, the
// mesh and the borders written from them and the pixel tables, and the
// fields, globals and pen left as the exact steps leave them.
#include "fast_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

#include "fast_patterns.h"
#include "plotter.h"
#include "runtime/float_error.h"
#include "surface.h"
#include "surface_cache.h"

namespace core {

using namespace fast::detail;

namespace {

FastPathCounters counters;

constexpr int kPerCurve = SurfaceSamples::kPerCurve;
constexpr int kMeshPoints = SurfaceSamples::kMeshPoints;
constexpr int kPoints = SurfaceSamples::kPoints;

} // namespace

// The pixels of every point at once
namespace fast {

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
    // |X'| <= 1.002 sumMax + 2^-1071 (steps 3 and 4 of the derivation in
    // fast_rounding.cpp).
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

namespace {

void DrawMeshFromPixels(std::uint8_t* bits, std::size_t stride, int width, int height, const fast::Pixels& px)
{
    const MeshTable& table = MeshPatterns(stride);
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
                MeshSegmentInside(table, bits, stride, address[p], a,
                                  PixelPoint{px.column[p + 1], px.row[p + 1]}, kMeshColour);
            if (alongU)
                MeshSegmentInside(table, bits, stride, address[p], a,
                                  PixelPoint{px.column[p + kPerCurve], px.row[p + kPerCurve]}, kMeshColour);
        }
    }
}

} // namespace

const FastPathCounters& FastCounters() { return counters; }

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
        height < 1 || bitmap.BytesPerLine() > kLargestStride) {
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
            MeshPatterns(stride);
            PenPatterns(stride);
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
    const PenTable& penTable = PenPatterns(stride);
    PixelPoint last{canvas.PenX(), canvas.PenY()};
    for (int b = 0; b < kBorderCount; ++b) {
        const TRgb colour = kBorderSteps[b].colour;
        const int base = kMeshPoints + b * kPerCurve;
        for (int k = 0; k + 1 < kPerCurve; ++k) {
            const PixelPoint from{px.column[base + k], px.row[base + k]};
            const PixelPoint to{px.column[base + k + 1], px.row[base + k + 1]};
            if (PenPatternApplies(width, height, from, to)) {
                PenSegmentFromPattern(penTable, bits, stride, from, to, colour, k > 0);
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
