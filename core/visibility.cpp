// A hidden-line view as a whole: the direction towards the viewer, the
// margin for the mapping's scale, the scene taken from the samples, its
// parts in drawing order (the depth buffer, the mesh, the borders, the
// outline), and what the reference test reads back.
#include "visibility.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fast_surface.h"
#include "fixed_point.h"
#include "plotter.h"
#include "runtime/float_error.h"
#include "sample_pixels.h"
#include "surface_cache.h"
#include "visibility_scene.h"

namespace core {

namespace detail {

DecisionRecord record;
Scene scene;
int marginPixels = kHiddenMarginPixels;

} // namespace detail

using namespace detail;

namespace {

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
    record.mesh.clear();
    record.outline.clear();
    if (sc.width < 1 || sc.height < 1) {
        LeaveAsDrawn(d, s, PixelPoint{sc.column[kPoints - 1], sc.row[kPoints - 1]});
        return true;
    }
    sc.stride = bitmap.BytesPerLine();
    sc.bits = bitmap.ScanLine(0);
    PrepareBuffers();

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

    FillDepthBuffer();

    // The curves of constant u, then those of constant v, as DrawMesh orders them.
    int nodes[kPer];
    for (int i = 0; i < kPer; ++i) {
        for (int j = 0; j < kPer; ++j)
            nodes[j] = i * kPer + j;
        MeshCurve(nodes, false, i);
    }
    for (int j = 0; j < kPer; ++j) {
        for (int i = 0; i < kPer; ++i)
            nodes[i] = i * kPer + j;
        MeshCurve(nodes, true, j);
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
            carried = PenSegment(At(sc, base + k), At(sc, base + k + 1), kBorderPenWidth,
                                 kBorderSteps[b].colour, kBorderDashes, carried, Touching(i0, j0, i1, j1));
            last = PixelPoint{sc.column[base + k + 1], sc.row[base + k + 1]};
        }
    }
    sc.penCurve = kOutlineCurve;
    Outline(view);
    LeaveAsDrawn(d, s, last);
    return true;
}

} // namespace core
