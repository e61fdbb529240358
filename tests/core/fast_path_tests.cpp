// The pieces of the fast drawing path where a fault would hide: the
// rounding decision near a half, the pixel patterns against the routines
// they stand for, and the hand-over to the exact steps when something
// raises.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/fast_surface.h"
#include "core/plotter.h"
#include "core/surface.h"
#include "runtime/float_error.h"

namespace {

using core::fast::PixelBound;
using core::fast::PixelEstimate;
using core::fast::SettledPixel;

TEST(SettledPixel, DecidesOnlyWhatTheBoundSettles)
{
    // The pixel column is compared only where settled is true, so the zeros in the refused rows
    // are never looked at.
    struct Row {
        double estimate;
        double bound;
        bool settled;
        std::int32_t pixel;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Doubles near 312.5 lie 2^-44, about 5.7e-14, apart. So 312.5 - 5e-14 is stored one step
    // below the half, within the bound of 1e-13, and must be refused. 312.5 - 2e-13 is stored four
    // steps below, so even the worst error leaves it under the half and 312 is certain. The row
    // 1.25 with bound 0.25 fixes the comparison as strict: a distance to 1.5 equal to the bound is
    // not enough.
    const Row rows[] = {
        {312.0, 1e-13, true, 312},
        {312.5, 1e-13, false, 0},
        {312.5 - 2e-13, 1e-13, true, 312},
        {312.5 - 5e-14, 1e-13, false, 0},
        {312.5 + 2e-13, 1e-13, true, 313},
        {313.5 + 2e-13, 1e-13, true, 314},
        {-3.5 + 1e-12, 1e-13, true, -3},
        {-3.5 - 1e-12, 1e-13, true, -4},
        {-0.4, 1e-13, true, 0},
        {1.2, 0.25, true, 1},
        {1.25, 0.25, false, 0}, // exactly the bound away from the half
        {0x1p30, 1e-9, true, 1 << 30},
        {0x1p30 + 1, 1e-9, false, 0}, // too far out to be sure of the range
        {-0x1p30 - 1, 1e-9, false, 0},
        {3e9, 1e-9, false, 0},
        {std::nan(""), 1e-13, false, 0},
        {inf, 1e-13, false, 0},
        {5.0, std::nan(""), false, 0},
        {5.0, inf, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "estimate " << r.estimate << ", bound " << r.bound);
        // A value that no row expects, so a call that returns true without storing a pixel shows
        // up in the comparison below.
        std::int32_t pixel = -12345;
        EXPECT_EQ(SettledPixel(r.estimate, r.bound, pixel), r.settled);
        if (r.settled) {
            EXPECT_EQ(pixel, r.pixel);
        }
    }
}

// Points whose exact pixel coordinate lies within a few ulps of a half,
// where double and extended arithmetic round differently now and then: a
// settled estimate must always give the exact routine's pixel, and with no
// bound at all (0) some of them would not.
TEST(SettledPixel, AgreesWithTheExactRoutinesNextToHalves)
{
    struct Axes {
        double a1, a2, a3;
    };
    // The a1 column must not hold zero, since the search for x0 below divides by it.
    const Axes axes[] = {
        {-0.3420201433256687, 0.9396926207859084, 0},                   // Alfa 20
        {-0.7071067811865476, 0.7071067811865475, 0},                   // Alfa 45
        {-0.4698463103929542, -0.1710100716628344, 0.8660254037844387}, // rows at 20, 30
        {0.1, 0.7, 0.3},
    };
    struct Window {
        double x1, x2, y1, y2;
    };
    // Each window has the proportions of the 500 by 505 picture, for example 500 / 2 = 250 and 505
    // / 2.02 = 250 pixels per unit. The second has its x limits reversed, which brings a mirrored
    // picture into the test.
    const Window windows[] = {
        {-1, 1, -1, 1.02}, {1, -1, -1, 1.02}, {-0.3, 0.3, -0.3, 0.306}, {-10, 10, -10, 10.2}};
    long checked = 0;
    long settled = 0;
    long naiveWrong = 0;
    for (const Window& w : windows) {
        core::OwnedPicture picture(500, 505);
        picture.SetWindow(w.x1, w.x2, w.y1, w.y2);
        for (const Axes& a : axes) {
            picture.AxisX = {a.a1, 0};
            picture.AxisY = {a.a2, 0};
            picture.AxisZ = {a.a3, 0};
            // The largest value the sum of |axis * coordinate| can take for coordinates up to 0.5
            // in size. The bound is worked out once per window and axes from this maximum, so the
            // points tried below have to stay in that range.
            const double sumMax = std::fabs(a.a1) * 0.5 + std::fabs(a.a2) * 0.5 + std::fabs(a.a3) * 0.5;
            const double bound = PixelBound(picture.ScaleX, picture.OffsetX, sumMax);
            // The step is odd, so the targets alternate between even and odd pixels (20, 43, 66
            // and so on up to 457) and halves above both kinds are tried.
            for (int target = 20; target < 480; target += 23) {
                // p.x that puts the pixel coordinate at the half target + 0.5,
                // then its neighbours a few ulps apart.
                const double y = 0.25;
                const double z = -0.125;
                // Undoes the mapping to pixels, then the projection. With ScaleX and OffsetX both
                // 250, target 319 gives 69.5 / 250 = 0.278. For the first axes, taking off 0.9397
                // * 0.25 and dividing by -0.342 gives x0 of about -0.126.
                const double wanted = (target + 0.5 - picture.OffsetX) / picture.ScaleX;
                const double x0 = (wanted - a.a2 * y - a.a3 * z) / a.a1;
                // Points outside the range assumed by sumMax are skipped, because the bound makes
                // no promise for them. Written as a negation, the test would skip a NaN as well.
                if (!(std::fabs(x0) <= 0.5))
                    continue;
                double x = x0;
                // Goes 100 doubles down from x0. The loop after it climbs 200 values, so it covers
                // 100 below x0, x0 itself and 99 above.
                for (int k = 0; k < 100; ++k)
                    x = std::nextafter(x, -1.0);
                for (int k = 0; k < 200; ++k, x = std::nextafter(x, 1.0)) {
                    Point2D projected;
                    picture.Project(Point3D{x, y, z}, projected);
                    // The reference answer: the plotter's own projection followed by its own
                    // rounding, against which the estimate in plain doubles is held.
                    const std::int32_t exact = picture.PixelX(projected.x);
                    const double estimate =
                        PixelEstimate(a.a1, a.a2, a.a3, picture.ScaleX, picture.OffsetX, x, y, z);
                    std::int32_t pixel = 0;
                    ++checked;
                    if (SettledPixel(estimate, bound, pixel)) {
                        ++settled;
                        // This has to come before the call with bound 0 below, which reuses the
                        // same pixel variable.
                        ASSERT_EQ(pixel, exact) << "x " << x << " estimate " << estimate;
                    }
                    // With a bound of 0 only an estimate exactly on a half is refused, so this is
                    // ordinary rounding of the double. A mismatch here is expected now and then
                    // and is counted, not reported as a failure.
                    if (SettledPixel(estimate, 0, pixel) && pixel != exact)
                        ++naiveWrong;
                }
            }
        }
    }
    // The neighbourhoods are wide enough for the bound to settle
    // most of them, and narrow enough that plain double rounding gets some wrong.
    EXPECT_GT(settled, checked / 3);
    // Shows that the points are hard enough: if plain rounding got all of them right, the
    // agreement checked above would say nothing about the bound.
    EXPECT_GT(naiveWrong, 0);
    std::printf("%ld near halves: %ld settled, %ld rounded wrong by plain doubles\n", checked, settled,
                naiveWrong);
}

TEST(PixelBound, GrowsWithScaleOffsetAndPoints)
{
    const double design = PixelBound(250, 250, 1.2);
    EXPECT_LT(design, 1e-12);
    // 2^-53 is the relative error of one rounded double operation. Six of them on a size of 250 *
    // 1.2 = 300 come to about 2e-13, so the bound must lie between that and 1e-12.
    EXPECT_GT(design, 6 * 0x1p-53 * 250 * 1.2);
    // The scale is negative as for a mirrored window; its size, not its sign, has to raise the
    // bound.
    EXPECT_GT(PixelBound(-2500, 250, 1.2), design);
    EXPECT_GT(PixelBound(250, 2.5e6, 1.2), design);
    EXPECT_GT(PixelBound(250, 250, 12), design);
    // 1e300 * 1e300 overflows to infinity. The negated comparison accepts infinity and NaN alike,
    // and SettledPixel refuses both as a bound, so such a window settles no pixel.
    EXPECT_FALSE(PixelBound(1e300, 0, 1e300) < 0.25);
}

// Raw 24-bit rasters for the fast writers, next to pictures for the exact
// routines; both start white.
struct Raster {
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets (15 + 3) &
    // ~3 = 16. The vector is sized from the stride member, so stride must stay declared before
    // bytes.
    Raster(int w, int h)
        : width(w), height(h), stride((static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3}),
          bytes(stride * static_cast<std::size_t>(h), 255)
    {
    }
    int width;
    int height;
    std::size_t stride;
    std::vector<std::uint8_t> bytes;
};

bool SameBytes(const Raster& r, core::OwnedPicture& p)
{
    // The strides are compared first, so that memcmp runs only over rows of equal length. The
    // caller has to create both with the same height, because the length comes from the raster
    // alone. Any row padding is compared too.
    return p.Bitmap().BytesPerLine() == r.stride &&
           std::memcmp(p.Bitmap().Pixels(), r.bytes.data(), r.bytes.size()) == 0;
}

TEST(MeshPatterns, WriteWhatRasterLineWrites)
{
    // Every slope up to well past the patterns' reach, both directions, and
    // lines along the edges.
    struct Segment {
        PixelPoint a, b;
    };
    std::vector<Segment> segments;
    for (int dy = -20; dy <= 20; ++dy)
        for (int dx = -20; dx <= 20; ++dx) {
            // All of these start at (30, 30) and end between 10 and 50, inside the 64 by 64
            // raster. The case dx = dy = 0 is a line of a single point.
            segments.push_back({{30, 30}, {30 + dx, 30 + dy}});
        }
    segments.push_back({{0, 0}, {63, 63}});
    segments.push_back({{63, 0}, {0, 63}});
    segments.push_back({{0, 63}, {63, 63}});
    segments.push_back({{63, 0}, {63, 63}});
    const core::TRgb colour{200, 0, 0};
    for (const Segment& s : segments) {
        SCOPED_TRACE(testing::Message()
                     << "(" << s.a.x << ", " << s.a.y << ") to (" << s.b.x << ", " << s.b.y << ")");
        core::OwnedPicture exact(64, 64);
        exact.ClearImage(255, 255, 255);
        exact.RasterLine(s.a, s.b, colour.red, colour.green, colour.blue);
        Raster fast(64, 64);
        // The writer is given no width or height and so cannot clip; the segments have to lie
        // wholly inside the raster.
        core::fast::WriteMeshSegment(fast.bytes.data(), fast.stride, s.a, s.b, colour);
        ASSERT_TRUE(SameBytes(fast, exact));
    }
}

TEST(PenPatterns, DrawWhatThePenDraws)
{
    // The three components differ, so bytes stored in the wrong order would change the picture.
    const core::TRgb colour{96, 0, 64};
    for (int dy = -core::fast::kPenReach; dy <= core::fast::kPenReach; ++dy)
        for (int dx = -core::fast::kPenReach; dx <= core::fast::kPenReach; ++dx) {
            SCOPED_TRACE(testing::Message() << "dx " << dx << ", dy " << dy);
            const PixelPoint a{20, 21};
            const PixelPoint b{20 + dx, 21 + dy};
            core::OwnedPicture exact(48, 47);
            exact.ClearImage(255, 255, 255);
            core::TCanvas& canvas = exact.Bitmap().Canvas();
            canvas.Pen.Width = core::kBorderPenWidth;
            // The pen colour holds red in the lowest byte, then green, then blue: 96 + 65536 * 64
            // is red 96, green 0, blue 64, the same as colour above.
            canvas.Pen.Color = 96 + 65536 * 64;
            canvas.MoveTo(a.x, a.y);
            canvas.LineTo(b.x, b.y);
            Raster fast(48, 47);
            // The return value is asserted separately, so that a refused segment is told apart
            // from one drawn with the wrong pixels.
            ASSERT_TRUE(core::fast::WritePenSegment(fast.bytes.data(), fast.stride, 48, 47, a, b, colour));
            ASSERT_TRUE(SameBytes(fast, exact));
        }
}

TEST(PenPatterns, LeaveLongSegmentsAndTheEdgeToThePen)
{
    struct Row {
        PixelPoint a, b;
        bool applies;
    };
    constexpr int reach = core::fast::kPenReach;
    // The rows pin the limits from both sides. At the left x = 3 is taken and x = 2 refused; at
    // the right of width 48 x = 44 is taken and x = 45 refused, so three pixels must stay free
    // beyond an end point. The last row has coordinates near the largest 32-bit integer, which
    // must be refused before any pixel address is formed from them.
    const Row rows[] = {
        {{20, 20}, {20 + reach, 20 + reach}, true},
        {{20, 20}, {20 + reach + 1, 20}, false}, // longer than the patterns reach
        {{20, 20}, {20, 20 - reach - 1}, false},
        {{3, 20}, {10, 20}, true},
        {{2, 20}, {10, 20}, false}, // the pen could be clipped on the left
        {{40, 20}, {44, 20}, true},
        {{40, 20}, {45, 20}, false}, // on the right (width 48)
        {{20, 2}, {20, 9}, false},
        {{20, 43}, {20, 44}, false}, // at the bottom (height 47)
        {{-5, 20}, {1, 20}, false},
        {{2147483000, 20}, {2147483000, 21}, false},
    };
    for (const Row& r : rows) {
        Raster raster(48, 47);
        // A refusal must leave the raster untouched, since the segment is then left to the real
        // pen, which has to find the picture as it was.
        const std::vector<std::uint8_t> before = raster.bytes;
        EXPECT_EQ(core::fast::WritePenSegment(raster.bytes.data(), raster.stride, 48, 47, r.a, r.b,
                                              core::TRgb{0, 128, 0}),
                  r.applies)
            << "(" << r.a.x << ", " << r.a.y << ") to (" << r.b.x << ", " << r.b.y << ")";
        if (!r.applies) {
            EXPECT_EQ(raster.bytes, before);
        }
    }
}

// A redraw each way from the same start; what the fast way must match.
struct Result {
    // The error text is empty when nothing was raised. The other members hold the state as the
    // drawing left it, complete or broken off.
    std::vector<std::uint8_t> bytes;
    std::string error;
    double fields[6];
    Point3D edges[4];
    PointArray curve;
};

// Puts the globals and a new picture into a fixed state, draws once and copies out what is left.
// The globals are shared by all tests here, so without this the second of two redraws would start
// from the results of the first.
Result Redraw(core::DrawingPath path, double x1, double x2, double y1, double alfa, double beta,
              core::PolylineObserver* observer = nullptr)
{
    SetCorners();
    // The 7s, 9s and 3s mark what a drawing never reached. If an error stops the exact steps
    // before a border point is stored, the 7s remain, and the fast way must leave them too.
    EdgeU0 = EdgeU1 = EdgeV0 = EdgeV1 = Point3D{7, 7, 7};
    CurvePoints.fill(Point3D{9, 9, 9});
    core::OwnedPicture picture(500, 505);
    picture.ClearImage(255, 255, 255);
    picture.X1 = x1;
    picture.X2 = x2;
    picture.Y1 = y1;
    picture.U = picture.V = picture.DU = picture.DV = 3;
    picture.Observer = observer;
    Result r;
    // The error is kept as text and the function goes on, because the half-finished bitmap and
    // fields after an error are part of what is compared.
    try {
        core::DrawSurface(picture, alfa, beta, {path});
    } catch (const rt::FloatError& e) {
        r.error = e.what();
    }
    const std::uint8_t* bytes = picture.Bitmap().Pixels();
    r.bytes.assign(bytes, bytes + picture.Bitmap().BytesPerLine() * 505);
    const double fields[6] = {picture.U, picture.V, picture.DU, picture.DV, picture.Y2, picture.AxisX.x};
    std::memcpy(r.fields, fields, sizeof fields);
    r.edges[0] = EdgeU0;
    r.edges[1] = EdgeU1;
    r.edges[2] = EdgeV0;
    r.edges[3] = EdgeV1;
    r.curve = CurvePoints;
    return r;
}

// The numbers are compared as bytes, which is stricter than ==: 0.0 and -0.0 count as different,
// while a NaN matches a NaN with the same bits.
void ExpectSame(const Result& exact, const Result& fast)
{
    EXPECT_EQ(fast.error, exact.error);
    EXPECT_TRUE(fast.bytes == exact.bytes) << "the bitmaps differ";
    EXPECT_EQ(std::memcmp(fast.fields, exact.fields, sizeof fast.fields), 0) << "the fields differ";
    EXPECT_EQ(std::memcmp(fast.edges, exact.edges, sizeof fast.edges), 0) << "the border points differ";
    EXPECT_EQ(std::memcmp(fast.curve.data(), exact.curve.data(), sizeof(PointArray)), 0)
        << "CurvePoints differ";
}

TEST(FastRedraw, HandsOverToTheExactStepsWhenSomethingRaises)
{
    struct Row {
        const char* name;
        double x1, x2, y1, alfa, beta;
        const char* error;
        bool fastTried; // the error comes after the fast path took over
    };
    // With x from -1e-7 to 1e-7 the scale is 500 / 2e-7 = 2.5e9 pixels per unit, around 2^31; at
    // 1e-8 it is 2.5e10, far outside 32 bits. The last row's window is 2e308 wide, beyond the
    // largest double of about 1.8e308.
    const Row rows[] = {
        {"design", -1, 1, -1, 20, 30, "", true},
        {"narrow: pixels near 2^31", -1e-7, 1e-7, -1e-7, 20, 30, "", true},
        {"narrower: pixels beyond 32 bits", -1e-8, 1e-8, -1e-8, 20, 30, "Invalid floating point operation",
         true},
        {"narrow off centre", 0.3, 0.3 + 1e-9, 0.1, 35, 60, "Invalid floating point operation", true},
        {"Alfa 0", -1, 1, -1, 0, 30, "Floating point division by zero", false},
        {"equal x", 1, 1, 0, 20, 30, "Floating point division by zero", false},
        {"upper edge overflows", -1e308, 1e308, 0, 20, 30, "Floating point overflow", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Result exact = Redraw(core::DrawingPath::Exact, r.x1, r.x2, r.y1, r.alfa, r.beta);
        // The counters are running totals, so only differences mean anything. They are read after
        // the exact redraw, which keeps that one out of the count.
        const core::FastPathCounters before = core::FastCounters();
        const Result fast = Redraw(core::DrawingPath::Fast, r.x1, r.x2, r.y1, r.alfa, r.beta);
        const core::FastPathCounters after = core::FastCounters();
        EXPECT_EQ(exact.error, r.error);
        ExpectSame(exact, fast);
        const bool raised = *r.error != '\0';
        // A fast path that took over adds to exactly one counter: drawn if it finished, declined
        // if something raised. An error before that point adds to neither.
        EXPECT_EQ(after.drawn - before.drawn, r.fastTried && !raised ? 1u : 0u);
        EXPECT_EQ(after.declined - before.declined, r.fastTried && raised ? 1u : 0u);
    }
}

TEST(FastRedraw, AMeshPointThatRaisesLeavesTheStateToTheExactSteps)
{
    // A corner at infinity makes the first mesh point overflow when stored.
    struct Corner {
        const char* name;
        // Points at the global corner itself, so that a row can change the input the drawing
        // reads.
        Point3D* corner;
        double value;
        const char* error;
    };
    const Corner rows[] = {
        {"P00 infinite", &P00, HUGE_VAL, "Floating point overflow"},
        {"P11 not a number", &P11, std::nan(""), "Invalid floating point operation"},
    };
    for (const Corner& row : rows) {
        SCOPED_TRACE(row.name);
        Result results[2];
        const core::DrawingPath paths[2] = {core::DrawingPath::Exact, core::DrawingPath::Fast};
        for (int i = 0; i < 2; ++i) {
            // Redraw cannot serve here, because it calls SetCorners itself and would wipe out the
            // changed corner. Setting all corners first also keeps one row's bad value from
            // reaching the next run.
            SetCorners();
            row.corner->x = row.value;
            EdgeU0 = EdgeU1 = EdgeV0 = EdgeV1 = Point3D{7, 7, 7};
            core::OwnedPicture picture(500, 505);
            picture.ClearImage(255, 255, 255);
            picture.X1 = -1;
            picture.X2 = 1;
            picture.Y1 = -1;
            picture.U = picture.V = 3;
            try {
                core::DrawSurface(picture, 20, 30, {paths[i]});
            } catch (const rt::FloatError& e) {
                results[i].error = e.what();
            }
            const std::uint8_t* bytes = picture.Bitmap().Pixels();
            results[i].bytes.assign(bytes, bytes + picture.Bitmap().BytesPerLine() * 505);
            // The sixth slot only fills the array to the size ExpectSame compares; it is 0 in both
            // results.
            const double fields[6] = {picture.U, picture.V, picture.DU, picture.DV, picture.Y2, 0};
            std::memcpy(results[i].fields, fields, sizeof fields);
            results[i].edges[0] = EdgeU0;
            results[i].edges[1] = EdgeU1;
            results[i].edges[2] = EdgeV0;
            results[i].edges[3] = EdgeV1;
            results[i].curve = CurvePoints;
        }
        EXPECT_EQ(results[0].error, row.error);
        ExpectSame(results[0], results[1]);
    }
    // Puts back the last changed corner, as the corners are globals that outlive this test.
    SetCorners();
}

struct Counting : core::PolylineObserver {
    int polylines = 0;
    void Polyline(const PointArray&, std::uint16_t, std::uint8_t, std::uint8_t, std::uint8_t, bool) override
    {
        ++polylines;
    }
};

TEST(FastRedraw, AnObserverSeesEveryPolylineOfTheExactSteps)
{
    Counting counting;
    const core::FastPathCounters before = core::FastCounters();
    const Result observed = Redraw(core::DrawingPath::Fast, -1, 1, -1, 20, 30, &counting);
    // One call for each polyline: two sets of 51 and four more, 106 in all.
    EXPECT_EQ(counting.polylines, 51 + 51 + 4);
    // Asking for the fast path with an observer attached must not count as a fast drawing: the
    // exact steps run instead, and the observer gets its calls from them.
    EXPECT_EQ(core::FastCounters().drawn, before.drawn);
    ExpectSame(Redraw(core::DrawingPath::Exact, -1, 1, -1, 20, 30), observed);
}

} // namespace
