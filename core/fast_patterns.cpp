// The fast path's pixel tables, made by the rasteriser's walk and by the
// pen on a scratch raster, and the writers of one segment that the tests
// hold against RasterLine and PenLine.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fast_patterns.h"

namespace core::fast {

using namespace detail;

namespace {

// Sink for raster::WalkLine with the same Fetch and Put that RowsSink offers, but it notes
// coordinates instead of writing bytes. Fetch hands the row number back as the handle, so Put
// receives the row itself.
struct Recorder {
    std::array<PixelPoint, 2 * kLongReach + 2> pixels;
    int count = 0;
    std::int32_t Fetch(std::int32_t row) { return row; }
    void Put(std::int32_t row, std::int32_t column)
    {
        if (count < static_cast<int>(pixels.size()))
            pixels[count] = {column, row};
        ++count;
    }
};

// Walks from (0, 0) to every (dx, dy) within Reach, drops both ends and pads what is left to
// kSlots entries. Only coordinates are stored here; SetOffsets turns them into byte offsets.
template <int Reach>
void MakeTier(MeshTier<Reach>& tier)
{
    for (int dy = -Reach; dy <= Reach; ++dy) {
        for (int dx = -Reach; dx <= Reach; ++dx) {
            Recorder r;
            raster::WalkLine(PixelPoint{0, 0}, PixelPoint{dx, dy}, r);
            std::array<PixelPoint, MeshTier<Reach>::kSlots + 2> inner{};
            int n = 0;
            for (int k = 0; k < r.count; ++k) {
                const PixelPoint q = r.pixels[k];
                // With dx = dy = 0 both ends are the same pixel, so nothing is kept and n stays 0.
                const bool end = (q.x == 0 && q.y == 0) || (q.x == dx && q.y == dy);
                if (!end && n < static_cast<int>(inner.size()))
                    inner[n++] = q;
            }
            auto& slots = tier.pixels[MeshTier<Reach>::Index(dx, dy)];
            // Repeats the last inner pixel: in the small tier (4 slots), (3, 0) keeps (1, 0) and
            // (2, 0) and is stored as (1, 0), (2, 0), (2, 0), (2, 0). The test for n == 0 keeps
            // the index from becoming -1.
            for (int k = 0; k < MeshTier<Reach>::kSlots; ++k)
                slots[k] = n == 0 ? PixelPoint{0, 0} : inner[std::min(k, n - 1)];
        }
    }
}

// The arithmetic is signed because a pattern may run up or left of its first end: the pixel (2,
// -1) gives 2 * kBytesPerPixel - stride. The cast to 32 bits relies on the stride staying within
// kLargestStride.
template <int Reach>
void SetOffsets(MeshTier<Reach>& tier, std::size_t stride)
{
    for (std::size_t i = 0; i < tier.pixels.size(); ++i)
        for (int k = 0; k < MeshTier<Reach>::kSlots; ++k)
            tier.offsets[i][k] = static_cast<std::int32_t>(
                static_cast<std::ptrdiff_t>(tier.pixels[i][k].y) * static_cast<std::ptrdiff_t>(stride) +
                static_cast<std::ptrdiff_t>(kBytesPerPixel) * tier.pixels[i][k].x);
}

// One table serves all callers and holds offsets for one stride at a time. A call with another
// stride rewrites them in place, also for holders of an earlier reference.
MeshTable meshTable;

// Whether (x, y), taken from a segment's first end, lies in the block the
// pen sets around that end.
inline bool AroundFirstEnd(int x, int y) { return x >= -1 && x <= 1 && y >= -1 && y <= 1; }

PenTable penTable;

} // namespace

namespace detail {

const MeshTable& MeshPatterns(std::size_t stride)
{
    MeshTable& t = meshTable;
    if (!t.made) {
        MakeTier(t.small);
        MakeTier(t.middle);
        MakeTier(t.large);
        t.made = true;
        // Zero matches no real row distance, so the test below fills the offsets for the new
        // patterns.
        t.stride = 0;
    }
    if (t.stride != stride) {
        SetOffsets(t.small, stride);
        SetOffsets(t.middle, stride);
        SetOffsets(t.large, stride);
        t.stride = stride;
    }
    return t;
}

const PenTable& PenPatterns(std::size_t stride)
{
    PenTable& t = penTable;
    if (!t.made) {
        // With a reach of 17 and a margin of 3 the side is 41 and the centre 20. The far end then
        // falls between 3 and 37, which leaves the pen room on every side.
        constexpr int kSide = 2 * (kPenReach + kPenMargin) + 1;
        constexpr int kCentre = kPenReach + kPenMargin;
        std::vector<std::uint8_t> scratch(static_cast<std::size_t>(kSide) * kSide * kBytesPerPixel);
        std::vector<std::uint32_t> first;
        std::vector<PixelPoint> pixels;
        first.reserve(kPenSide * kPenSide + 1);
        TPen pen;
        // White sets every channel, so looking at a pixel's first byte is enough to tell whether
        // the pen touched it.
        pen.Color = 0xFFFFFF;
        pen.Width = kBorderPenWidth;
        for (int dy = -kPenReach; dy <= kPenReach; ++dy) {
            for (int dx = -kPenReach; dx <= kPenReach; ++dx) {
                // The raster is reused, and pixels left from the previous segment would be
                // recorded in this pattern too.
                std::fill(scratch.begin(), scratch.end(), 0);
                PenLine(scratch.data(), kSide * kBytesPerPixel, kSide, kSide, pen, kCentre, kCentre,
                        kCentre + dx, kCentre + dy);
                // Patterns are appended with dy outside and dx inside, the order
                // PenSegmentFromPattern indexes by: (0, 0) is 17 * 35 + 17 = 612.
                first.push_back(static_cast<std::uint32_t>(pixels.size()));
                // The block around the first end last, so that a pattern
                // without it is a prefix.
                for (const bool block : {false, true})
                    for (int y = 0; y < kSide; ++y)
                        for (int x = 0; x < kSide; ++x)
                            if (scratch[(static_cast<std::size_t>(y) * kSide + x) * kBytesPerPixel] != 0 &&
                                AroundFirstEnd(x - kCentre, y - kCentre) == block)
                                pixels.push_back({x - kCentre, y - kCentre});
            }
        }
        // A closing entry, so that first[i + 1] also ends the last pattern.
        first.push_back(static_cast<std::uint32_t>(pixels.size()));
        bool blockLast = true;
        for (std::size_t i = 0; i + 1 < first.size(); ++i) {
            std::uint32_t inBlock = 0;
            for (std::uint32_t k = first[i]; k < first[i + 1]; ++k)
                inBlock += AroundFirstEnd(pixels[k].x, pixels[k].y);
            // Block pixels were appended last, so a count of 9 means the pattern's tail is the
            // whole block. One pattern short of it turns the shortening of joined segments off for
            // all.
            blockLast = blockLast && inBlock == kEndBlock;
        }
        // The last allocation comes before the swaps, which cannot throw, so a failure leaves the
        // table as it was.
        std::vector<std::int32_t> offsets(pixels.size());
        t.first.swap(first);
        t.pixels.swap(pixels);
        t.offsets.swap(offsets);
        t.blockLast = blockLast;
        t.made = true;
        t.stride = 0;
    }
    if (t.stride != stride) {
        for (std::size_t i = 0; i < t.pixels.size(); ++i)
            t.offsets[i] = static_cast<std::int32_t>(
                static_cast<std::ptrdiff_t>(t.pixels[i].y) * static_cast<std::ptrdiff_t>(stride) +
                static_cast<std::ptrdiff_t>(kBytesPerPixel) * t.pixels[i].x);
        t.stride = stride;
    }
    return t;
}

} // namespace detail

// Writes both ends itself, because the patterns leave them out. Neither end is checked against the
// raster.
void WriteMeshSegment(std::uint8_t* pixels, std::size_t stride, PixelPoint a, PixelPoint b, TRgb colour)
{
    const MeshTable& t = MeshPatterns(stride);
    std::uint8_t* first =
        pixels + static_cast<std::size_t>(a.y) * stride + kBytesPerPixel * static_cast<std::size_t>(a.x);
    Put(first, colour);
    Put(pixels + static_cast<std::size_t>(b.y) * stride + kBytesPerPixel * static_cast<std::size_t>(b.x),
        colour);
    MeshSegmentInside(t, pixels, stride, first, a, b, colour);
}

bool WritePenSegment(std::uint8_t* pixels, std::size_t stride, int width, int height, PixelPoint a,
                     PixelPoint b, TRgb colour)
{
    // This test also keeps the pattern index in range, so it has to come before the table is used.
    if (!PenPatternApplies(width, height, a, b))
        return false;
    // Not joined: the segment stands alone, so the block around a must be written as well.
    PenSegmentFromPattern(PenPatterns(stride), pixels, stride, a, b, colour, false);
    return true;
}

} // namespace core::fast
