// The pixels of the sample points in the view drawn: the estimates of
// every point at once, settled by the rounding certificate where it can,
// and the exact routines for the rest.
#include "sample_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "fast_counters.h"
#include "fast_surface.h"
#include "plotter.h"

namespace core {

namespace {

constexpr int kSamplePoints = SurfaceSamples::kPoints;

// The fast path's pixels of the samples, before they are copied out.
fast::detail::Pixels samplePixels;

} // namespace

namespace fast::detail {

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
    for (int k = 0; k < kSamplePoints; ++k) {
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

} // namespace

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
        for (int k = 0; k < kSamplePoints; ++k) {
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
    for (int k = 0; k < kSamplePoints; ++k) {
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

} // namespace fast::detail

void SamplePixels(const Plotter& d, const SurfaceSamples& s, std::int32_t* column, std::int32_t* row)
{
    if (FastPathCertified()) {
        fast::detail::PixelsOfAll(d, s, samplePixels);
        std::copy(std::begin(samplePixels.column), std::end(samplePixels.column), column);
        std::copy(std::begin(samplePixels.row), std::end(samplePixels.row), row);
        return;
    }
    for (int k = 0; k < kSamplePoints; ++k) {
        Point2D projected;
        d.Project(Point3D{s.x[k], s.y[k], s.z[k]}, projected);
        column[k] = d.PixelX(projected.x);
        row[k] = d.PixelY(projected.y);
    }
}

} // namespace core
