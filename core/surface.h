#pragma once
// The Coons patch and its drawing: the four border curves, the corner
// points, the border points of the mesh point being built, the curve buffer,
// the mesh point, and the steps that draw the surface into a plotter.
#include <optional>
#include <string_view>

#include "bitmap.h"
#include "geometry.h"
#include "runtime/extended.h"

namespace core {
class Plotter;
}

// A curve parameter as the border routines receive it: rounded to 40
// significant bits (an exact half away from zero) when it is formed from a
// double, and widened back without loss where it is used.
class Real48 {
public:
    explicit Real48(double t);
    rt::Extended Widen() const { return value_; }

private:
    double value_;
};

// Each writes the point of its curve at t into `p`: x, then y, then z.
void BorderU0(Real48 t, Point3D& p); // u = 0: (-0.5, t - 0.5, 0.5 - t)
void BorderU1(Real48 t, Point3D& p); // u = 1: (0.5, t - 0.5, -0.5)
void BorderV0(Real48 t, Point3D& p); // v = 0: (t - 0.5, -0.5, exponential profile)
void BorderV1(Real48 t, Point3D& p); // v = 1: (t - 0.5, 0.5, -0.5 cos(2 pi t))

using BorderRoutine = void (*)(Real48, Point3D&);

// Sets P00, P10, P11, P01, in this order.
void SetCorners();

// The Coons point at the plotter's U and V into `p`, by way of the border
// point globals.
void MeshPoint(const core::Plotter& d, Point3D& p);

// Border points of the mesh point being computed.
extern Point3D EdgeU0;
extern Point3D EdgeU1;
extern Point3D EdgeV0;
extern Point3D EdgeV1;

// Corners (u, v) = (0, 0), (1, 0), (1, 1), (0, 1).
extern Point3D P00;
extern Point3D P10;
extern Point3D P11;
extern Point3D P01;

// The curve being built; entries 0 to 50 are used.
extern PointArray CurvePoints;

namespace core {

// How DrawSurface draws the mesh and the border curves.  Exact runs the
// steps below as written; Fast projects every point once in double
// precision with a proven error bound, recomputes through the exact
// routines any coordinate the bound cannot settle, and writes precomputed
// pixel patterns.  Both give the same bitmap bytes, plotter fields, globals,
// pen and errors; Fast hands the whole redraw to Exact whenever an exact
// routine would raise, or an observer is set, and in a build whose double
// arithmetic is not what its bound assumes (FastPathCertified).  Only the
// bitmap's count of row fetches differs.
enum class DrawingPath { Exact, Fast };

// The one place that decides which path a drawing takes unless told.
inline constexpr DrawingPath kDefaultDrawingPath = DrawingPath::Fast;

// Which parts of the picture the surface hides from the viewer: none
// (see-through, the wireframe as it is), or those it hides drawn dashed or
// left out, with the surface's outline added (see visibility.h).
enum class Visibility { SeeThrough, HiddenDashed, HiddenRemoved };

// Its names, in the order of the enumeration: the word that --visibility
// and the page's script take, and the text of the view's menu item.
struct VisibilityName {
    Visibility visibility;
    std::string_view word;
    std::string_view menuText;
};
inline constexpr VisibilityName kVisibilityNames[] = {
    {Visibility::SeeThrough, "see-through", "See-through"},
    {Visibility::HiddenDashed, "hidden-dashed", "Hidden dashed"},
    {Visibility::HiddenRemoved, "hidden-removed", "Hidden removed"},
};
inline std::optional<Visibility> VisibilityNamed(std::string_view word)
{
    for (const VisibilityName& name : kVisibilityNames)
        if (name.word == word)
            return name.visibility;
    return std::nullopt;
}

// How a drawing is made.  The path changes no pixel; the visibility does.
struct DrawingOptions {
    DrawingPath path = kDefaultDrawingPath;
    Visibility visibility = Visibility::SeeThrough;
};

// The mesh colour and the border curves in drawing order, with their loop
// test (1 + DU >= U when inclusive, 1 + DU > U otherwise) and colour.
inline constexpr TRgb kMeshColour{200, 0, 0};
struct BorderStep {
    BorderRoutine routine;
    bool inclusive;
    TRgb colour;
};
inline constexpr int kBorderCount = 4;
inline constexpr int kBorderPenWidth = 3;
// DU and DV, set at every redraw.
inline constexpr double kParameterStep = 0.02;
extern const BorderStep kBorderSteps[kBorderCount];

// Drawing the surface at the two angles (degrees) into `d`, with its world
// window X1, X2, Y1 and the corners as they stand, in these steps; an error
// stops it where it arises, with what is drawn so far left in the bitmap.
// The hidden-line views raise the same errors at the same inputs and leave
// the same picture, fields and globals after one: they draw only once
// nothing on their way can raise, and otherwise take the steps below.
// When `written` is given it is set to a box of the image that holds every
// pixel the drawing wrote: the whole image unless the fast path drew (a
// caller that keeps a copy of the picture converts only that box again).
void DrawSurface(Plotter& d, double alfa, double beta, const DrawingOptions& options = {},
                 PixelBox* written = nullptr);

// The upper edge Y2 from the image's aspect ratio, then the mapping.
void SetWorldWindow(Plotter& d);
// The curves of constant u, then those of constant v, in the mesh colour.
void DrawMesh(Plotter& d);
// The four border curves with the pen, three pixels wide, each in its colour.
void DrawBorders(Plotter& d);

} // namespace core
