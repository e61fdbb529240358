#include "surface.h"

#include "fast_surface.h"
#include "plotter.h"
#include "runtime/extended.h"
#include "surface_cache.h"
#include "visibility.h"
#include "world_window.h"

using rt::Extended;
using rt::Store;

Point3D EdgeU0;
Point3D EdgeU1;
Point3D EdgeV0;
Point3D EdgeV1;
Point3D P00;
Point3D P10;
Point3D P11;
Point3D P01;
PointArray CurvePoints;

Real48::Real48(double t) : value_(rt::Round40(t)) {}

void BorderU0(Real48 t, Point3D& p)
{
    const Extended s = t.Widen();
    p.x = -0.5;
    p.y = Store(s - Extended(0.5));
    p.z = Store(Extended(0.5) - s);
}

void BorderU1(Real48 t, Point3D& p)
{
    const Extended s = t.Widen();
    p.x = 0.5;
    p.y = Store(s - Extended(0.5));
    p.z = -0.5;
}

void BorderV0(Real48 t, Point3D& p)
{
    const Extended s = t.Widen();
    p.x = Store(s - Extended(0.5));
    p.y = -0.5;
    // z = (e^(1-2t) - e^-1) / (e - e^-1) - 0.5, in the steps that fix its last bits.
    const Extended a = rt::Div(Extended(1), rt::Exp(Extended(1)));
    const Extended b = rt::Div(Extended(2), rt::Exp(Extended(1)) - a);
    const Extended c = b * rt::Exp(Extended(1) - s * Extended(2)) - Extended(1);
    const Extended d = rt::Div(Extended(2), rt::Exp(Extended(2)) - Extended(1));
    p.z = Store((c - d) * Extended(0.5));
}

void BorderV1(Real48 t, Point3D& p)
{
    const Extended s = t.Widen();
    p.x = Store(s - Extended(0.5));
    p.y = 0.5;
    p.z = Store(rt::Cos(s * rt::kTwoPi) * Extended(-0.5));
}

void SetCorners()
{
    P00 = {-0.5, -0.5, 0.5};
    P10 = {0.5, -0.5, -0.5};
    P11 = {0.5, 0.5, -0.5};
    P01 = {-0.5, 0.5, -0.5};
}

namespace {

// The Coons point at the fields U, V of the plotter, one coordinate with
// one extended accumulator; the weights use the doubles U and V as they are,
// the border routines the parameters rounded to 40 bits.
double CoonsCoordinate(const core::Plotter& d, double Point3D::*c)
{
    const double u = d.U;
    const double v = d.V;
    Extended acc = (Extended(1) - u) * -static_cast<Extended>(P00.*c);
    acc = acc * (Extended(1) - v);
    acc = acc + (Extended(1) - v) * static_cast<Extended>(EdgeV0.*c);
    acc = acc - (static_cast<Extended>(P10.*c) * u) * (Extended(1) - v);
    acc = acc + (Extended(1) - u) * static_cast<Extended>(EdgeU0.*c);
    acc = acc + static_cast<Extended>(EdgeU1.*c) * u;
    acc = acc - ((Extended(1) - u) * static_cast<Extended>(P01.*c)) * v;
    acc = acc + static_cast<Extended>(EdgeV1.*c) * v;
    acc = acc - (static_cast<Extended>(P11.*c) * u) * v;
    return rt::Store(acc);
}

// The border point globals for the mesh point at (u, v), in their order.
void SetEdges(double u, double v)
{
    core::BorderCache::At(BorderU0, v, EdgeU0);
    core::BorderCache::At(BorderV1, u, EdgeV1);
    core::BorderCache::At(BorderU1, v, EdgeU1);
    core::BorderCache::At(BorderV0, u, EdgeV0);
}

} // namespace

void MeshPoint(const core::Plotter& d, Point3D& p)
{
    SetEdges(d.U, d.V);
    p.x = CoonsCoordinate(d, &Point3D::x);
    p.y = CoonsCoordinate(d, &Point3D::y);
    p.z = CoonsCoordinate(d, &Point3D::z);
}

namespace core {

const BorderStep kBorderSteps[kBorderCount] = {
    {BorderU0, true, {255, 0, 0}},
    {BorderV1, true, {0, 128, 0}},
    {BorderV0, true, {96, 0, 64}},
    {BorderU1, false, {160, 160, 0}},
};

namespace {

// One family of mesh curves: the outer parameter (the field `outer`, U for
// the curves of constant u) runs over the curves, the inner one along each.
// Both are accumulated in their fields and tested against a bound formed
// anew, in extended precision, at every test.
void DrawMeshFamily(Plotter& d, double Plotter::*outer, double Plotter::*outerStep, double Plotter::*inner,
                    double Plotter::*innerStep)
{
    const bool outerIsU = outer == &Plotter::U;
    int curve = 0;
    d.*outer = 0;
    while (Extended(1) + d.*outerStep > d.*outer) {
        d.*inner = 0;
        std::uint16_t i = 0;
        double last = 0;
        while (Extended(1) + d.*innerStep > d.*inner) {
            if (outerIsU)
                MeshCache::Point(d, curve, i, CurvePoints[i]);
            else
                MeshCache::Point(d, i, curve, CurvePoints[i]);
            last = d.*inner;
            d.*inner = rt::Store(static_cast<Extended>(d.*inner) + d.*innerStep);
            ++i;
        }
        if (outerIsU)
            SetEdges(d.U, last);
        else
            SetEdges(last, d.V);
        d.PlotPolyline(CurvePoints, i, kMeshColour.red, kMeshColour.green, kMeshColour.blue);
        d.*outer = rt::Store(static_cast<Extended>(d.*outer) + d.*outerStep);
        ++curve;
    }
}

// Samples one border curve over the field U into CurvePoints and draws it
// with the pen.  `inclusive` selects the test 1 + DU >= U over 1 + DU > U.
void DrawBorder(Plotter& d, const BorderStep& step)
{
    std::uint16_t i = 0;
    d.U = 0;
    while (step.inclusive ? Extended(1) + d.DU >= d.U : Extended(1) + d.DU > d.U) {
        BorderCache::At(step.routine, d.U, CurvePoints[i]);
        ++i;
        d.U = rt::Store(static_cast<Extended>(d.U) + d.DU);
    }
    d.PenPolyline(CurvePoints, i, step.colour.red, step.colour.green, step.colour.blue);
}

} // namespace

void SetWorldWindow(Plotter& d)
{
    // The upper edge follows the image's aspect ratio.
    d.Y2 = UpperY(d.X1, d.X2, d.Y1, d.ImageWidth(), d.ImageHeight());
    d.SetWindow(d.X1, d.X2, d.Y1, d.Y2);
}

void DrawMesh(Plotter& d)
{
    // The parameters are accumulated in the fields, not computed as i * 0.02;
    // the bound 1 + DU is formed in extended precision at every test.
    d.DU = kParameterStep;
    d.DV = kParameterStep;
    MeshCache::Validate();
    DrawMeshFamily(d, &Plotter::U, &Plotter::DU, &Plotter::V, &Plotter::DV);
    DrawMeshFamily(d, &Plotter::V, &Plotter::DV, &Plotter::U, &Plotter::DU);
}

void DrawBorders(Plotter& d)
{
    d.Bitmap().Canvas().Pen.Width = kBorderPenWidth;
    for (const BorderStep& step : kBorderSteps)
        DrawBorder(d, step);
}

void DrawSurface(Plotter& d, double alfa, double beta, const DrawingOptions& options, PixelBox* written)
{
    if (written)
        *written = PixelBox{0, 0, d.ImageWidth(), d.ImageHeight()};
    SetWorldWindow(d);
    d.SetAxonometry(alfa, beta);
    // The fast path draws only when it has made sure that nothing raises;
    // otherwise it has changed nothing, and the steps run as written.
    if (options.visibility != Visibility::SeeThrough) {
        if (DrawHiddenView(d, options.visibility))
            return;
    } else if (options.path == DrawingPath::Fast && !d.Observer && DrawMeshAndBordersFast(d, written)) {
        return;
    }
    DrawMesh(d);
    DrawBorders(d);
}

} // namespace core
