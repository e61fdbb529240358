// Projected segments and polylines, through the rasteriser and the pen.
#include <cmath>
#include <memory>
#include <vector>

#include "tests/support/plotter_fixture.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

using Polyline = void (core::Plotter::*)(const PointArray&, std::uint16_t, std::uint8_t, std::uint8_t,
                                         std::uint8_t);
using Segment = void (core::Plotter::*)(const Point3D&, const Point3D&, std::uint8_t, std::uint8_t,
                                        std::uint8_t);

struct Method {
    const char* name;
    Polyline polyline;
    Segment segment;
};

const Method kMethods[] = {
    {"raster", &core::Plotter::PlotPolyline, &core::Plotter::PlotSegment},
    {"pen", &core::Plotter::PenPolyline, &core::Plotter::PenSegment},
};

core::Plotter& Plotter() { return PlotterTest::Target(); }

} // namespace

// The design window with the default angles 20 and 30, a one-pixel pen.
class Polylines : public PlotterTest {
protected:
    void SetUp() override
    {
        PlotterTest::SetUp();
        View().SetWindow(-1, 1, -1, 1.02);
        View().SetAxonometry(20, 30);
        View().Bitmap().Canvas().Pen.Width = 1;
    }

    // A model point in the plane z = 0 whose projection is the world point
    // (wx, wy) of the picture plane.
    static Point3D ModelPoint(double wx, double wy)
    {
        const core::Plotter& v = View();
        const double det = v.AxisX.x * v.AxisY.y - v.AxisY.x * v.AxisX.y;
        return {(wx * v.AxisY.y - v.AxisY.x * wy) / det, (v.AxisX.x * wy - v.AxisX.y * wx) / det, 0};
    }

    static PixelPoint PixelOf(const Point3D& p)
    {
        Point2D w;
        View().Project(p, w);
        return {View().PixelX(w.x), View().PixelY(w.y)};
    }
};

// A spiral of `count` points, three turns from radius 0.2 out to 0.9, so that
// every segment has pixels of its own and the last point lies outermost.
// The points from `count` on are decoys inside the image, off the spiral.
static std::unique_ptr<PointArray> SpiralWithDecoys(std::uint16_t count, Point3D (*model)(double, double))
{
    auto points = std::make_unique<PointArray>();
    for (int i = 0; i < 801; ++i) {
        if (i < count) {
            const double t = double(i) / (count - 1);
            const double r = 0.2 + 0.7 * t;
            (*points)[i] = model(r * std::cos(3 * kTwoPi * t), 0.01 + r * std::sin(3 * kTwoPi * t));
        } else {
            (*points)[i] = model(i % 2 ? -0.95 : 0.95, -0.95);
        }
    }
    return points;
}

TEST_F(Polylines, CountGivesCountMinusOneSegmentsAndLaterPointsDoNothing)
{
    for (const Method& m : kMethods) {
        for (std::uint16_t count : {std::uint16_t(2), std::uint16_t(51), std::uint16_t(801)}) {
            SCOPED_TRACE(testing::Message() << m.name << ", count " << count);
            const auto points = SpiralWithDecoys(count, &ModelPoint);

            View().ClearImage(255, 255, 255);
            (Plotter().*m.polyline)(*points, count, 128, 0, 0);
            const std::vector<std::uint8_t> drawn = Snapshot();
            if (m.polyline == &core::Plotter::PenPolyline) {
                // The last segment ends at point count - 1.
                const PixelPoint end = PixelOf((*points)[count - 1]);
                EXPECT_EQ(View().Bitmap().Canvas().PenX(), end.x);
                EXPECT_EQ(View().Bitmap().Canvas().PenY(), end.y);
            }

            // Other points beyond the count: the same picture.
            PointArray zeroTail = *points;
            for (int i = count; i < 801; ++i)
                zeroTail[i] = Point3D{};
            View().ClearImage(255, 255, 255);
            (Plotter().*m.polyline)(zeroTail, count, 128, 0, 0);
            EXPECT_TRUE(Snapshot() == drawn);

            // Segment by segment: points 0-1 first, count-2 to count-1 last.
            View().ClearImage(255, 255, 255);
            for (int i = 0; i + 1 < count - 1; ++i)
                (Plotter().*m.segment)((*points)[i], (*points)[i + 1], 128, 0, 0);
            const std::vector<std::uint8_t> allButLast = Snapshot();
            (Plotter().*m.segment)((*points)[count - 2], (*points)[count - 1], 128, 0, 0);
            EXPECT_TRUE(Snapshot() == drawn);
            // The fixture can tell a missing last segment.
            EXPECT_FALSE(allButLast == drawn);
        }
    }
}

TEST_F(Polylines, PlotSegmentEitherWayAndOnePixelSegment)
{
    const Point3D a = ModelPoint(-0.31, 0.27);
    const Point3D b = ModelPoint(0.43, -0.12);
    View().PlotSegment(a, b, 0, 0, 0);
    const std::vector<std::uint8_t> forward = Snapshot();
    EXPECT_NE(FirstNonWhite(), "");
    View().ClearImage(255, 255, 255);
    View().PlotSegment(b, a, 0, 0, 0);
    EXPECT_TRUE(Snapshot() == forward);

    // Two points on the same pixel: that pixel alone.
    View().ClearImage(255, 255, 255);
    PointArray points{};
    points[0] = ModelPoint(0.1, 0.1);
    points[1] = ModelPoint(0.1 + 1e-4, 0.1);
    View().PlotPolyline(points, 2, 0, 0, 0);
    const std::vector<PixelPoint> written = NonWhitePixels();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].x, 275);
    EXPECT_EQ(written[0].y, 230);
}

TEST_F(Polylines, ColourBytesForPenAndRaster)
{
    const Point3D a = ModelPoint(-0.2, 0.3);
    const Point3D b = ModelPoint(0.2, 0.3); // row 180, columns 200 to 300
    View().PenSegment(a, b, 96, 0, 64);
    const core::TColor color = View().Bitmap().Canvas().Pen.Color;
    EXPECT_EQ(color, 96u + 65536u * 64u);
    EXPECT_EQ(color & 0xFF, 96u);
    EXPECT_EQ((color >> 8) & 0xFF, 0u);
    EXPECT_EQ((color >> 16) & 0xFF, 64u);
    EXPECT_EQ(color >> 24, 0u);
    EXPECT_EQ(Bytes(250, 180), (std::array<std::uint8_t, 3>{64, 0, 96}));

    View().ClearImage(255, 255, 255);
    View().PlotSegment(a, b, 96, 0, 64);
    for (int c = 200; c <= 300; ++c)
        ASSERT_EQ(Bytes(c, 180), (std::array<std::uint8_t, 3>{64, 0, 96})) << c;
    EXPECT_EQ(NonWhitePixels().size(), 101u);
}

// Along world y = 0 from x = -0.5 (column 125) to 1.5 (column 625), 20
// segments of 25 pixels; x = 1 maps to column 500, the first outside.
TEST_F(Polylines, PolylineCrossingTheRightEdge)
{
    PointArray points{};
    for (int i = 0; i <= 20; ++i)
        points[i] = ModelPoint(-0.5 + 0.1 * i, 0);

    View().PlotPolyline(points, 21, 0, 0, 0);
    std::vector<PixelPoint> written = NonWhitePixels();
    // Every segment with an end outside is missing: the line stops at 0.9.
    ASSERT_EQ(written.size(), 351u);
    EXPECT_EQ(written.front().x, 125);
    EXPECT_EQ(written.back().x, 475);
    for (const PixelPoint& p : written)
        EXPECT_EQ(p.y, 255);

    View().ClearImage(255, 255, 255);
    View().PenPolyline(points, 21, 0, 0, 0);
    written = NonWhitePixels();
    // The pen reaches the edge; the canvas gets the positions unclipped.
    ASSERT_EQ(written.size(), 375u);
    EXPECT_EQ(written.front().x, 125);
    EXPECT_EQ(written.back().x, 499);
    for (const PixelPoint& p : written)
        EXPECT_EQ(p.y, 255);
    EXPECT_EQ(View().Bitmap().Canvas().PenX(), 625);
    EXPECT_EQ(View().Bitmap().Canvas().PenY(), 255);
}

TEST_F(Polylines, RasterAndPenLandInCallOrder)
{
    const Point3D a = ModelPoint(-0.2, 0.3);
    const Point3D b = ModelPoint(0.2, 0.3);
    const std::array<std::uint8_t, 3> penBytes{255, 0, 0};    // blue
    const std::array<std::uint8_t, 3> rasterBytes{0, 0, 255}; // red

    View().PenSegment(a, b, 0, 0, 255);
    View().PlotSegment(a, b, 255, 0, 0);
    for (int c = 200; c <= 300; ++c)
        ASSERT_EQ(Bytes(c, 180), rasterBytes) << "pen then raster, column " << c;

    View().PlotSegment(a, b, 255, 0, 0);
    View().PenSegment(a, b, 0, 0, 255);
    for (int c = 200; c <= 300; ++c)
        ASSERT_EQ(Bytes(c, 180), penBytes) << "raster then pen, column " << c;
}

// An error in a later segment ends the polyline; what was drawn stays.
TEST_F(Polylines, ArithmeticErrorEndsThePolyline)
{
    PointArray points{};
    points[0] = ModelPoint(-0.2, 0.3);
    points[1] = ModelPoint(0.2, 0.3);
    points[2] = ModelPoint(1e8, 0.3); // column 2.5e10: beyond 32 bits
    points[3] = ModelPoint(0.2, -0.3);
    for (const Method& m : kMethods) {
        SCOPED_TRACE(m.name);
        View().ClearImage(255, 255, 255);
        ExpectFloatError(rt::FloatErrorKind::InvalidOp, kInvalidOpText,
                         [&] { (Plotter().*m.polyline)(points, 4, 0, 0, 0); });
        const std::vector<PixelPoint> written = NonWhitePixels();
        ASSERT_EQ(written.size(), 101u);
        EXPECT_EQ(written.front().x, 200);
        EXPECT_EQ(written.back().x, 300);
        EXPECT_EQ(written.back().y, 180);
    }
}
