#pragma once
// The fast path's pixel tables, private to it: the pixels the rasteriser
// writes for every short mesh segment and those the pen sets for every
// short border segment, each made once by the rasteriser or the pen itself
// and kept as byte offsets for the bitmap's row distance; and the inline
// writers that draw a segment from them.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap.h"
#include "fast_surface.h"
#include "geometry.h"
#include "raster_walk.h"
#include "surface.h"

namespace core::fast::detail {

inline void Put(std::uint8_t* pixel, TRgb c) { StorePixel(pixel, 0, c.red, c.green, c.blue); }

// Mesh patterns: the pixels RasterLine writes for a segment from (0, 0) to
// (dx, dy) between its two ends, made by the rasteriser's own walk, as byte
// offsets from the first end for one row distance.  The ends are left out:
// every end of an accepted segment is written once on its own.  Each
// pattern is padded to its tier's number of slots by repeating a pixel of
// the segment (its first end when it has none in between): writing a pixel
// twice in the mesh colour changes nothing, and a fixed count keeps the
// writing free of branches.  Short segments, most of them, take the small
// tier, longer ones the middle or the large one (a finer choice would cost
// more in mispredicted branches than it saves in writes); beyond
// kLongReach, the walk.

template <int Reach>
struct MeshTier {
    static constexpr int kSide = 2 * Reach + 1;
    static constexpr int kSlots = Reach - 1;
    std::array<std::array<PixelPoint, kSlots>, kSide * kSide> pixels{};
    std::array<std::array<std::int32_t, kSlots>, kSide * kSide> offsets{};

    static int Index(std::int32_t dx, std::int32_t dy) { return (dy + Reach) * kSide + dx + Reach; }
    static bool Holds(std::int32_t dx, std::int32_t dy)
    {
        return static_cast<std::uint32_t>(dx + Reach) < static_cast<std::uint32_t>(kSide) &&
               static_cast<std::uint32_t>(dy + Reach) < static_cast<std::uint32_t>(kSide);
    }
};

struct MeshTable {
    std::size_t stride = 0;
    bool made = false;
    MeshTier<kMeshReach> small;
    MeshTier<kMiddleReach> middle;
    MeshTier<kLongReach> large;
};

// Row distances for which every offset fits 32 bits.
inline constexpr std::size_t kLargestStride = 0x7fffffff / (2 * kLongReach + 2);

// The mesh patterns for rows `stride` bytes apart, made at the first call.
const MeshTable& MeshPatterns(std::size_t stride);

// Rows reached from one base pointer.
struct RowsSink {
    std::uint8_t* pixels;
    std::size_t stride;
    TRgb colour;
    std::uint8_t* Fetch(std::int32_t row) { return pixels + static_cast<std::size_t>(row) * stride; }
    void Put(std::uint8_t* line, std::int32_t column)
    {
        ::core::fast::detail::Put(line + kBytesPerPixel * static_cast<std::size_t>(column), colour);
    }
};

// The pixels of the segment from a to b between its ends (both inside the
// raster); `first` is the address of a's pixel.
inline void MeshSegmentInside(const MeshTable& t, std::uint8_t* pixels, std::size_t stride,
                              std::uint8_t* first, PixelPoint a, PixelPoint b, TRgb colour)
{
    const std::int32_t dx = b.x - a.x;
    const std::int32_t dy = b.y - a.y;
    if (MeshTier<kMeshReach>::Holds(dx, dy)) [[likely]] {
        const auto& offsets = t.small.offsets[MeshTier<kMeshReach>::Index(dx, dy)];
        for (int k = 0; k < MeshTier<kMeshReach>::kSlots; ++k)
            Put(first + offsets[k], colour);
    } else if (MeshTier<kMiddleReach>::Holds(dx, dy)) {
        const auto& offsets = t.middle.offsets[MeshTier<kMiddleReach>::Index(dx, dy)];
        for (int k = 0; k < MeshTier<kMiddleReach>::kSlots; ++k)
            Put(first + offsets[k], colour);
    } else if (MeshTier<kLongReach>::Holds(dx, dy)) {
        const auto& offsets = t.large.offsets[MeshTier<kLongReach>::Index(dx, dy)];
        for (int k = 0; k < MeshTier<kLongReach>::kSlots; ++k)
            Put(first + offsets[k], colour);
    } else {
        // Writes the ends again, which changes nothing.
        RowsSink sink{pixels, stride, colour};
        raster::WalkLine(a, b, sink);
    }
}

// Pen patterns: the pixels the pen sets for a segment from (0, 0) to
// (dx, dy) in the border pen's width, made by the pen itself on a scratch
// raster large enough that nothing is clipped.  The pen's pixels are those
// whose centres lie within half its width of the segment, decided in
// integers relative to the first end, so they move with the segment as long
// as the edge clips nothing; segments near the edge are left to the pen.

inline constexpr int kPenSide = 2 * kPenReach + 1;
// How far outside a segment's bounding box the pen may set a pixel, and
// then some: a segment at least this far from every edge is not clipped.
inline constexpr int kPenMargin = kBorderPenWidth;

// The pen sets every pixel within half its width of either end; for the
// border pen (width 3) that is the 3 x 3 block around each end.
static_assert(kBorderPenWidth == 3);
inline constexpr std::uint32_t kEndBlock = 9;

struct PenTable {
    std::size_t stride = 0;
    bool made = false;
    // Pattern i holds the pixels first[i] .. first[i + 1] - 1.
    std::vector<std::uint32_t> first;
    std::vector<PixelPoint> pixels;
    std::vector<std::int32_t> offsets;
    // Whether every pattern ends with the whole block around its first end
    // (the pen's rule makes it so; checked rather than trusted).
    bool blockLast = false;
};

// The pen patterns for rows `stride` bytes apart, made at the first call.
// May throw std::bad_alloc, before anything of the table is replaced.
const PenTable& PenPatterns(std::size_t stride);

// Whether the pen's pattern may stand for the segment: short, and clear of
// every edge.  Differences in 64 bits: the ends may be anywhere in 32 bits.
inline bool PenPatternApplies(int width, int height, PixelPoint a, PixelPoint b)
{
    const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x;
    const std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
    return dx >= -kPenReach && dx <= kPenReach && dy >= -kPenReach && dy <= kPenReach &&
           std::min(a.x, b.x) >= kPenMargin && std::max(a.x, b.x) < width - kPenMargin &&
           std::min(a.y, b.y) >= kPenMargin && std::max(a.y, b.y) < height - kPenMargin;
}

// The pen's pixels of the segment from a to b; without the block around a
// when `joined`, for a segment that starts where the one before it in the
// same colour ended: that one's end set the block already.
inline void PenSegmentFromPattern(const PenTable& t, std::uint8_t* pixels, std::size_t stride, PixelPoint a,
                                  PixelPoint b, TRgb colour, bool joined)
{
    const int index = (b.y - a.y + kPenReach) * kPenSide + (b.x - a.x + kPenReach);
    std::uint8_t* origin =
        pixels + static_cast<std::size_t>(a.y) * stride + kBytesPerPixel * static_cast<std::size_t>(a.x);
    const std::int32_t* offsets = t.offsets.data();
    const std::uint32_t end = t.first[index + 1] - (joined && t.blockLast ? kEndBlock : 0);
    for (std::uint32_t k = t.first[index]; k < end; ++k)
        Put(origin + offsets[k], colour);
}

} // namespace core::fast::detail
