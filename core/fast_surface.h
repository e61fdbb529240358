#pragma once
// The fast way of drawing the surface's mesh and border curves
// (DrawingPath::Fast): the same pixels, fields, globals and pen as
// DrawMesh and DrawBorders, at a fraction of the cost.
//
// Every point is projected once, in double precision; each pixel
// coordinate whose double estimate cannot be proven to round like the
// exact extended computation is recomputed by the exact routines.  Mesh
// segments are written from pixel patterns that the rasteriser itself
// made, pen segments from patterns the pen itself made; the pen keeps the
// order of its segments, and a pen segment near the bitmap's edge is drawn
// by the pen, which clips it.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "bitmap.h"
#include "geometry.h"

namespace core {

class Plotter;

// After SetWorldWindow and SetAxonometry: draws the mesh and the border
// curves exactly as DrawMesh and then DrawBorders would, leaves U, V, DU,
// DV, the border point globals, CurvePoints and the pen as they would, and
// returns true.  When any exact routine on their way would raise, or the
// fast way does not apply (the image and the bitmap differ in size, the
// rounding bound is too coarse to settle anything, memory for its tables
// is short), it changes nothing and returns false.
// When it draws and `written` is given, sets it to the box of every point's
// pixel widened by the border pen and kept within the image.
bool DrawMeshAndBordersFast(Plotter& d, PixelBox* written = nullptr);

struct SurfaceSamples;

// U, V, DU, DV, the border point globals, CurvePoints and the pen (its
// position at `last`, the end of the last border segment) as the drawing
// of the mesh and the borders leaves them.
void LeaveAsDrawn(Plotter& d, const SurfaceSamples& s, PixelPoint last);

// Whether this build computes in double the way the rounding bound assumes:
// every operation rounded once to double, with no excess precision (as on
// the x87 unit, where FLT_EVAL_METHOD is 2) and no fast-math.  Read from
// the compiler.  Where it does not hold, the fast path never draws: every
// redraw takes the exact steps, slower but the same picture.
inline constexpr bool kDoubleArithmeticAsBound =
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0 && defined(__FLT_EVAL_METHOD__) &&                      \
    __FLT_EVAL_METHOD__ == 0 && !defined(__FAST_MATH__) &&                                                   \
    !(defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__) &&                                              \
    (!(defined(__i386__) || defined(__x86_64__)) || defined(__SSE2_MATH__))
    true;
#else
    false;
#endif

// Whether the fast path may draw: kDoubleArithmeticAsBound, and a probe at
// the first call finds the estimate's arithmetic rounding once per operation
// (which also catches contraction into fused multiply-adds, of which the
// compiler says nothing).  Also the reasons, for a report.
bool FastPathCertified();
const char* FastPathVerdict();

namespace detail {
// Set only through the probes (probes.h): the fast path draws whatever the
// certificate says.
extern bool certificateForced;
} // namespace detail

// What the fast path has done since the program started, for measurements.
struct FastPathCounters {
    std::uint64_t drawn = 0;            // redraws it drew
    std::uint64_t declined = 0;         // redraws it left to the exact steps
    std::uint64_t exactCoordinates = 0; // pixel coordinates its bound could not settle
};
const FastPathCounters& FastCounters();

namespace fast {

// The pieces, open to tests.

// A bound on the distance between the double estimate of a pixel
// coordinate, fl(scale * fl(dot) + offset), and the extended value the
// exact routines round, for points whose sum of |coefficient * coordinate|
// is at most sumMax.  (Derivation in fast_rounding.cpp.)
double PixelBound(double scale, double offset, double sumMax);

// The double estimate of a pixel coordinate: the projection of p onto one
// axis with the coefficients a1, a2, a3, then scale and offset (for a row,
// the negated ScaleY and OffsetY).
inline double PixelEstimate(double a1, double a2, double a3, double scale, double offset, double px,
                            double py, double pz)
{
    return scale * ((a1 * px + a2 * py) + a3 * pz) + offset;
}

// Adding and then taking away kShift rounds a double below 2^51 in
// magnitude to the nearest integer, a half to the even one.
inline constexpr double kShift = 0x1.8p52;
// Estimates beyond this are never settled: far inside the 32-bit range.
inline constexpr double kRangeLimit = 0x1p30;

// The pixel the exact rounding gives for an estimate within `bound` of
// the exact value, or false when the bound cannot settle it (too close to
// a half, or too far out for the 32-bit range).
inline bool SettledPixel(double estimate, double bound, std::int32_t& pixel)
{
    if (!(std::fabs(estimate) <= kRangeLimit))
        return false;
    const double r = (estimate + kShift) - kShift;
    if (!(0.5 - std::fabs(estimate - r) > bound))
        return false;
    pixel = static_cast<std::int32_t>(r);
    return true;
}

// The largest |dx| and |dy| of a mesh segment written from the small
// patterns, from the middle ones, from the large ones, and of a pen
// segment written from a pattern.
inline constexpr int kMeshReach = 5;
inline constexpr int kMiddleReach = 9;
inline constexpr int kLongReach = 17;
inline constexpr int kPenReach = 17;

// Writes the mesh segment from a to b, both inside the width x height
// raster at `pixels` (rows `stride` bytes apart), as RasterLine writes it:
// from a pattern when it is short, with the midpoint walk when it is long.
void WriteMeshSegment(std::uint8_t* pixels, std::size_t stride, PixelPoint a, PixelPoint b, TRgb colour);

// Writes the pen segment from a to b in the pen's width kBorderPenWidth and
// `colour`, as PenLine would, from the pen's pattern when the segment is
// short and lies clear of the edge (returns true), or does nothing and
// returns false.
bool WritePenSegment(std::uint8_t* pixels, std::size_t stride, int width, int height, PixelPoint a,
                     PixelPoint b, TRgb colour);

} // namespace fast

} // namespace core
