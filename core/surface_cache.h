#pragma once
// The two caches that keep a redraw fast: border points and mesh points.
//
// Contract:
// - A cached call gives bit for bit what the uncached computation gives:
//   the border routine at the parameter rounded to 40 bits, the mesh point
//   built by MeshPoint at the plotter's exact U and V.  Entries are found by
//   position but always checked against the exact arguments (the bits of t,
//   U and V, and which routine), so a parameter that drifts from its usual
//   value is computed, never guessed.
// - The border point globals EdgeU0, EdgeV1, EdgeU1, EdgeV0 are not set by
//   a cached mesh point: the drawing sets them from the last point of each
//   curve (the only values anyone sees afterwards) by calling the border
//   cache itself.  Everything else a mesh point depends on or sets is the
//   same as without the cache.
// - The mesh cache is cleared when the corners P00, P10, P11, P01 differ
//   from those its points were built with (checked at every redraw, by
//   MeshCache::Validate); the border curves are fixed, so the border cache
//   is never cleared.
// - The sample cache holds copies of what the two caches give for every
//   point of a redraw, rebuilt when the corners change.  Building it
//   changes no field and no global: the U, V and border point globals it
//   borrows are put back, also when a computation raises.
//
// Why: the mesh and the border samples do not depend on the view, and
// computing them anew is most of a redraw's work, since the exponential and
// the cosine of the borders are rounded correctly in multiple precision.
// Measured with the redraw benchmark: a redraw at new angles takes 38 ms
// without the caches and 0.32 ms with them, about 120 times less.
#include "geometry.h"
#include "surface.h"

namespace core {

class Plotter;

// Every point a redraw computes without regard to the view, in one block
// for a drawing path that projects them all at once.
struct SurfaceSamples {
    // Points per curve, and curves per family.
    static constexpr int kPerCurve = 51;
    static constexpr int kMeshPoints = kPerCurve * kPerCurve;
    static constexpr int kPoints = kMeshPoints + kBorderCount * kPerCurve;
    // The values U and V take in the drawing's loops, 0, 0.02, ... 1 + 2^-51,
    // and at kPerCurve the value that ends every one of those loops.
    double params[kPerCurve + 1];
    // Mesh point (i, j), with i the index of u and j that of v, at
    // i * kPerCurve + j; sample k of border curve b (in the drawing order of
    // kBorderSteps) at kMeshPoints + b * kPerCurve + k.
    alignas(64) double x[kPoints];
    alignas(64) double y[kPoints];
    alignas(64) double z[kPoints];
    // The largest magnitude of x, of y and of z over all the points.
    double maxAbs[3];
};

namespace BorderCache {
// `routine` at the double `t`, converted to the 40-bit parameter, exactly as
// routine(Real48(t), p) would write it.
void At(BorderRoutine routine, double t, Point3D& p);
} // namespace BorderCache

namespace MeshCache {
// Forgets every point unless the corners are those the points were built with.
void Validate();
// The mesh point at the plotter's U and V, the grid point (uIndex, vIndex)
// of the drawing's 0.02 steps, into `p`.
void Point(const Plotter& d, int uIndex, int vIndex, Point3D& p);
} // namespace MeshCache

namespace SampleCache {
// The samples for the corners as they stand, or null when the drawing's
// loops would not take kPerCurve steps each.  Mesh points are taken from
// MeshCache with the plotter's U and V set to each pair of parameters;
// U, V and the border point globals are put back afterwards, also when a
// computation raises (the error passes on and nothing is kept).
const SurfaceSamples* Current(Plotter& d);
} // namespace SampleCache

} // namespace core
