#include "Surface.h"

#include <array>
#include <cmath>

#include "runtime/extended.h"
#include "runtime/number_text.h"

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
    p.y = Store(s - 0.5L);
    p.z = Store(0.5L - s);
}

void BorderU1(Real48 t, Point3D& p)
{
    const Extended s = t.Widen();
    p.x = 0.5;
    p.y = Store(s - 0.5L);
    p.z = -0.5;
}

void BorderV0(Real48 t, Point3D& p)
{
    const Extended s = t.Widen();
    p.x = Store(s - 0.5L);
    p.y = -0.5;
    // z = (e^(1-2t) - e^-1) / (e - e^-1) - 0.5, in the steps that fix its last bits.
    const Extended a = rt::Div(1.0L, rt::Exp(1.0L));
    const Extended b = rt::Div(2.0L, rt::Exp(1.0L) - a);
    const Extended c = b * rt::Exp(1.0L - s * 2.0L) - 1.0L;
    const Extended d = rt::Div(2.0L, rt::Exp(2.0L) - 1.0L);
    p.z = Store((c - d) * 0.5L);
}

void BorderV1(Real48 t, Point3D& p)
{
    const Extended s = t.Widen();
    p.x = Store(s - 0.5L);
    p.y = 0.5;
    p.z = Store(rt::Cos(s * rt::kTwoPi) * -0.5L);
}

namespace {

struct Remembered {
    BorderRoutine routine = nullptr;
    double t = 0;
    Point3D p;
};

// One slot per step of 0.02 for each routine; the drawing's parameters lie
// near multiples of 0.02, so each has a slot of its own.
constexpr int kSlots = 64;
std::array<std::array<Remembered, kSlots>, 4> memo;

int RoutineIndex(BorderRoutine routine)
{
    if (routine == BorderU0)
        return 0;
    if (routine == BorderU1)
        return 1;
    if (routine == BorderV0)
        return 2;
    if (routine == BorderV1)
        return 3;
    return -1;
}

} // namespace

void BorderAt(BorderRoutine routine, double t, Point3D& p)
{
    const int which = RoutineIndex(routine);
    // Only parameters in the drawing's range are remembered; the test keeps
    // the slot computation away from values an int cannot hold.
    if (which < 0 || !(t >= 0 && t < 1.25)) {
        routine(Real48(t), p);
        return;
    }
    Remembered& slot = memo[which][static_cast<int>(t * 50 + 0.5) % kSlots];
    if (slot.routine != routine || slot.t != t || std::signbit(slot.t) != std::signbit(t)) {
        routine(Real48(t), slot.p);
        slot.routine = routine;
        slot.t = t;
    }
    p = slot.p;
}

void SetCorners()
{
    P00 = {-0.5, -0.5, 0.5};
    P10 = {0.5, -0.5, -0.5};
    P11 = {0.5, 0.5, -0.5};
    P01 = {-0.5, 0.5, -0.5};
}
