#include "surface_cache.h"

#include <array>
#include <cmath>
#include <cstring>

#include "plotter.h"

namespace core {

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

void BorderCache::At(BorderRoutine routine, double t, Point3D& p)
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

namespace {

// The mesh does not depend on the view: a point is a function of U, V and
// the corners alone.  Points are remembered by their grid position, checked
// against the exact U and V, and forgotten when the corners change, so a
// redraw recomputes nothing it computed before and stores the same values.
class MeshMemo {
public:
    // Forgets everything unless the corners are those the points were built with.
    void Validate()
    {
        const Point3D corners[4] = {P00, P10, P11, P01};
        if (std::memcmp(corners, corners_, sizeof corners) != 0) {
            std::memcpy(corners_, corners, sizeof corners);
            for (Entry& e : entries_)
                e.known = false;
        }
    }

    // The mesh point at the plotter's U and V into `p`.  The border
    // point globals are left to SetEdges: only their values after the last
    // point of a curve are ever seen.
    void Point(const Plotter& d, int uIndex, int vIndex, Point3D& p)
    {
        if (uIndex > kLast || vIndex > kLast) {
            MeshPoint(d, p);
            return;
        }
        Entry& e = entries_[uIndex * (kLast + 1) + vIndex];
        if (!e.known || !Same(e.u, d.U) || !Same(e.v, d.V)) {
            MeshPoint(d, e.p);
            e.u = d.U;
            e.v = d.V;
            e.known = true;
        }
        p = e.p;
    }

private:
    static constexpr int kLast = 50;
    static bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    struct Entry {
        double u = 0;
        double v = 0;
        Point3D p;
        bool known = false;
    };
    Point3D corners_[4] = {};
    std::array<Entry, (kLast + 1) * (kLast + 1)> entries_{};
};

MeshMemo meshMemo;

} // namespace

void MeshCache::Validate() { meshMemo.Validate(); }

void MeshCache::Point(const Plotter& d, int uIndex, int vIndex, Point3D& p)
{
    meshMemo.Point(d, uIndex, vIndex, p);
}

} // namespace core
