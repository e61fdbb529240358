#pragma once
// What the view window draws with: the world-to-pixel mapping, the
// orthographic axonometry built through the trace triangle, the own line
// rasteriser and the projected segments and polylines, through the
// rasteriser or the bitmap's pen.  The view window is a Plotter; so is an
// OwnedPicture, which holds its own bitmap and needs no window.
#include <cstdint>

#include "bitmap.h"
#include "geometry.h"

namespace core {

struct DecidedSegment;

// Sees every polyline handed to a plotter, before it is drawn, and every
// segment a hidden-line view draws (that view hands over no polylines).
class PolylineObserver {
public:
    virtual ~PolylineObserver() = default;
    virtual void Polyline(const PointArray& points, std::uint16_t count, std::uint8_t red, std::uint8_t green,
                          std::uint8_t blue, bool pen) = 0;
    virtual void Decided(const DecidedSegment&) {}
};

class Plotter {
public:
    Plotter() = default;
    Plotter(const Plotter&) = delete;
    Plotter& operator=(const Plotter&) = delete;
    virtual ~Plotter() = default;

    double ScaleX = 0;
    double ScaleY = 0;
    double OffsetX = 0;
    double OffsetY = 0;
    Point2D AxisX;
    Point2D AxisY;
    Point2D AxisZ;
    double X1 = 0;
    double X2 = 0;
    double Y1 = 0;
    double Y2 = 0;
    double U = 0;
    double DU = 0;
    double V = 0;
    double DV = 0;

    // Told of every polyline (for tests and diagnostics); none by default.
    PolylineObserver* Observer = nullptr;

    // The bitmap drawn into, and the size of the image that shows it: the
    // mapping and the rasteriser's bounds use the image's size, which the
    // bitmap is given as well.
    virtual TBitmap& Bitmap() = 0;
    virtual int ImageWidth() const = 0;
    virtual int ImageHeight() const = 0;

    void ClearImage(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    // World window to pixels.
    void SetWindow(double left, double right, double bottom, double top);
    std::int32_t PixelX(double x) const;
    std::int32_t PixelY(double y) const;

    // Axonometry.
    void SetAxonometry(double alfa, double beta);
    void Project(const Point3D& p, Point2D& result) const;
    void VecSub(const Point3D& p, const Point3D& q, Point3D& result) const;
    double VecDot(const Point3D& p, const Point3D& q) const;
    double VecLen(const Point3D& p) const;

    // One-pixel line straight into the bitmap's rows.
    void RasterLine(PixelPoint a, PixelPoint b, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    // Projected segments and polylines: through RasterLine, or the canvas pen.
    void PlotSegment(const Point3D& a, const Point3D& b, std::uint8_t red, std::uint8_t green,
                     std::uint8_t blue);
    void PlotPolyline(const PointArray& points, std::uint16_t count, std::uint8_t red, std::uint8_t green,
                      std::uint8_t blue);
    void PenSegment(const Point3D& a, const Point3D& b, std::uint8_t red, std::uint8_t green,
                    std::uint8_t blue);
    void PenPolyline(const PointArray& points, std::uint16_t count, std::uint8_t red, std::uint8_t green,
                     std::uint8_t blue);
};

// A plotter with a bitmap of its own, the image's size being the bitmap's.
class OwnedPicture final : public Plotter {
public:
    // A 24-bit bitmap of that size, every byte 0.
    OwnedPicture(int width, int height);

    TBitmap& Bitmap() override { return bitmap_; }
    int ImageWidth() const override { return bitmap_.Width(); }
    int ImageHeight() const override { return bitmap_.Height(); }

private:
    TBitmap bitmap_;
};

} // namespace core
