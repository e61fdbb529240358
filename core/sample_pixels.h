#pragma once
// The pixels of the surface's sample points in the view drawn, which the
// fast path and the hidden-line views both draw from: every point
// projected at once in double, each coordinate that the rounding
// certificate settles taken from its estimate, the others from the exact
// routines.
#include <cstdint>

#include "surface_cache.h"

namespace core {

class Plotter;

// The pixel of every sample point, in the samples' order, as Project,
// PixelX and PixelY give it: from the estimates where FastPathCertified
// allows, by the exact routines otherwise.  Throws what they throw.
void SamplePixels(const Plotter& d, const SurfaceSamples& s, std::int32_t* column, std::int32_t* row);

namespace fast::detail {

struct Pixels {
    alignas(64) std::int32_t column[SurfaceSamples::kPoints];
    alignas(64) std::int32_t row[SurfaceSamples::kPoints];
    // Positive when both coordinates of the point are settled.
    alignas(64) double margin[SurfaceSamples::kPoints];
};

// SamplePixels into `out`, for a build where FastPathCertified holds.
// Throws what the exact routines throw.
void PixelsOfAll(const Plotter& d, const SurfaceSamples& s, Pixels& out);

} // namespace fast::detail

} // namespace core
