#pragma once
// The picture as vector paths, and its SVG and PDF files.  The paths are the
// segments the drawing drew, at the integer pixel ends the mapping gave
// them, so that a vector line lies exactly on the raster line it stands for.
#include <optional>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/geometry.h"
#include "core/plotter.h"
#include "core/shown_view.h"
#include "core/surface.h"
#include "core/visibility.h"

// Keeps every polyline a drawing hands to a plotter, and every segment a
// hidden-line view decides; set it as the plotter's Observer for the drawing.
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
    void Decided(const core::DecidedSegment& segment) override;
    const std::vector<core::DecidedSegment>& DecidedSegments() const { return decided_; }

private:
    std::vector<Recorded> polylines_;
    std::vector<core::DecidedSegment> decided_;
};

// A point of a path in pixel units: column and row of a pixel's centre are
// x + 0.5 and y + 0.5.  Pen lines clipped near the picture's edge end at a
// point between pixels.
struct VectorPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const VectorPoint&, const VectorPoint&) = default;
};

// A dash pattern along a path, in pixel units: so long drawn, so long left
// out, and how far into the pattern the path begins.
struct VectorDashes {
    double on = 0;
    double off = 0;
    double offset = 0;
    friend bool operator==(const VectorDashes&, const VectorDashes&) = default;
};

// One polyline of the drawing: its runs of connected, drawn segments; or,
// dashed, one straight stretch of a curve that the surface hides.
struct VectorPath {
    core::TRgb colour;
    // 1 for a mesh line (square caps, so that both end pixels are covered
    // as the rasteriser covers them); wider for the pen (round caps and joins).
    // Dashed paths have flat ends: the dashes end where the raster's do.
    int width = 1;
    std::vector<std::vector<VectorPoint>> runs;
    std::optional<VectorDashes> dashes;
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
//
// A hidden-line view's segments give, for each curve in drawing order, one
// path of its visible runs and a dashed path for each hidden stretch of a
// segment (none when the view leaves them out), the dashes scaled to the
// segment's steps so that they cover the pixels the raster's dashes do.
VectorPicture VectorPictureOf(core::Plotter& plotter, const PolylineRecorder& recorder);

// The view window's picture (or the page's), drawn again from its inputs
// into a picture of its own with its segments recorded, as vector paths:
// the drawing does not keep them; a picture of width x height pixels.  None
// when the drawing raises one of the arithmetic errors.
std::optional<VectorPicture> RedrawnVectorPicture(const core::ShownView& view, int width, int height);

std::string SvgText(const VectorPicture& picture);
std::string PdfBytes(const VectorPicture& picture);
