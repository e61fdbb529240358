#pragma once
// What the parts of a hidden-line view share, private to them: the scene
// they decide in (the picture's pixels, the mesh and border points in fixed
// point, the depth buffer, one segment's steps), the cells a curve owns,
// the record the reference test reads, and the entry of each part.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "bitmap.h"
#include "plotter.h"
#include "probes.h"
#include "surface_cache.h"
#include "visibility.h"

namespace core::detail {

inline constexpr int kPer = SurfaceSamples::kPerCurve;
inline constexpr int kMesh = SurfaceSamples::kMeshPoints;
inline constexpr int kPoints = SurfaceSamples::kPoints;
inline constexpr std::int32_t kNoSurface = std::numeric_limits<std::int32_t>::min();
// Depths are kept in units of 2^-24: a point's depth below 2^25 in
// magnitude, the depth buffer in 32 bits.
inline constexpr int kDepthShift = 30 + 16;
// Mesh points further out than this (in pixels) take no part in hiding, so
// that every product in the parts fits its integer type.
inline constexpr std::int64_t kFar = std::int64_t{1} << 20;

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
inline Home Touching(int i0, int j0, int i1, int j1)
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

// A point at its pixel and depth.
struct Vertex {
    std::int64_t x;
    std::int64_t y;
    std::int64_t d;
};

inline Vertex At(const Scene& sc, int k) { return {sc.column[k], sc.row[k], sc.depth[k]}; }

// What the last hidden view decided, for the reference test
// (RecordMeshDecisions): kept only while `on`.
struct DecisionRecord {
    bool on = false;
    std::vector<MeshPixelDecision> mesh;
    std::vector<OutlineSegment> outline;
};
extern DecisionRecord record;
// The margin in pixels; the probes may set another.
extern int marginPixels;

// The scene of the view being drawn, one for the program so that its
// buffers outlive a redraw.  The parts below work on it directly, so that
// the compiler knows where it lies and their per-pixel loops need no
// register to reach it.
extern Scene scene;

// The depth buffer (visibility_depth_buffer.cpp).
// Sizes the scene's buffers for its picture (the depth buffer, its cells,
// the pen's mask) and clears the rows of the depth buffer that the mesh
// spans, zTop to zBottom, which it sets.
void PrepareBuffers();
// Every triangle of the mesh into the depth buffer.
void FillDepthBuffer();

// The decisions (visibility_decisions.cpp).
// Mesh curve `curve` through the mesh points `nodes`, as RasterLine draws
// it, each pixel decided on its own.
void MeshCurve(const int* nodes, bool alongU, int curve);
// A pen segment of `width` as the pen draws it, each pixel taking the
// decision of the step of the segment nearest to it; `carried` is the dash
// count at the end of the curve's segment before (-1: shown, or none).
// Returns the count at this one's end.
std::int64_t PenSegment(Vertex a, Vertex b, int width, TRgb colour, DashPattern dashes, std::int64_t carried,
                        const Home& home);

// The outline (visibility_outline.cpp), for the view direction `view`.
void Outline(const std::int64_t view[3]);

} // namespace core::detail
