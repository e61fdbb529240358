#include "bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace core {

namespace {

// 128-bit integers keep the pen arithmetic exact for any pair of int32
// endpoints: differences reach 2^32, their products 2^65.
using I128 = __int128;
using U128 = unsigned __int128;

std::int64_t Abs64(std::int64_t v) { return v < 0 ? -v : v; }

// Converts a double to an integer in [lo, hi]; NaN goes to lo.
std::int64_t ClampToRange(double v, std::int64_t lo, std::int64_t hi)
{
    if (!(v >= static_cast<double>(lo)))
        return lo;
    if (v >= static_cast<double>(hi))
        return hi;
    return static_cast<std::int64_t>(v);
}

TBitmap::AllocationHook allocationHook = nullptr;

} // namespace

// ---------------------------------------------------------------------------
// TBitmap

TBitmap::TBitmap() : canvas_(std::make_unique<TCanvas>(*this)) {}

void TBitmap::SetAllocationHook(AllocationHook hook) { allocationHook = hook; }

void TBitmap::SetPixelFormat(TPixelFormat format) { Reallocate(format, width_, height_); }

void TBitmap::SetWidth(int w) { Reallocate(format_, std::max(w, 0), height_); }

void TBitmap::SetHeight(int h) { Reallocate(format_, width_, std::max(h, 0)); }

void TBitmap::Reallocate(TPixelFormat format, int width, int height)
{
    // Whatever the pixel format, the memory is kept as 24-bit rows: the
    // program only ever asks for 24 bits, and the row rule then holds for
    // every bitmap handed out.  Rows are padded to a multiple of 4 bytes.
    const std::size_t stride =
        (static_cast<std::size_t>(width) * kBytesPerPixel + 3) & ~static_cast<std::size_t>(3);
    // At most about 2^63 bytes: no overflow in size_t.
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    if (allocationHook)
        allocationHook(bytes);
    // More than a vector can hold is as much out of memory as a failed allocation.
    if (bytes > pixels_.max_size())
        throw std::bad_alloc();
    std::vector<std::uint8_t> pixels(bytes, 0);

    // Nothing below can fail.
    pixels_.swap(pixels);
    format_ = format;
    width_ = width;
    height_ = height;
    stride_ = stride;
}

std::uint8_t* TBitmap::ScanLine(int row)
{
    return const_cast<std::uint8_t*>(std::as_const(*this).ScanLine(row));
}

const std::uint8_t* TBitmap::ScanLine(int row) const
{
    // A row handed out must show everything drawn before through the canvas.
    // The canvas draws synchronously, so nothing is pending here; were it
    // ever to batch its drawing, the batch would have to be flushed here.
    if (row < 0 || row >= height_)
        throw std::out_of_range("Scan line index out of range");
    ++fetches_;
    return pixels_.data() + static_cast<std::size_t>(row) * stride_;
}

// ---------------------------------------------------------------------------
// TCanvas

void TCanvas::MoveTo(int x, int y)
{
    penX_ = x;
    penY_ = y;
}

namespace {

struct Target {
    std::uint8_t* pixels;
    std::size_t stride;
    std::int64_t width;
    std::int64_t height;
    std::uint8_t blue, green, red;

    void Put(std::int64_t x, std::int64_t y) const
    {
        StorePixel(pixels + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(x), red, green,
                   blue);
    }
};

// The midpoint line from (x0, y0) to (x1, y1), both ends included.  Step i
// along the major axis moves the minor axis by round(i * minor / major),
// a half rounding towards the start (the midpoint rule's tie keeps the
// minor coordinate).  Only steps whose major coordinate is on the bitmap are
// visited, so far-away endpoints cost nothing.
// The view window keeps a midpoint line of its own (raster::WalkLine) because
// its lines are dropped whole when an end is outside and are walked left to
// right, while a pen line is clipped at the edge and walked from the pen
// position.
void ThinLine(const Target& t, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1)
{
    const std::int64_t dx = x1 - x0;
    const std::int64_t dy = y1 - y0;
    const bool xMajor = Abs64(dx) >= Abs64(dy);
    const std::int64_t n = xMajor ? Abs64(dx) : Abs64(dy);
    const std::int64_t m = xMajor ? Abs64(dy) : Abs64(dx);
    const std::int64_t majorStart = xMajor ? x0 : y0;
    const std::int64_t minorStart = xMajor ? y0 : x0;
    const std::int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const std::int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const std::int64_t majorSize = xMajor ? t.width : t.height;
    const std::int64_t minorSize = xMajor ? t.height : t.width;

    // Steps i in [0, n] with majorStart + majorStep * i in [0, majorSize - 1].
    std::int64_t iFirst = 0;
    std::int64_t iLast = n;
    if (majorStep > 0) {
        iFirst = std::max(iFirst, -majorStart);
        iLast = std::min(iLast, majorSize - 1 - majorStart);
    } else {
        iFirst = std::max(iFirst, majorStart - (majorSize - 1));
        iLast = std::min(iLast, majorStart);
    }
    if (iFirst > iLast)
        return;

    if (n == 0) {
        if (minorStart >= 0 && minorStart < minorSize)
            xMajor ? t.Put(majorStart, minorStart) : t.Put(minorStart, majorStart);
        return;
    }

    // minor offset at step i = floor((2 i m + n - 1) / (2 n)), kept as a
    // quotient and remainder and advanced by 2 m per step.
    const std::int64_t den = 2 * n;
    const I128 num = static_cast<I128>(2) * iFirst * m + (n - 1);
    std::int64_t q = static_cast<std::int64_t>(num / den);
    std::int64_t r = static_cast<std::int64_t>(num % den);
    for (std::int64_t i = iFirst; i <= iLast; ++i) {
        const std::int64_t major = majorStart + majorStep * i;
        const std::int64_t minor = minorStart + minorStep * q;
        if (minor >= 0 && minor < minorSize)
            xMajor ? t.Put(major, minor) : t.Put(minor, major);
        r += 2 * m;
        if (r >= den) {
            r -= den;
            ++q;
        }
    }
}

// Is the pixel centre (px, py) within width / 2 of the segment a-b?  Exact:
// 4 * distance^2 <= width^2 is decided in integers.
bool InCapsule(std::int64_t px, std::int64_t py, std::int64_t ax, std::int64_t ay, std::int64_t bx,
               std::int64_t by, U128 width2)
{
    const I128 dx = bx - ax;
    const I128 dy = by - ay;
    const I128 ex = px - ax;
    const I128 ey = py - ay;
    const I128 len2 = dx * dx + dy * dy;
    const I128 t = ex * dx + ey * dy;
    if (len2 == 0 || t <= 0)
        return static_cast<U128>(4 * (ex * ex + ey * ey)) <= width2;
    if (t >= len2) {
        const I128 fx = px - bx;
        const I128 fy = py - by;
        return static_cast<U128>(4 * (fx * fx + fy * fy)) <= width2;
    }
    // Inside the band: distance = |cross| / |d|.  width^2 * len2 < 2^127, so
    // a |cross| of 2^63 or more is outside for certain and 4 * cross^2 fits.
    const I128 cross = ex * dy - ey * dx;
    const U128 c = static_cast<U128>(cross < 0 ? -cross : cross);
    if (c >= (static_cast<U128>(1) << 63))
        return false;
    return 4 * c * c <= width2 * static_cast<U128>(len2);
}

// Every pixel whose centre lies within width / 2 of the segment.  The loop
// runs along the longer axis over the bitmap's part of the bounding box and,
// across it, only over the band around the line (with a margin, since that
// band is estimated in double); the exact test decides each pixel.
void WideLine(const Target& t, std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by,
              std::int64_t width)
{
    const U128 width2 = static_cast<U128>(width) * static_cast<U128>(width);
    // No pixel centre lies more than width / 2 from the segment along an axis.
    const std::int64_t reach = width / 2;
    const std::int64_t xLo = std::max<std::int64_t>(std::min(ax, bx) - reach, 0);
    const std::int64_t xHi = std::min<std::int64_t>(std::max(ax, bx) + reach, t.width - 1);
    const std::int64_t yLo = std::max<std::int64_t>(std::min(ay, by) - reach, 0);
    const std::int64_t yHi = std::min<std::int64_t>(std::max(ay, by) + reach, t.height - 1);
    if (xLo > xHi || yLo > yHi)
        return;

    const std::int64_t dx = bx - ax;
    const std::int64_t dy = by - ay;
    if (dx == 0 && dy == 0) {
        for (std::int64_t y = yLo; y <= yHi; ++y)
            for (std::int64_t x = xLo; x <= xHi; ++x)
                if (InCapsule(x, y, ax, ay, bx, by, width2))
                    t.Put(x, y);
        return;
    }

    const bool xMajor = Abs64(dx) >= Abs64(dy);
    const double len = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    const double slope = xMajor ? static_cast<double>(dy) / static_cast<double>(dx)
                                : static_cast<double>(dx) / static_cast<double>(dy);
    // Half the band's extent across the major axis: (width / 2) * len / |major|.
    const double half =
        0.5 * static_cast<double>(width) * len / static_cast<double>(xMajor ? Abs64(dx) : Abs64(dy));
    const std::int64_t lo = xMajor ? xLo : yLo;
    const std::int64_t hi = xMajor ? xHi : yHi;
    const std::int64_t crossLo = xMajor ? yLo : xLo;
    const std::int64_t crossHi = xMajor ? yHi : xHi;
    for (std::int64_t s = lo; s <= hi; ++s) {
        const double centre = xMajor ? static_cast<double>(ay) + static_cast<double>(s - ax) * slope
                                     : static_cast<double>(ax) + static_cast<double>(s - ay) * slope;
        const std::int64_t from = ClampToRange(std::floor(centre - half) - 2, crossLo, crossHi);
        const std::int64_t to = ClampToRange(std::ceil(centre + half) + 2, crossLo, crossHi);
        for (std::int64_t c = from; c <= to; ++c) {
            const std::int64_t x = xMajor ? s : c;
            const std::int64_t y = xMajor ? c : s;
            if (InCapsule(x, y, ax, ay, bx, by, width2))
                t.Put(x, y);
        }
    }
}

} // namespace

void PenLine(std::uint8_t* pixels, std::size_t stride, int width, int height, const TPen& pen, int x0, int y0,
             int x1, int y1)
{
    if (width == 0 || height == 0)
        return;
    Target t{};
    t.pixels = pixels;
    t.stride = stride;
    t.width = width;
    t.height = height;
    t.red = static_cast<std::uint8_t>(pen.Color & 0xFFu);
    t.green = static_cast<std::uint8_t>((pen.Color >> 8) & 0xFFu);
    t.blue = static_cast<std::uint8_t>((pen.Color >> 16) & 0xFFu);

    if (pen.Width <= 1)
        ThinLine(t, x0, y0, x1, y1);
    else
        WideLine(t, x0, y0, x1, y1, pen.Width);
}

void TCanvas::LineTo(int x, int y)
{
    const int fromX = penX_;
    const int fromY = penY_;
    penX_ = x;
    penY_ = y;
    PenLine(bitmap_.pixels_.data(), bitmap_.BytesPerLine(), bitmap_.Width(), bitmap_.Height(), Pen, fromX,
            fromY, x, y);
}

void Enlarge(const TBitmap& from, int factor, TBitmap& into)
{
    if (factor < 1 || factor > 8)
        throw std::out_of_range("an enlargement is 1 to 8 times");
    into.SetPixelFormat(TPixelFormat::pf24bit);
    into.SetWidth(from.Width() * factor);
    into.SetHeight(from.Height() * factor);
    for (int y = 0; y < from.Height(); ++y) {
        const std::uint8_t* source = from.ScanLine(y);
        std::uint8_t* first = into.ScanLine(y * factor);
        for (int x = 0; x < from.Width(); ++x) {
            const TRgb c = LoadPixel(source, static_cast<std::size_t>(x));
            for (int k = 0; k < factor; ++k)
                StorePixel(first, static_cast<std::size_t>(x * factor + k), c.red, c.green, c.blue);
        }
        for (int k = 1; k < factor; ++k)
            std::memcpy(into.ScanLine(y * factor + k), first,
                        kBytesPerPixel * static_cast<std::size_t>(into.Width()));
    }
}

} // namespace core
