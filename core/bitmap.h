#pragma once
// The 24-bit bitmap that every picture is drawn into, with row access and a
// pen canvas; the one owner of a pixel's byte order.
//
// The bitmap keeps three bytes per pixel in the order blue, green, red, row 0
// on top.  The canvas draws synchronously into the same memory, so pixels
// written through ScanLine() and lines drawn with the pen land in the order
// of the calls.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace core {

// red + 256 * green + 65536 * blue
using TColor = std::uint32_t;

enum class TPixelFormat { pfDevice, pf24bit };

// One pixel's colour as callers name it: red, green, blue.
struct TRgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const TRgb&, const TRgb&) = default;
};

inline constexpr std::size_t kBytesPerPixel = 3;

// The only places that know the byte order of a pixel in memory.  `line` is
// a row from TBitmap::ScanLine(); no bounds are checked, so the drawing loops
// stay as tight as plain byte stores.
inline void StorePixel(std::uint8_t* line, std::size_t column, std::uint8_t red, std::uint8_t green,
                       std::uint8_t blue)
{
    std::uint8_t* pixel = line + kBytesPerPixel * column;
    pixel[0] = blue;
    pixel[1] = green;
    pixel[2] = red;
}

inline TRgb LoadPixel(const std::uint8_t* line, std::size_t column)
{
    const std::uint8_t* pixel = line + kBytesPerPixel * column;
    return {pixel[2], pixel[1], pixel[0]};
}

struct TPen {
    TColor Color = 0;
    int Width = 1;
};

class TBitmap;

// The pen's line from (x0, y0) to (x1, y1) in `pen`'s colour and width,
// clipped to a 24-bit raster of width x height pixels whose rows start
// `stride` bytes apart at `pixels`: what TCanvas::LineTo draws.  Exposed so
// that pixel patterns of pen lines can be made by the pen itself.
void PenLine(std::uint8_t* pixels, std::size_t stride, int width, int height, const TPen& pen, int x0, int y0,
             int x1, int y1);

class TCanvas {
public:
    explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}
    TPen Pen;
    void MoveTo(int x, int y);
    // A line from the pen position to (x, y) in the pen's colour and width,
    // clipped at the bitmap's edge; the pen position becomes (x, y).  Width 1:
    // the midpoint line, both ends included.  Wider: every pixel whose centre
    // lies within Width / 2 of the segment (round caps and joins, no
    // antialiasing).
    void LineTo(int x, int y);
    int PenX() const { return penX_; }
    int PenY() const { return penY_; }

private:
    TBitmap& bitmap_;
    int penX_ = 0;
    int penY_ = 0;
};

class TBitmap {
public:
    TBitmap();
    TPixelFormat PixelFormat() const { return format_; }
    void SetPixelFormat(TPixelFormat format);
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetWidth(int w);
    void SetHeight(int h);

    // The first byte of row `row` (0 on top).  Completes pending canvas drawing
    // first.  A row outside the bitmap throws std::out_of_range.
    std::uint8_t* ScanLine(int row);
    const std::uint8_t* ScanLine(int row) const;
    // Rows follow each other at this distance: row r starts at
    // ScanLine(0) + r * BytesPerLine().
    std::size_t BytesPerLine() const { return stride_; }
    // All rows, row 0 first, for encoders and displays; not counted as a
    // fetch, and null for an empty bitmap.
    const std::uint8_t* Pixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }
    // How many times ScanLine has been called (for tests of the row-address rule).
    std::size_t ScanLineFetches() const { return fetches_; }

    TCanvas& Canvas() { return *canvas_; }

    // Called with the byte count before every allocation of pixel memory; it
    // may throw std::bad_alloc (tests make allocations fail through it).
    using AllocationHook = void (*)(std::size_t bytes);
    static void SetAllocationHook(AllocationHook hook);

private:
    friend class TCanvas; // draws straight into pixels_
    // Sets format, width and height together with memory for them.  The
    // memory is allocated before anything is stored: when that fails
    // (std::bad_alloc) the bitmap stays exactly as it was.
    void Reallocate(TPixelFormat format, int width, int height);
    TPixelFormat format_ = TPixelFormat::pfDevice;
    int width_ = 0;
    int height_ = 0;
    std::size_t stride_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::unique_ptr<TCanvas> canvas_;
    mutable std::size_t fetches_ = 0;
};

// `into` becomes `from` enlarged `factor` (1 to 8) times, each pixel a
// factor x factor block of its colour (no smoothing).  Throws std::bad_alloc as
// TBitmap's sizing does.
void Enlarge(const TBitmap& from, int factor, TBitmap& into);

} // namespace core
