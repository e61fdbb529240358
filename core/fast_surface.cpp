// The fast path's drawing: the mesh and the borders written from the
// sample points' pixels and the pixel tables, and the fields, globals and
// pen left as the exact steps leave them.
#include "fast_surface.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "fast_counters.h"
#include "fast_patterns.h"
#include "plotter.h"
#include "runtime/float_error.h"
#include "sample_pixels.h"
#include "surface.h"
#include "surface_cache.h"

namespace core {

namespace fast::detail {

FastPathCounters counters;

} // namespace fast::detail

using namespace fast::detail;

namespace {

constexpr int kPerCurve = SurfaceSamples::kPerCurve;
constexpr int kMeshPoints = SurfaceSamples::kMeshPoints;
constexpr int kPoints = SurfaceSamples::kPoints;

// Every sample point's pixel in the redraw being drawn.
Pixels pixelsOf;

void DrawMeshFromPixels(std::uint8_t* bits, std::size_t stride, int width, int height, const Pixels& px)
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
PixelBox WrittenBox(const Pixels& px, int width, int height)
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
            PixelsOfAll(d, *samples, pixelsOf);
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
    const Pixels& px = pixelsOf;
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
