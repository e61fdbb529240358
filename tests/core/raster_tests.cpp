// The own line rasteriser: pixels in order of writing, acceptance, byte
// order, the row-address rule, and agreement with an independent reference.
//
// The order of writing is observed through the pixel walk with a recording
// sink; RasterLine itself is checked on the bitmap (pixel set, colour bytes,
// row fetches) against the same expectations.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/raster_walk.h"
#include "tests/support/plotter_fixture.h"

namespace {

bool operator==(const PixelPoint& a, const PixelPoint& b) { return a.x == b.x && a.y == b.y; }

std::string Text(const std::vector<PixelPoint>& pixels)
{
    std::ostringstream s;
    for (const PixelPoint& p : pixels)
        s << '(' << p.x << ", " << p.y << ") ";
    return s.str();
}

// Records row fetches and pixel writes in their order.
struct Recorder {
    std::vector<std::int32_t> fetches;
    std::vector<PixelPoint> writes;
    std::int32_t Fetch(std::int32_t row)
    {
        fetches.push_back(row);
        return row;
    }
    void Put(std::int32_t row, std::int32_t column) { writes.push_back({column, row}); }
};

Recorder Walk(PixelPoint a, PixelPoint b)
{
    Recorder r;
    raster::WalkLine(a, b, r);
    return r;
}

// Independent reference: from the left end (the first argument when the
// line is vertical), one pixel per step along the longer axis; the offset
// along the shorter axis is the exact offset minor * k / major rounded to the
// nearest integer, a half rounding back towards the start.
std::vector<PixelPoint> Reference(PixelPoint a, PixelPoint b)
{
    if (b.x < a.x)
        std::swap(a, b);
    const long dx = b.x - a.x;
    const long dy = b.y - a.y;
    const long ady = std::labs(dy);
    const long sy = dy < 0 ? -1 : 1;
    const long n = std::max(dx, ady);
    std::vector<PixelPoint> out;
    for (long k = 0; k <= n; ++k) {
        if (n == 0) {
            out.push_back(a);
        } else if (dx >= ady) {
            const long j = long(std::ceil(double(2 * ady * k - dx) / double(2 * dx)));
            out.push_back({std::int32_t(a.x + k), std::int32_t(a.y + sy * j)});
        } else {
            const long j = long(std::ceil(double(2 * dx * k - ady) / double(2 * ady)));
            out.push_back({std::int32_t(a.x + j), std::int32_t(a.y + sy * k)});
        }
    }
    return out;
}

bool Inside(PixelPoint p) { return p.x >= 0 && p.x < 500 && p.y >= 0 && p.y < 505; }

// The outcome every accepted line must have, whatever its direction.
void ExpectLineShape(PixelPoint a, PixelPoint b, const std::vector<PixelPoint>& w)
{
    const PixelPoint first = (b.x < a.x) ? b : a;
    const PixelPoint last = (b.x < a.x) ? a : b;
    const long n = std::max(std::labs(long(b.x) - a.x), std::labs(long(b.y) - a.y));
    ASSERT_EQ(long(w.size()), n + 1);
    EXPECT_TRUE(w.front() == first);
    EXPECT_TRUE(w.back() == last);
    for (std::size_t i = 1; i < w.size(); ++i) {
        const int cx = std::abs(w[i].x - w[i - 1].x);
        const int cy = std::abs(w[i].y - w[i - 1].y);
        ASSERT_TRUE(cx <= 1 && cy <= 1 && cx + cy > 0) << "not an 8-neighbour at " << i;
    }
}

struct Listed {
    PixelPoint a, b;
    std::vector<PixelPoint> pixels; // in order of writing
};

std::vector<Listed> ListedLines()
{
    std::vector<Listed> t = {
        {{0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {{5, 2}, {0, 0}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {{0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}}, // ties keep the row
        {{0, 2}, {4, 0}, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}}},
        {{0, 0}, {6, 4}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {6, 4}}},
        {{0, 0}, {2, 5}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {{2, 5}, {0, 0}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {{0, 5}, {2, 0}, {{0, 5}, {0, 4}, {1, 3}, {1, 2}, {2, 1}, {2, 0}}},
        {{2, 0}, {0, 5}, {{0, 5}, {0, 4}, {1, 3}, {1, 2}, {2, 1}, {2, 0}}},
        {{0, 0}, {1, 2}, {{0, 0}, {0, 1}, {1, 2}}},
        {{0, 2}, {1, 0}, {{0, 2}, {0, 1}, {1, 0}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{3, 0}, {0, 3}, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        {{0, 3}, {3, 0}, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        {{7, 7}, {7, 7}, {{7, 7}}},
        {{3, 4}, {8, 4}, {{3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}}},
        {{8, 4}, {3, 4}, {{3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}}},
        {{3, 4}, {3, 9}, {{3, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 8}, {3, 9}}},
        {{3, 9}, {3, 4}, {{3, 9}, {3, 8}, {3, 7}, {3, 6}, {3, 5}, {3, 4}}},
        {{499, 504}, {499, 504}, {{499, 504}}},
    };
    Listed topRow{{0, 0}, {499, 0}, {}};
    for (int c = 0; c < 500; ++c)
        topRow.pixels.push_back({c, 0});
    t.push_back(topRow);
    return t;
}

} // namespace

using Rasteriser = PlotterTest;

TEST_F(Rasteriser, ListedLinesInOrderOfWriting)
{
    for (const Listed& line : ListedLines()) {
        SCOPED_TRACE(testing::Message() << "from (" << line.a.x << ", " << line.a.y << ") to (" << line.b.x
                                        << ", " << line.b.y << ")");
        const Recorder r = Walk(line.a, line.b);
        EXPECT_EQ(Text(r.writes), Text(line.pixels));

        // RasterLine writes exactly these pixels into the bitmap, in the
        // given colour, and fetches rows as the walk does.
        View().ClearImage(255, 255, 255);
        const std::size_t before = Bitmap().ScanLineFetches();
        View().RasterLine(line.a, line.b, 10, 20, 30);
        EXPECT_EQ(Bitmap().ScanLineFetches() - before, r.fetches.size());
        std::vector<PixelPoint> expected = line.pixels;
        std::sort(expected.begin(), expected.end(),
                  [](PixelPoint p, PixelPoint q) { return p.y != q.y ? p.y < q.y : p.x < q.x; });
        const std::vector<PixelPoint> written = NonWhitePixels();
        EXPECT_EQ(Text(written), Text(expected));
        for (const PixelPoint& p : written)
            EXPECT_EQ(Bytes(p.x, p.y), (std::array<std::uint8_t, 3>{30, 20, 10}));
    }
}

TEST_F(Rasteriser, LineWithAnEndOutsideIsDroppedWhole)
{
    const PixelPoint cases[][2] = {
        // Each of the eight bounds failing alone, then a few more.
        {{-1, 0}, {5, 5}},
        {{500, 3}, {495, 3}},
        {{0, -1}, {0, 3}},
        {{3, 505}, {3, 500}},
        {{5, 5}, {-1, 5}},
        {{0, 0}, {500, 0}},
        {{4, 4}, {4, -1}},
        {{0, 0}, {0, 505}},
        {{10, 504}, {10, 505}},
        {{499, 0}, {500, 504}},
        {{-3, -3}, {-3, -3}},
        {{-2147483647 - 1, 0}, {0, 0}},
        {{0, 0}, {2147483647, 2147483647}},
    };
    for (const auto& c : cases) {
        const std::size_t before = Bitmap().ScanLineFetches();
        View().RasterLine(c[0], c[1], 0, 0, 0);
        EXPECT_EQ(Bitmap().ScanLineFetches(), before);
        EXPECT_EQ(FirstNonWhite(), "")
            << "(" << c[0].x << ", " << c[0].y << ") to (" << c[1].x << ", " << c[1].y << ")";
    }
}

TEST_F(Rasteriser, PixelBytesAreBlueGreenRed)
{
    View().RasterLine({4, 6}, {4, 6}, 200, 0, 0);
    EXPECT_EQ(Bytes(4, 6), (std::array<std::uint8_t, 3>{0, 0, 200}));
    View().RasterLine({5, 6}, {5, 6}, 1, 2, 3);
    EXPECT_EQ(Bytes(5, 6), (std::array<std::uint8_t, 3>{3, 2, 1}));
    // Neighbouring bytes are untouched.
    EXPECT_TRUE(IsWhite(3, 6));
    EXPECT_TRUE(IsWhite(6, 6));
}

// Cases 1 to 5 and 7 fetch a row for every pixel; cases 6, 8 and 9 fetch A's
// row again when the run starts and then only when the row changes.
TEST_F(Rasteriser, RowAddressesAreFetchedByTheRowRule)
{
    struct Case {
        const char* name;
        PixelPoint a, b;
        std::size_t fetches;
    };
    const Case cases[] = {
        {"horizontal, 10 pixels", {20, 30}, {29, 30}, 2},
        {"vertical down, 6 pixels", {3, 4}, {3, 9}, 6},
        {"vertical up, 6 pixels", {3, 9}, {3, 4}, 6},
        {"single pixel", {7, 7}, {7, 7}, 1},
        {"diagonal down", {0, 0}, {3, 3}, 4},
        {"diagonal up", {0, 3}, {3, 0}, 4},
        {"steep down", {0, 0}, {2, 5}, 6},
        {"steep up", {0, 5}, {2, 0}, 6},
        {"shallow down, 2 row changes", {0, 0}, {5, 2}, 1 + 1 + 2},
        {"shallow up, 2 row changes", {0, 2}, {4, 0}, 1 + 1 + 2},
        {"shallow down, 100 row changes", {0, 0}, {499, 100}, 1 + 1 + 100},
        {"whole top row", {0, 0}, {499, 0}, 2},
    };
    for (const Case& c : cases) {
        const std::size_t before = Bitmap().ScanLineFetches();
        View().RasterLine(c.a, c.b, 0, 0, 0);
        EXPECT_EQ(Bitmap().ScanLineFetches() - before, c.fetches) << c.name;
    }

    // Which rows: a shallow run holds A's row fetched a second time.
    EXPECT_EQ(Walk({0, 0}, {5, 2}).fetches, (std::vector<std::int32_t>{0, 0, 1, 2}));
    EXPECT_EQ(Walk({5, 2}, {0, 0}).fetches, (std::vector<std::int32_t>{0, 0, 1, 2}));
    EXPECT_EQ(Walk({0, 2}, {4, 0}).fetches, (std::vector<std::int32_t>{2, 2, 1, 0}));
    EXPECT_EQ(Walk({8, 4}, {3, 4}).fetches, (std::vector<std::int32_t>{4, 4}));
    EXPECT_EQ(Walk({0, 0}, {2, 5}).fetches, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
}

// Every line between the points of a small grid, in both directions, and a
// large pseudo-random set of lines: the walk's pixels, in order, are the
// reference's, and have the shape of a line.
TEST_F(Rasteriser, WalkAgreesWithTheReference)
{
    std::vector<std::pair<PixelPoint, PixelPoint>> lines;
    for (int ax = 0; ax < 6; ++ax)
        for (int ay = 0; ay < 6; ++ay)
            for (int bx = 0; bx < 6; ++bx)
                for (int by = 0; by < 6; ++by)
                    lines.push_back({{ax, ay}, {bx, by}});
    std::mt19937 random(20050314);
    std::uniform_int_distribution<int> column(0, 499);
    std::uniform_int_distribution<int> row(0, 504);
    std::uniform_int_distribution<int> shortStep(-12, 12);
    for (int i = 0; i < 100000; ++i) {
        const PixelPoint a{column(random), row(random)};
        if (i % 2 == 0) {
            lines.push_back({a, {column(random), row(random)}});
        } else { // short lines, where ties and the case borders lie close
            const PixelPoint b{a.x + shortStep(random), a.y + shortStep(random)};
            if (Inside(b))
                lines.push_back({a, b});
        }
    }
    for (const auto& [a, b] : lines) {
        const Recorder r = Walk(a, b);
        SCOPED_TRACE(testing::Message()
                     << "from (" << a.x << ", " << a.y << ") to (" << b.x << ", " << b.y << ")");
        ExpectLineShape(a, b, r.writes);
        ASSERT_EQ(Text(r.writes), Text(Reference(a, b)));
    }
}

// RasterLine on the bitmap over pseudo-random ends (some outside) and a grid
// reaching the image's edges: an accepted line sets exactly the reference's
// pixels, a dropped one nothing.
TEST_F(Rasteriser, RasterLineAgreesWithTheReference)
{
    std::vector<std::pair<PixelPoint, PixelPoint>> lines;
    const int gridColumns[] = {0, 1, 3, 7, 250, 498, 499};
    const int gridRows[] = {0, 2, 5, 6, 301, 503, 504};
    std::vector<PixelPoint> grid;
    for (int c : gridColumns)
        for (int r : gridRows)
            grid.push_back({c, r});
    for (const PixelPoint& a : grid)
        for (const PixelPoint& b : grid)
            lines.push_back({a, b});
    std::mt19937 random(19660229);
    std::uniform_int_distribution<int> column(-6, 505);
    std::uniform_int_distribution<int> row(-6, 510);
    for (int i = 0; i < 2500; ++i)
        lines.push_back({{column(random), row(random)}, {column(random), row(random)}});

    int accepted = 0;
    for (const auto& [a, b] : lines) {
        SCOPED_TRACE(testing::Message()
                     << "from (" << a.x << ", " << a.y << ") to (" << b.x << ", " << b.y << ")");
        View().RasterLine(a, b, 7, 8, 9);
        if (Inside(a) && Inside(b)) {
            ++accepted;
            for (const PixelPoint& p : Reference(a, b)) {
                ASSERT_EQ(Bytes(p.x, p.y), (std::array<std::uint8_t, 3>{9, 8, 7}))
                    << "at " << p.x << ", " << p.y;
                SetWhite(p.x, p.y);
            }
        }
        // Nothing beyond the reference's pixels was written.
        ASSERT_EQ(FirstNonWhite(), "");
    }
    EXPECT_GT(accepted, 2000);
}
