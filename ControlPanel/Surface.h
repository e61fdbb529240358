#pragma once
// The four border curves of the Coons patch, the border points of the mesh
// point being built, the corner points and the curve buffer.
#include "Graph3d_2005/geometry.h"

// A curve parameter as the border routines receive it: rounded to 40
// significant bits (an exact half away from zero) when it is formed from a
// double, and widened back without loss where it is used.
class Real48 {
public:
    explicit Real48(double t);
    long double Widen() const { return value_; }

private:
    double value_;
};

// Each writes the point of its curve at t into `p`: x, then y, then z.
void BorderU0(Real48 t, Point3D& p); // u = 0: (-0.5, t - 0.5, 0.5 - t)
void BorderU1(Real48 t, Point3D& p); // u = 1: (0.5, t - 0.5, -0.5)
void BorderV0(Real48 t, Point3D& p); // v = 0: (t - 0.5, -0.5, exponential profile)
void BorderV1(Real48 t, Point3D& p); // v = 1: (t - 0.5, 0.5, -0.5 cos(2 pi t))

using BorderRoutine = void (*)(Real48, Point3D&);

// `routine` at the double `t`, converted to the 40-bit parameter, exactly as
// routine(Real48(t), p) would write it.  The curves are fixed and a redraw
// asks for only 51 parameters, 20,808 times, so results are remembered.
void BorderAt(BorderRoutine routine, double t, Point3D& p);

// Sets P00, P10, P11, P01, in this order.
void SetCorners();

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
