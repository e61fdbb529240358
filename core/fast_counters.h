#pragma once
// The fast path's counters, private to it: kept by its drawing and by the
// projection of the sample points, read through FastCounters.
#include "fast_surface.h"

namespace core::fast::detail {

extern FastPathCounters counters;

} // namespace core::fast::detail
