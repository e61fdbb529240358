#pragma once
// The picture as vector paths, and its SVG and PDF files.  The paths are the
// segments the drawing drew, at the integer pixel ends the mapping gave
// them, so that a vector line lies exactly on the raster line it stands for.
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/geometry.h"
#include "core/plotter.h"

// Keeps every polyline a drawing hands to a plotter; set it as the
// plotter's Observer for the drawing.
class PolylineRecorder : public core::PolylineObserver {
public:
    struct Recorded {
        std::vector<Point3D> points;
        core::TRgb colour;
        bool pen = false;
    };

    void Polyline(const PointArray& points, std::uint16_t count, std::uint8_t red, std::uint8_t green,
                  std::uint8_t blue, bool pen) override;
    const std::vector<Recorded>& Polylines() const { return polylines_; }

private:
    std::vector<Recorded> polylines_;
};

// A point of a path in pixel units: column and row of a pixel's centre are
// x + 0.5 and y + 0.5.  Pen lines clipped near the picture's edge end at a
// point between pixels.
struct VectorPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const VectorPoint&, const VectorPoint&) = default;
};

// One polyline of the drawing: its runs of connected, drawn segments.
struct VectorPath {
    core::TRgb colour;
    // 1 for a mesh line (square caps, so that both end pixels are covered
    // as the rasteriser covers them); wider for the pen (round caps and joins).
    int width = 1;
    std::vector<std::vector<VectorPoint>> runs;
};

struct VectorPicture {
    int width = 0;
    int height = 0;
    std::vector<VectorPath> paths;
};

// The recorded polylines as the plotter, as it stands after the drawing,
// maps them: a mesh segment is kept only when the rasteriser drew it (both
// ends inside the picture), a pen segment is clipped just outside the
// picture's edge.  A polyline with nothing drawn gives no path.  Throws the
// run time's errors where the drawing would have raised them.
VectorPicture VectorPictureOf(core::Plotter& plotter, const PolylineRecorder& recorder);

std::string SvgText(const VectorPicture& picture);
std::string PdfBytes(const VectorPicture& picture);
