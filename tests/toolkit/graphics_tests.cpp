// The 24-bit bitmap, its row access, and the canvas pen.
#include <gtest/gtest.h>

#include <QColor>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/pixels.h"
#include "toolkit/graphics.h"

namespace {

using Pixel = std::pair<int, int>; // column, row
using PixelSet = std::set<Pixel>;

constexpr tk::TColor kInk = 0x00C08040; // red 0x40, green 0x80, blue 0xC0

void MakeBitmap(tk::TBitmap& bmp, int w, int h)
{
    bmp.SetPixelFormat(tk::TPixelFormat::pf24bit);
    bmp.SetWidth(w);
    bmp.SetHeight(h);
}

// Every byte of every row, padding included, set to `fill`.
void Fill(tk::TBitmap& bmp, std::uint8_t fill)
{
    for (int r = 0; r < bmp.Height(); ++r) {
        std::uint8_t* row = bmp.ScanLine(r);
        for (std::size_t i = 0; i < bmp.BytesPerLine(); ++i)
            row[i] = fill;
    }
}

// The pixels whose three bytes are exactly the ink's blue, green, red.
PixelSet Inked(tk::TBitmap& bmp, tk::TColor ink = kInk)
{
    PixelSet set;
    const tk::TRgb colour{static_cast<std::uint8_t>(ink & 0xFF), static_cast<std::uint8_t>((ink >> 8) & 0xFF),
                          static_cast<std::uint8_t>((ink >> 16) & 0xFF)};
    for (int r = 0; r < bmp.Height(); ++r)
        for (int c = 0; c < bmp.Width(); ++c)
            if (PixelAt(bmp, c, r) == colour)
                set.insert({c, r});
    return set;
}

void Line(tk::TBitmap& bmp, int width, int x0, int y0, int x1, int y1, tk::TColor ink = kInk)
{
    tk::TCanvas& canvas = bmp.Canvas();
    canvas.Pen.Color = ink;
    canvas.Pen.Width = width;
    canvas.MoveTo(x0, y0);
    canvas.LineTo(x1, y1);
}

// The textbook midpoint line with its running decision value (a tie keeps
// the minor coordinate), unclipped, from the first end to the second.
PixelSet ReferenceThinLine(int x0, int y0, int x1, int y1)
{
    PixelSet set;
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
    const bool xMajor = dx >= dy;
    const int major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    int x = x0, y = y0;
    int d = 2 * minor - major;
    set.insert({x, y});
    for (int i = 0; i < major; ++i) {
        if (xMajor)
            x += sx;
        else
            y += sy;
        if (d > 0) {
            if (xMajor)
                y += sy;
            else
                x += sx;
            d += 2 * (minor - major);
        } else {
            d += 2 * minor;
        }
        set.insert({x, y});
    }
    return set;
}

// Brute force: every pixel centre within width / 2 of the segment.
PixelSet ReferenceWideLine(int w, int h, int width, int ax, int ay, int bx, int by)
{
    PixelSet set;
    const long long dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const long long ex = x - ax, ey = y - ay, t = ex * dx + ey * dy;
            bool in;
            if (len2 == 0 || t <= 0) {
                in = 4 * (ex * ex + ey * ey) <= 1LL * width * width;
            } else if (t >= len2) {
                const long long fx = x - bx, fy = y - by;
                in = 4 * (fx * fx + fy * fy) <= 1LL * width * width;
            } else {
                const long long cross = ex * dy - ey * dx;
                in = 4 * cross * cross <= 1LL * width * width * len2;
            }
            if (in)
                set.insert({x, y});
        }
    return set;
}

PixelSet OnBitmap(const PixelSet& set, int w, int h)
{
    PixelSet out;
    for (const Pixel& p : set)
        if (p.first >= 0 && p.first < w && p.second >= 0 && p.second < h)
            out.insert(p);
    return out;
}

TEST(TBitmap, RowsArePaddedToFourBytesAndAddressedTopDown)
{
    const struct {
        int width;
        std::size_t stride;
    } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {10, 32}, {500, 1500}};
    for (const auto& c : cases) {
        tk::TBitmap bmp;
        MakeBitmap(bmp, c.width, 3);
        EXPECT_EQ(bmp.BytesPerLine(), c.stride) << "width " << c.width;
        EXPECT_EQ(bmp.ScanLine(1) - bmp.ScanLine(0), static_cast<std::ptrdiff_t>(c.stride));
        EXPECT_EQ(bmp.ScanLine(2) - bmp.ScanLine(1), static_cast<std::ptrdiff_t>(c.stride));
    }
}

TEST(TBitmap, SetUpAsTheViewWindowDoes)
{
    tk::TPicture picture;
    picture.NewBitmap();
    tk::TBitmap& bmp = picture.Bitmap();
    EXPECT_EQ(bmp.Width(), 0);
    EXPECT_EQ(bmp.Height(), 0);
    MakeBitmap(bmp, 500, 505);
    EXPECT_EQ(bmp.PixelFormat(), tk::TPixelFormat::pf24bit);
    EXPECT_EQ(bmp.Width(), 500);
    EXPECT_EQ(bmp.Height(), 505);
    EXPECT_EQ(bmp.BytesPerLine(), 1500u);
    // The last byte of the last row is addressable.
    bmp.ScanLine(504)[1499] = 7;
    EXPECT_EQ(bmp.ScanLine(504)[1499], 7);

    picture.NewBitmap();
    EXPECT_EQ(picture.Bitmap().Width(), 0);
    EXPECT_EQ(picture.Bitmap().Height(), 0);
}

TEST(TBitmap, ScanLineCountsEveryFetchAndRefusesRowsOutside)
{
    tk::TBitmap bmp;
    MakeBitmap(bmp, 4, 4);
    const std::size_t before = bmp.ScanLineFetches();
    bmp.ScanLine(0);
    bmp.ScanLine(3);
    std::as_const(bmp).ScanLine(2);
    EXPECT_EQ(bmp.ScanLineFetches(), before + 3);
    EXPECT_THROW(bmp.ScanLine(4), std::out_of_range);
    EXPECT_THROW(bmp.ScanLine(-1), std::out_of_range);
    EXPECT_EQ(bmp.ScanLineFetches(), before + 3);
}

TEST(TBitmap, ViewSharesTheMemoryInBlueGreenRedOrder)
{
    tk::TBitmap bmp;
    MakeBitmap(bmp, 3, 2);
    Fill(bmp, 0);
    std::uint8_t* row = bmp.ScanLine(1);
    row[3] = 1; // blue of column 1
    row[4] = 2; // green
    row[5] = 3; // red

    const QImage view = tk::ImageOf(bmp);
    EXPECT_EQ(view.format(), QImage::Format_BGR888);
    EXPECT_EQ(view.width(), 3);
    EXPECT_EQ(view.height(), 2);
    EXPECT_EQ(view.bytesPerLine(), static_cast<qsizetype>(bmp.BytesPerLine()));
    EXPECT_EQ(view.constBits(), bmp.ScanLine(0));
    EXPECT_EQ(view.pixelColor(1, 1), QColor(3, 2, 1));
    EXPECT_EQ(view.pixelColor(0, 0), QColor(0, 0, 0));

    // A later write shows through the same view.
    bmp.ScanLine(0)[2] = 200;
    EXPECT_EQ(view.pixelColor(0, 0), QColor(200, 0, 0));

    tk::TBitmap empty;
    EXPECT_TRUE(tk::ImageOf(empty).isNull());
}

// Allocations of more than this many bytes fail while the hook is set.
std::size_t gAllocationLimit = 0;

struct FailingAllocations {
    explicit FailingAllocations(std::size_t limit)
    {
        gAllocationLimit = limit;
        tk::TBitmap::SetAllocationHook([](std::size_t bytes) {
            if (bytes > gAllocationLimit)
                throw std::bad_alloc();
        });
    }
    ~FailingAllocations() { tk::TBitmap::SetAllocationHook(nullptr); }
};

TEST(TBitmap, AFailedAllocationLeavesTheBitmapAsItWas)
{
    tk::TBitmap bmp;
    MakeBitmap(bmp, 20, 10);
    for (int r = 0; r < 10; ++r)
        for (std::size_t i = 0; i < bmp.BytesPerLine(); ++i)
            bmp.ScanLine(r)[i] = static_cast<std::uint8_t>(r * 31 + i);
    const std::uint8_t* memory = bmp.ScanLine(0);

    FailingAllocations fail(1000);
    const struct {
        const char* what;
        void (*change)(tk::TBitmap&);
    } cases[] = {
        {"taller", [](tk::TBitmap& b) { b.SetHeight(505); }},
        {"wider", [](tk::TBitmap& b) { b.SetWidth(500); }},
        {"format", [](tk::TBitmap& b) { b.SetPixelFormat(tk::TPixelFormat::pfDevice); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "format")
            gAllocationLimit = 0; // even the same size fails now
        EXPECT_THROW(c.change(bmp), std::bad_alloc);
        EXPECT_EQ(bmp.Width(), 20);
        EXPECT_EQ(bmp.Height(), 10);
        EXPECT_EQ(bmp.BytesPerLine(), 60u);
        EXPECT_EQ(bmp.PixelFormat(), tk::TPixelFormat::pf24bit);
        EXPECT_EQ(bmp.ScanLine(0), memory);
        EXPECT_THROW(bmp.ScanLine(10), std::out_of_range);
        bool intact = true;
        for (int r = 0; r < 10; ++r)
            for (std::size_t i = 0; i < bmp.BytesPerLine(); ++i)
                intact = intact && bmp.ScanLine(r)[i] == static_cast<std::uint8_t>(r * 31 + i);
        EXPECT_TRUE(intact);
    }
}

// INT_MAX rows of INT_MAX pixels exceed what any vector can hold: that is
// as much a failed allocation as any other.
TEST(TBitmap, MoreThanMemoryCanHoldIsOutOfMemory)
{
    tk::TBitmap bmp;
    MakeBitmap(bmp, INT_MAX, 0);
    EXPECT_THROW(bmp.SetHeight(INT_MAX), std::bad_alloc);
    EXPECT_EQ(bmp.Height(), 0);
    EXPECT_EQ(bmp.Width(), INT_MAX);
}

TEST(TBitmap, PixelStoreAndLoadUseBlueGreenRedBytes)
{
    tk::TBitmap bmp;
    MakeBitmap(bmp, 3, 2);
    Fill(bmp, 0);
    std::uint8_t* row = bmp.ScanLine(1);
    tk::StorePixel(row, 2, 10, 20, 30);
    EXPECT_EQ(row[6], 30); // blue first
    EXPECT_EQ(row[7], 20);
    EXPECT_EQ(row[8], 10);
    EXPECT_EQ(row[5], 0); // the neighbours are untouched
    EXPECT_EQ(row[9], 0); // (padding)
    EXPECT_EQ(tk::ImageOf(bmp).pixelColor(2, 1), QColor(10, 20, 30));

    row[3] = 1; // blue of column 1
    row[4] = 2;
    row[5] = 3;
    const tk::TRgb read = tk::LoadPixel(row, 1);
    EXPECT_EQ(read.red, 3);
    EXPECT_EQ(read.green, 2);
    EXPECT_EQ(read.blue, 1);
    EXPECT_TRUE(tk::LoadPixel(bmp.ScanLine(1), 2) == (tk::TRgb{10, 20, 30}));
}

TEST(TCanvas, PenColourIsStoredAsBlueGreenRed)
{
    tk::TBitmap bmp;
    MakeBitmap(bmp, 4, 4);
    Fill(bmp, 255);
    Line(bmp, 1, 1, 1, 1, 1, 96 + 256 * 0 + 65536 * 64);
    const std::uint8_t* row = bmp.ScanLine(1);
    EXPECT_EQ(row[3], 64);
    EXPECT_EQ(row[4], 0);
    EXPECT_EQ(row[5], 96);
    // Its neighbours are untouched.
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[6], 255);
}

TEST(TCanvas, ThinLinesFollowTheMidpointRule)
{
    const struct {
        int x0, y0, x1, y1;
        PixelSet pixels;
    } cases[] = {
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {5, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}}, // ties keep the row
        {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        {3, 4, 8, 4, {{3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}}},
        {3, 9, 3, 4, {{3, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 8}, {3, 9}}},
        {7, 7, 7, 7, {{7, 7}}},
    };
    for (const auto& c : cases) {
        for (int width : {1, 0}) {
            tk::TBitmap bmp;
            MakeBitmap(bmp, 12, 12);
            Fill(bmp, 0);
            Line(bmp, width, c.x0, c.y0, c.x1, c.y1);
            EXPECT_EQ(Inked(bmp), c.pixels)
                << "(" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ") width " << width;
            EXPECT_EQ(bmp.Canvas().PenX(), c.x1);
            EXPECT_EQ(bmp.Canvas().PenY(), c.y1);
        }
    }
}

TEST(TCanvas, LineToContinuesFromThePenPosition)
{
    tk::TBitmap bmp;
    MakeBitmap(bmp, 8, 8);
    Fill(bmp, 0);
    tk::TCanvas& canvas = bmp.Canvas();
    canvas.Pen.Color = kInk;
    canvas.MoveTo(1, 1);
    canvas.LineTo(4, 1);
    canvas.LineTo(4, 3);
    EXPECT_EQ(Inked(bmp), (PixelSet{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}}));
}

// Lines with ends on and off a small bitmap against the unclipped textbook
// line: clipping must keep exactly the pixels that lie on the bitmap.
TEST(TCanvas, ClippedThinLinesKeepExactlyTheOnBitmapPixels)
{
    constexpr int W = 17, H = 11;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> coord(-25, 40);
    for (int n = 0; n < 2000; ++n) {
        const int x0 = coord(random), y0 = coord(random), x1 = coord(random), y1 = coord(random);
        tk::TBitmap bmp;
        MakeBitmap(bmp, W, H);
        Fill(bmp, 0);
        Line(bmp, 1, x0, y0, x1, y1);
        ASSERT_EQ(Inked(bmp), OnBitmap(ReferenceThinLine(x0, y0, x1, y1), W, H))
            << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ")";
    }
}

TEST(TCanvas, WideLinesAreCapsules)
{
    constexpr int W = 19, H = 13;
    std::mt19937 random(777);
    std::uniform_int_distribution<int> coord(-15, 35);
    std::uniform_int_distribution<int> widths(2, 9);
    for (int n = 0; n < 1500; ++n) {
        const int width = widths(random);
        const int x0 = coord(random), y0 = coord(random), x1 = coord(random), y1 = coord(random);
        tk::TBitmap bmp;
        MakeBitmap(bmp, W, H);
        Fill(bmp, 0);
        Line(bmp, width, x0, y0, x1, y1);
        ASSERT_EQ(Inked(bmp), ReferenceWideLine(W, H, width, x0, y0, x1, y1))
            << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ") width " << width;
    }
}

TEST(TCanvas, ThreePixelPenShapes)
{
    tk::TBitmap bmp;
    MakeBitmap(bmp, 12, 12);

    // Horizontal: three rows thick; the round end reaches one pixel beyond
    // each end point on the middle rows, not two.
    Fill(bmp, 0);
    Line(bmp, 3, 2, 5, 8, 5);
    PixelSet expected;
    for (int y = 4; y <= 6; ++y)
        for (int x = 1; x <= 9; ++x)
            expected.insert({x, y});
    EXPECT_EQ(Inked(bmp), expected);

    // A point: the whole 3 x 3 block around it.
    Fill(bmp, 0);
    Line(bmp, 3, 6, 6, 6, 6);
    expected.clear();
    for (int y = 5; y <= 7; ++y)
        for (int x = 5; x <= 7; ++x)
            expected.insert({x, y});
    EXPECT_EQ(Inked(bmp), expected);
}

TEST(TCanvas, WideEndsAreRoundNotSquare)
{
    tk::TBitmap bmp;
    MakeBitmap(bmp, 14, 11);
    Fill(bmp, 0);
    Line(bmp, 5, 5, 5, 9, 5);
    const PixelSet inked = Inked(bmp);
    EXPECT_TRUE(inked.count({5, 3}));  // above the end point, 2 away
    EXPECT_TRUE(inked.count({3, 4}));  // sqrt(5) from the end point
    EXPECT_FALSE(inked.count({3, 3})); // sqrt(8): a square cap would cover it
    EXPECT_FALSE(inked.count({2, 5})); // 3 beyond the end point
    EXPECT_FALSE(inked.count({5, 2}));
}

TEST(TCanvas, SegmentAcrossTheEdgeWritesNothingOutside)
{
    // Width 10: 30 bytes of pixels and 2 bytes of padding per row.
    for (int width : {1, 3, 6}) {
        tk::TBitmap bmp;
        MakeBitmap(bmp, 10, 8);
        Fill(bmp, 0xAA);
        Line(bmp, width, -5, 3, 15, 5);
        Line(bmp, width, 4, -9, 6, 20);
        for (int r = 0; r < 8; ++r) {
            const std::uint8_t* row = bmp.ScanLine(r);
            EXPECT_EQ(row[30], 0xAA) << "padding of row " << r << ", width " << width;
            EXPECT_EQ(row[31], 0xAA) << "padding of row " << r << ", width " << width;
        }
        // Both lines reach the edges they cross.
        const PixelSet inked = Inked(bmp);
        bool left = false, right = false, top = false, bottom = false;
        for (const Pixel& p : inked) {
            left |= p.first == 0;
            right |= p.first == 9;
            top |= p.second == 0;
            bottom |= p.second == 7;
        }
        EXPECT_TRUE(left && right && top && bottom) << "width " << width;
    }
}

TEST(TCanvas, FarAwayEndsAreClippedWithoutOverflow)
{
    constexpr int N = 50;
    const struct {
        int width;
        int x0, y0, x1, y1;
        int maxDiagonalOffset; // -1: not a diagonal case
    } cases[] = {
        {1, -2000000000, -2000000000, 2000000000, 2000000000, 0},
        {3, -2000000000, -2000000000, 2000000000, 2000000000, 2},
        {1, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0},
        {3, INT_MAX, INT_MAX, INT_MIN, INT_MIN, 2},
        {7, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 4},
    };
    for (const auto& c : cases) {
        tk::TBitmap bmp;
        MakeBitmap(bmp, N, N);
        Fill(bmp, 0);
        Line(bmp, c.width, c.x0, c.y0, c.x1, c.y1);
        // The line is y = x (within rounding of a 2^32 long run, exact here):
        // every pixel with |x - y| <= offset, where offset follows from the
        // distance rule |x - y| / sqrt(2) <= width / 2.
        PixelSet expected;
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x)
                if (std::abs(x - y) <= c.maxDiagonalOffset)
                    expected.insert({x, y});
        EXPECT_EQ(Inked(bmp), expected) << "width " << c.width << " from " << c.x0;
    }

    // Nearly horizontal across 4e9 columns: column 0 is exactly half-way,
    // a tie, so it keeps the start's row; from column 1 on the line is on
    // the end's row.
    tk::TBitmap bmp;
    MakeBitmap(bmp, N, N);
    Fill(bmp, 0);
    Line(bmp, 1, -2000000000, 25, 2000000000, 26);
    PixelSet expected{{0, 25}};
    for (int x = 1; x < N; ++x)
        expected.insert({x, 26});
    EXPECT_EQ(Inked(bmp), expected);

    // Far away and missing the bitmap: nothing.
    for (int width : {1, 3, INT_MAX / 4}) {
        Fill(bmp, 0);
        Line(bmp, width, -2000000000, -2000000000, -2000000000, 2000000000);
        Line(bmp, width, 2000000000, -2000000000, -2000000000, -2000000000);
        EXPECT_TRUE(Inked(bmp).empty()) << "width " << width;
    }
}

TEST(TCanvas, DrawingOnAnEmptyBitmapOnlyMovesThePen)
{
    tk::TBitmap bmp;
    Line(bmp, 3, 0, 0, 5, 5);
    EXPECT_EQ(bmp.Canvas().PenX(), 5);
    EXPECT_EQ(bmp.Canvas().PenY(), 5);
}

} // namespace
