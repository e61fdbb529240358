#pragma once
// The 3-D view window: its raster image, the world-to-pixel mapping, the
// orthographic axonometry, the own line rasteriser and polyline drawing.
#include <cstdint>

#include "geometry.h"
#include "toolkit/controls.h"
#include "toolkit/forms.h"
#include "toolkit/image.h"

// Sees every polyline handed to the view window, before it is drawn.
class PolylineObserver {
public:
    virtual ~PolylineObserver() = default;
    virtual void Polyline(const PointArray& points, std::uint16_t count, std::uint8_t red,
                          std::uint8_t green, std::uint8_t blue, bool pen) = 0;
};

class TDraw3D : public tk::TForm {
    Q_OBJECT
public:
    TDraw3D();

    tk::TPanel* Panel = nullptr;
    tk::TImage* Image = nullptr;
    tk::TImage* MemoryImage = nullptr;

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

    // Image and bitmap.
    void SetImageSize(int width, int height);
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
    void RasterLine(PixelPoint a, PixelPoint b, std::uint8_t red, std::uint8_t green,
                    std::uint8_t blue);

    // Projected segments and polylines: through RasterLine, or the canvas pen.
    void PlotSegment(const Point3D& a, const Point3D& b, std::uint8_t red, std::uint8_t green,
                     std::uint8_t blue);
    void PlotPolyline(const PointArray& points, std::uint16_t count, std::uint8_t red,
                      std::uint8_t green, std::uint8_t blue);
    void PenSegment(const Point3D& a, const Point3D& b, std::uint8_t red, std::uint8_t green,
                    std::uint8_t blue);
    void PenPolyline(const PointArray& points, std::uint16_t count, std::uint8_t red,
                     std::uint8_t green, std::uint8_t blue);

protected:
    void CreateDesign() override;
};

// The one view window (set by the application's create-form operation).
extern TDraw3D* Draw3D;
