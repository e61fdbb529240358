// The plotter's routines.
//
// Intermediate values are rt::Extended (64-bit significand); a value becomes
// a double only through rt::Store, so that every field or local double gets
// exactly one rounding and an out-of-range value raises instead of becoming
// an infinity.
#include "plotter.h"

#include <cstddef>
#include <cstring>
#include <tuple>

#include "raster_walk.h"
#include "runtime/extended.h"

namespace core {

using rt::Extended;

OwnedPicture::OwnedPicture(int width, int height)
{
    bitmap_.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap_.SetWidth(width);
    bitmap_.SetHeight(height);
}

// ---------------------------------------------------------------------------
// Image

void Plotter::ClearImage(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    const int height = ImageHeight();
    const int width = ImageWidth();
    TBitmap& bitmap = Bitmap();
    for (int r = 0; r < height; ++r) {
        std::uint8_t* line = bitmap.ScanLine(r);
        // Grey levels, white above all, fill the row in one go.
        if (red == green && green == blue) {
            std::memset(line, red, kBytesPerPixel * static_cast<std::size_t>(width));
            continue;
        }
        for (int c = 0; c < width; ++c)
            StorePixel(line, static_cast<std::size_t>(c), red, green, blue);
    }
}

// ---------------------------------------------------------------------------
// World window to pixels

void Plotter::SetWindow(double left, double right, double bottom, double top)
{
    const Extended width = ImageWidth();
    const Extended height = ImageHeight();
    // Each store may fail; the fields stored before it keep their new values.
    ScaleX = rt::Store(rt::Div(width, static_cast<Extended>(right) - left));
    ScaleY = rt::Store(rt::Div(height, static_cast<Extended>(top) - bottom));
    // The offsets use the scales as stored.
    OffsetX = rt::Store(-static_cast<Extended>(left) * ScaleX);
    OffsetY = rt::Store(static_cast<Extended>(top) * ScaleY);
}

std::int32_t Plotter::PixelX(double x) const
{
    return rt::RoundToInt32(static_cast<Extended>(ScaleX) * x + OffsetX);
}

std::int32_t Plotter::PixelY(double y) const
{
    return rt::RoundToInt32(static_cast<Extended>(OffsetY) - static_cast<Extended>(ScaleY) * y);
}

// ---------------------------------------------------------------------------
// Axonometry

void Plotter::VecSub(const Point3D& p, const Point3D& q, Point3D& result) const
{
    // Formed before any is written: result may be p or q.
    const double x = rt::Store(static_cast<Extended>(q.x) - p.x);
    const double y = rt::Store(static_cast<Extended>(q.y) - p.y);
    const double z = rt::Store(static_cast<Extended>(q.z) - p.z);
    result.x = x;
    result.y = y;
    result.z = z;
}

double Plotter::VecDot(const Point3D& p, const Point3D& q) const
{
    return rt::Store((static_cast<Extended>(p.x) * q.x + static_cast<Extended>(p.y) * q.y) +
                     static_cast<Extended>(p.z) * q.z);
}

double Plotter::VecLen(const Point3D& p) const
{
    return rt::Store(rt::Sqrt((static_cast<Extended>(p.x) * p.x + static_cast<Extended>(p.y) * p.y) +
                              static_cast<Extended>(p.z) * p.z));
}

namespace {

// The cosine of the angle between u and w: the first quotient stays extended.
double Cosine(const Plotter& view, const Point3D& u, const Point3D& w)
{
    return rt::Store(rt::Div(rt::Div(view.VecDot(u, w), view.VecLen(u)), view.VecLen(w)));
}

} // namespace

void Plotter::SetAxonometry(double alfa, double beta)
{
    // At most two quarter turns come off here; the quadrant restoration at
    // the end puts them back.  Exactly 90 stays.
    double a = alfa;
    if (a > 90)
        a = rt::Store(static_cast<Extended>(a) - 90);
    if (a > 90)
        a = rt::Store(static_cast<Extended>(a) - 90);

    // Degrees to radians: times pi first, then times 1/180 (no division).
    a = rt::Store((rt::kPi * a) * rt::kOneOver180);
    const double b = rt::Store((rt::kPi * beta) * rt::kOneOver180);

    // The view direction, the unit vector towards the viewer; the sines and
    // cosines stay extended until their product is stored.
    const Extended cosB = rt::Cos(b);
    Point3D d;
    d.x = rt::Store(cosB * rt::Cos(a));
    d.y = rt::Store(cosB * rt::Sin(a));
    d.z = rt::Store(rt::Sin(b));

    // Trace points of the picture plane d.p = 1 on the axes.  A zero
    // component (Alfa or Beta 0) fails here, before any field is written.
    const Point3D tx{rt::Store(rt::Div(1, d.x)), 0, 0};
    const Point3D ty{0, rt::Store(rt::Div(1, d.y)), 0};
    const Point3D tz{0, 0, rt::Store(rt::Div(1, d.z))};
    const Point3D origin{};

    Point3D u;
    Point3D w;
    // Angle at d between the images of x and z, and of y and z.
    VecSub(d, tx, u);
    VecSub(d, tz, w);
    const double cxz = Cosine(*this, u, w);
    VecSub(d, ty, u);
    VecSub(d, tz, w);
    const double cyz = Cosine(*this, u, w);
    // Angle at each trace point between the axis and its image: the
    // foreshortening ratio.
    VecSub(tx, origin, u);
    VecSub(tx, d, w);
    const double kx = Cosine(*this, u, w);
    VecSub(ty, origin, u);
    VecSub(ty, d, w);
    const double ky = Cosine(*this, u, w);

    // AxisX is written before AxisY's root is taken: at a reduced angle of
    // 90 the y image points straight down, and rounding can push 1 - cyz^2
    // below zero, which must fail with AxisX new and AxisY, AxisZ old.
    const Extended rootX = rt::Sqrt(Extended(1) - static_cast<Extended>(cxz) * cxz);
    AxisX.x = rt::Store(-static_cast<Extended>(kx) * rootX);
    AxisX.y = rt::Store(static_cast<Extended>(kx) * cxz);
    const Extended rootY = rt::Sqrt(Extended(1) - static_cast<Extended>(cyz) * cyz);
    AxisY.x = rt::Store(static_cast<Extended>(ky) * rootY);
    AxisY.y = rt::Store(static_cast<Extended>(ky) * cyz);
    // The image of z is vertical by construction, not derived from Tz.
    AxisZ.x = 0;
    AxisZ.y = rt::Store(cosB);

    // Quadrant restoration for the quarter turns taken off above.
    if (alfa > 90) {
        if (alfa >= 270) {
            AxisX.x = -AxisX.x;
            AxisY.y = -AxisY.y;
        } else {
            double rest = alfa;
            do {
                rest = rt::Store(static_cast<Extended>(rest) - 90);
                const Point2D oldX = AxisX;
                AxisX.x = -AxisY.x;
                AxisX.y = -AxisY.y;
                AxisY = oldX;
            } while (rest > 90);
        }
    }
}

void Plotter::Project(const Point3D& p, Point2D& result) const
{
    const Extended x = (static_cast<Extended>(AxisX.x) * p.x + static_cast<Extended>(AxisY.x) * p.y) +
                       static_cast<Extended>(AxisZ.x) * p.z;
    const Extended y = (static_cast<Extended>(AxisX.y) * p.x + static_cast<Extended>(AxisY.y) * p.y) +
                       static_cast<Extended>(AxisZ.y) * p.z;
    result.x = rt::Store(x);
    result.y = rt::Store(y);
}

// ---------------------------------------------------------------------------
// Line rasteriser

namespace {

// Writes into the bitmap: every row address is asked of the bitmap anew
// (each fetch also completes pending pen drawing).
struct BitmapSink {
    TBitmap& bitmap;
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;

    std::uint8_t* Fetch(std::int32_t row) { return bitmap.ScanLine(row); }
    void Put(std::uint8_t* line, std::int32_t column)
    {
        StorePixel(line, static_cast<std::size_t>(column), red, green, blue);
    }
};

} // namespace

void Plotter::RasterLine(PixelPoint a, PixelPoint b, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // Bounds are the image's size; the bitmap has the same size.
    const std::int32_t width = ImageWidth();
    const std::int32_t height = ImageHeight();
    // No clipping: a line with an end outside is dropped whole.
    if (a.x < 0 || a.x >= width || a.y < 0 || a.y >= height || b.x < 0 || b.x >= width || b.y < 0 ||
        b.y >= height)
        return;
    BitmapSink sink{Bitmap(), red, green, blue};
    raster::WalkLine(a, b, sink);
}

// ---------------------------------------------------------------------------
// Segments and polylines

void Plotter::PlotSegment(const Point3D& a, const Point3D& b, std::uint8_t red, std::uint8_t green,
                          std::uint8_t blue)
{
    Point2D pa;
    Point2D pb;
    Project(a, pa);
    Project(b, pb);
    PixelPoint ia;
    PixelPoint ib;
    ia.x = PixelX(pa.x);
    ia.y = PixelY(pa.y);
    ib.x = PixelX(pb.x);
    ib.y = PixelY(pb.y);
    RasterLine(ia, ib, red, green, blue);
}

void Plotter::PenSegment(const Point3D& a, const Point3D& b, std::uint8_t red, std::uint8_t green,
                         std::uint8_t blue)
{
    Point2D pa;
    Point2D pb;
    Project(a, pa);
    Project(b, pb);
    const std::int32_t ax = PixelX(pa.x);
    const std::int32_t ay = PixelY(pa.y);
    const std::int32_t bx = PixelX(pb.x);
    const std::int32_t by = PixelY(pb.y);
    // Positions go to the canvas untested: it clips at the image's edge.
    TCanvas& canvas = Bitmap().Canvas();
    canvas.Pen.Color = static_cast<TColor>(red) + 256u * green + 65536u * blue;
    canvas.MoveTo(ax, ay);
    canvas.LineTo(bx, by);
}

namespace {

// Whether segment i (points i and i + 1) belongs to a polyline of `count`
// points.  The counter is as wide as the count; a count beyond the array's
// 801 points stops at the array's last point instead of reading past it.
bool HasSegment(std::uint16_t i, std::uint16_t count)
{
    return static_cast<int>(i) <= static_cast<int>(count) - 2 &&
           static_cast<std::size_t>(i) + 1 < std::tuple_size_v<PointArray>;
}

} // namespace

void Plotter::PlotPolyline(const PointArray& points, std::uint16_t count, std::uint8_t red,
                           std::uint8_t green, std::uint8_t blue)
{
    // Segment by segment as PlotSegment draws them, but a point shared by two
    // segments is projected and converted once: the results depend on the
    // point alone, and the operations that can fail still run in the order
    // PlotSegment runs them, so an error stops the drawing at the same place.
    if (Observer)
        Observer->Polyline(points, count, red, green, blue, false);
    if (!HasSegment(0, count))
        return;
    Point2D pa;
    Point2D pb;
    Project(points[0], pa);
    Project(points[1], pb);
    PixelPoint a{PixelX(pa.x), PixelY(pa.y)};
    PixelPoint b{PixelX(pb.x), PixelY(pb.y)};
    RasterLine(a, b, red, green, blue);
    for (std::uint16_t i = 1; HasSegment(i, count); ++i) {
        a = b;
        Project(points[i + 1], pb);
        b.x = PixelX(pb.x);
        b.y = PixelY(pb.y);
        RasterLine(a, b, red, green, blue);
    }
}

void Plotter::PenPolyline(const PointArray& points, std::uint16_t count, std::uint8_t red, std::uint8_t green,
                          std::uint8_t blue)
{
    // One MoveTo/LineTo pair per segment, the pen colour set each time: the
    // polyline is never one connected canvas path.
    if (Observer)
        Observer->Polyline(points, count, red, green, blue, true);
    for (std::uint16_t i = 0; HasSegment(i, count); ++i)
        PenSegment(points[i], points[i + 1], red, green, blue);
}

} // namespace core
