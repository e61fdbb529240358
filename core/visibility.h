#pragma once
// The hidden-line views: which pixels of the mesh, the border curves and the
// outline the surface itself hides from the viewer, and how they are drawn.
//
// The surface, for deciding what it hides, is the mesh: each of its 50 x 50
// cells cut along the diagonal from (u, v) to (u + 0.02, v + 0.02) into two
// triangles whose corners lie at the pixels where the mesh points are drawn,
// each corner at its point's depth (the dot product with the direction
// towards the viewer of the picture drawn, ViewerOf; larger is nearer).
//
// The rule: a pixel of a curve is hidden when the nearest of the triangles
// covering the pixel's centre (their edges included) lies more than
// kHiddenMarginPixels pixel widths (the larger of the two, in world units)
// nearer than the curve there, and is not one of the curve's own: a
// triangle of a cell that touches a mesh point its segment joins, or of a
// neighbour of such a cell (for the outline, of its cell and the cell's
// neighbours), whose chord can lie in
// front of the curve where the surface is seen at a grazing angle.  The
// curve's depth at a pixel of a one-pixel segment is its ends' depths
// interpolated by the pixel's step along the segment (rounded down); a
// pixel of a wide pen segment takes the decision of the step of the segment
// nearest to it, decided at the step's point rounded to a pixel and its
// depth there, and hidden only when the four pixels beside that centre are
// hidden too (the centre is rounded from the curve's point, which can lie
// just off the edge of a sheet in front).
//
// The outline (apparent contour): at every mesh point the surface's normal
// is estimated from its neighbours along u and along v (central differences,
// one-sided at the borders); where its dot product with the view direction
// changes sign along an edge of a cell the outline crosses that edge, at
// the point found by linear interpolation; the crossings of a cell are
// joined by straight segments (a cell crossed on all four edges is split
// as the sum of its corners' values says).  It is drawn after the mesh and
// the borders, kOutlinePenWidth pixels wide in kOutlineColour, and is
// hidden by the same rule.
//
// Hidden stretches are drawn as a draughtsman draws hidden lines, or left
// out: dashed, each dash kDashRatio times as long as a gap, counted in steps
// from the first hidden step of each stretch (so a stretch begins with a
// dash where its line passes behind the surface, and a stretch goes on
// across the joins of its curve's segments); the mesh in kHiddenMeshColour,
// a lighter tone of its colour, so that dense hidden regions stay quiet;
// the borders and the outline in their colours but one pixel wide (the
// pixels of the pen line whose nearest point of the segment rounds to
// themselves), thinner than where they are seen.  The outline is as heavy
// as the borders.
//
// Every number is turned into an integer exactly (coordinates times 2^40,
// the view direction times 2^30, cut towards zero; depths then kept in
// units of 2^-24) before the rule is applied; everything after that is
// integer arithmetic, so that every machine draws the same pixels.
#include <cstdint>
#include <vector>

#include "bitmap.h"
#include "geometry.h"
#include "surface.h"

namespace core {

class Plotter;

// The direction from the scene towards the viewer of the picture the
// plotter's axis images draw, a unit vector times 2^30 (cut towards zero):
// h x v for the rows h and v of the mapping from model space to the picture
// plane (h to the right, v upwards), so that the view the hidden lines are
// decided for is always the one drawn, whatever angles made the axis
// images.  All three are zero when the rows are parallel (a picture with
// no depth to decide by).
struct Viewer {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t z = 0;
};
Viewer ViewerOf(const Plotter& d);

inline constexpr int kHiddenMarginPixels = 4;
inline constexpr TRgb kOutlineColour{0, 0, 0};
inline constexpr int kOutlinePenWidth = 3;
// The hidden mesh: the mesh colour half way to white.
inline constexpr TRgb kHiddenMeshColour{228, 128, 128};
// Hidden stretches of the pen lines.
inline constexpr int kHiddenPenWidth = 1;

// Dash patterns: so many steps drawn, then so many left out.
struct DashPattern {
    int on;
    int off;
};
inline constexpr int kDashRatio = 3;
inline constexpr DashPattern kMeshDashes{6, 6 / kDashRatio};
inline constexpr DashPattern kBorderDashes{9, 9 / kDashRatio};
inline constexpr DashPattern kOutlineDashes{9, 9 / kDashRatio};

// Whether the dash pattern draws at `step` steps into a hidden stretch.
inline bool InDashes(std::int64_t step, DashPattern dashes)
{
    const std::int64_t period = dashes.on + dashes.off;
    std::int64_t m = step % period;
    if (m < 0)
        m += period;
    return m < dashes.on;
}

// The dash count of a step, from the count at the step before: -1 where
// the step is shown, 0 at the first hidden step of a stretch, one more at
// each hidden step after it.  A segment's first step is its segment
// before's last (the same pixel), so a hidden first step keeps the count
// carried into it.
inline std::int64_t NextCount(bool hidden, bool first, std::int64_t before)
{
    if (!hidden)
        return -1;
    if (first)
        return before >= 0 ? before : 0;
    return before >= 0 ? before + 1 : 0;
}

// The dash counts of `n` consecutive steps of a segment into `counts`, from
// `carried` (the count at the end of the curve's segment before, -1 when
// that was shown or there is none); returns the count at the last step.
inline std::int64_t DashCounts(const std::uint8_t* hidden, std::size_t n, std::int64_t carried,
                               std::int64_t* counts)
{
    std::int64_t count = carried;
    for (std::size_t k = 0; k < n; ++k)
        counts[k] = count = NextCount(hidden[k], k == 0, count);
    return count;
}

// A straight piece of a curve as a hidden-line view draws it, with the
// decision at each of its steps, for whoever draws the view again in
// another form (the vector pictures).  Steps count from `a` along the
// longer axis, as the dashes do.  A one-pixel segment's step t is the pixel
// the rasteriser writes there; a pen segment's step t is what its pixels
// whose nearest point of the segment lies from t - 0.5 to t + 0.5 steps
// along take, and it is decided at the segment's point t steps along.  Told to the
// plotter's observer, if it has one, in drawing order.
struct DecidedSegment {
    // 0 to 101: the mesh curves as DrawMesh draws them (constant u, then
    // constant v); 102 to 105: the borders; 106: the outline.
    int curve = 0;
    PixelPoint a;
    PixelPoint b;
    TRgb colour;
    int width = 1; // above 1: drawn with the pen
    DashPattern dashes{};
    bool dashed = false; // hidden steps drawn in the dash pattern, else left out
    TRgb hiddenColour;   // of the dashes
    int hiddenWidth = 1; // of the dashes
    // The dash count a hidden step at `a` goes on from (DashCounts), -1
    // when it begins a stretch; only when step 0 is decided.
    std::int64_t carried = -1;
    // hidden[t - first] for the steps t decided: all of a one-pixel segment
    // (it has both ends inside the picture), the steps of a pen segment
    // that lie near the picture.
    std::int64_t first = 0;
    std::vector<std::uint8_t> hidden;
};
inline constexpr int kOutlineCurve = 106;

// After SetWorldWindow and SetAxonometry: draws the mesh, the borders and
// the outline in the hidden-line view `visibility` and returns true, leaving
// the fields, globals and pen as DrawMesh and DrawBorders would.  When a
// routine on the way would raise (or the samples cannot be had) it changes
// nothing and returns false; DrawMesh and DrawBorders then raise the same
// error at the same place.
bool DrawHiddenView(Plotter& d, Visibility visibility);

} // namespace core
