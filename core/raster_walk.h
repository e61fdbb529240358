#pragma once
// The pixel walk of the plotter's line rasteriser (core::Plotter::RasterLine),
// separate from the bitmap so that the order of writing and the row-address
// fetches can be observed with a recording sink.
//
// A sink provides
//   RowRef Fetch(std::int32_t row);            the address of a row
//   void Put(RowRef row, std::int32_t column); one pixel through that address
// RasterLine's sink fetches from the bitmap and writes the colour bytes.
//
// Integer arithmetic only; no allocation.
#include <cstdint>
#include <utility>

#include "geometry.h"

namespace raster {

// Steep runs (cases 5 and 7): every step moves to a new row, so every pixel
// fetches its row.
template <class Sink>
inline void SteepRun(PixelPoint a, std::int32_t minor, std::int32_t major, std::int32_t rowStep, Sink& sink)
{
    std::int32_t column = a.x;
    std::int32_t row = a.y;
    std::int32_t d = 2 * minor - major;
    for (std::int32_t i = 0; i < major; ++i) {
        row += rowStep;
        if (d > 0) { // a tie keeps the column
            ++column;
            d += 2 * (minor - major);
        } else {
            d += 2 * minor;
        }
        sink.Put(sink.Fetch(row), column);
    }
}

// Shallow runs (cases 6 and 8): the row address is held while the row stays.
template <class Sink>
inline void ShallowRun(PixelPoint a, std::int32_t minor, std::int32_t major, std::int32_t rowStep, Sink& sink)
{
    std::int32_t column = a.x;
    std::int32_t row = a.y;
    std::int32_t d = 2 * minor - major;
    auto address = sink.Fetch(row);
    for (std::int32_t i = 0; i < major; ++i) {
        ++column;
        if (d > 0) { // a tie keeps the row
            row += rowStep;
            address = sink.Fetch(row);
            d += 2 * (minor - major);
        } else {
            d += 2 * minor;
        }
        sink.Put(address, column);
    }
}

// Writes the line from a to b, left end first (for a vertical line from a
// to b).  Both ends must lie inside the image: the caller tests them.  The
// pen's one-pixel line (core::TCanvas::LineTo) cannot serve here, since it
// clips and walks from the pen position, and these lines must be dropped
// whole when an end is outside and written left end first.
template <class Sink>
inline void WalkLine(PixelPoint a, PixelPoint b, Sink& sink)
{
    std::int32_t dx = b.x - a.x;
    if (dx < 0) {
        std::swap(a, b);
        dx = -dx;
    }
    const std::int32_t dy = b.y - a.y;

    sink.Put(sink.Fetch(a.y), a.x);

    if (dx == 0) {
        if (dy > 0) { // 1: vertical downward
            for (std::int32_t k = 1; k <= dy; ++k)
                sink.Put(sink.Fetch(a.y + k), a.x);
        } else { // 2: vertical upward, or the single point
            for (std::int32_t k = 1; k <= -dy; ++k)
                sink.Put(sink.Fetch(a.y - k), a.x);
        }
    } else if (dy == 0) { // 9: horizontal, one row address for the run
        auto address = sink.Fetch(a.y);
        for (std::int32_t k = 1; k <= dx; ++k)
            sink.Put(address, a.x + k);
    } else if (dy == dx) { // 3: diagonal downward
        for (std::int32_t k = 1; k <= dx; ++k)
            sink.Put(sink.Fetch(a.y + k), a.x + k);
    } else if (dy == -dx) { // 4: diagonal upward
        for (std::int32_t k = 1; k <= dx; ++k)
            sink.Put(sink.Fetch(a.y - k), a.x + k);
    } else if (dy > 0) {
        if (dy > dx)
            SteepRun(a, dx, dy, +1, sink); // 5
        else
            ShallowRun(a, dy, dx, +1, sink); // 6
    } else {
        if (-dy > dx)
            SteepRun(a, dx, -dy, -1, sink); // 7
        else
            ShallowRun(a, -dy, dx, -1, sink); // 8
    }
}

} // namespace raster
