#include "surface_cache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

#include "plotter.h"
#include "runtime/extended.h"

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

namespace {

constexpr int kPerCurve = SurfaceSamples::kPerCurve;

// The values the drawing's loops give U and V, accumulated as they do it,
// and whether every loop, under either test, takes kPerCurve steps.
struct ParameterRun {
    bool regular = false;
    double params[kPerCurve + 1] = {};
};

ParameterRun MakeParameterRun()
{
    using rt::Extended;
    ParameterRun run;
    const double step = kParameterStep;
    double t = 0;
    int strict = -1;
    int inclusive = -1;
    for (int i = 0; i <= kPerCurve; ++i) {
        run.params[i] = t;
        if (strict < 0 && !(Extended(1) + step > t))
            strict = i;
        if (inclusive < 0 && !(Extended(1) + step >= t))
            inclusive = i;
        t = rt::Store(static_cast<Extended>(t) + step);
    }
    run.regular = strict == kPerCurve && inclusive == kPerCurve;
    return run;
}

// Puts back what building the samples borrows.
class Borrowed {
public:
    explicit Borrowed(Plotter& d) : d_(d), u_(d.U), v_(d.V), edges_{EdgeU0, EdgeU1, EdgeV0, EdgeV1} {}
    ~Borrowed()
    {
        d_.U = u_;
        d_.V = v_;
        EdgeU0 = edges_[0];
        EdgeU1 = edges_[1];
        EdgeV0 = edges_[2];
        EdgeV1 = edges_[3];
    }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;

private:
    Plotter& d_;
    double u_;
    double v_;
    Point3D edges_[4];
};

double Magnitude(double a)
{
    // A NaN counts as unbounded.
    return a == a ? std::fabs(a) : HUGE_VAL;
}

class SampleMemo {
public:
    const SurfaceSamples* Current(Plotter& d)
    {
        static const ParameterRun run = MakeParameterRun();
        if (!run.regular)
            return nullptr;
        const Point3D corners[4] = {P00, P10, P11, P01};
        if (built_ && std::memcmp(corners, corners_, sizeof corners) == 0)
            return &samples_;
        built_ = false;
        Build(d, run);
        std::memcpy(corners_, corners, sizeof corners);
        built_ = true;
        return &samples_;
    }

private:
    void Build(Plotter& d, const ParameterRun& run)
    {
        SurfaceSamples& s = samples_;
        std::copy(std::begin(run.params), std::end(run.params), std::begin(s.params));
        MeshCache::Validate();
        {
            const Borrowed borrowed(d);
            for (int i = 0; i < kPerCurve; ++i) {
                for (int j = 0; j < kPerCurve; ++j) {
                    d.U = run.params[i];
                    d.V = run.params[j];
                    Point3D p;
                    MeshCache::Point(d, i, j, p);
                    Put(i * kPerCurve + j, p);
                }
            }
        }
        for (int b = 0; b < kBorderCount; ++b) {
            for (int k = 0; k < kPerCurve; ++k) {
                Point3D p;
                BorderCache::At(kBorderSteps[b].routine, run.params[k], p);
                Put(SurfaceSamples::kMeshPoints + b * kPerCurve + k, p);
            }
        }
        s.maxAbs[0] = s.maxAbs[1] = s.maxAbs[2] = 0;
        for (int k = 0; k < SurfaceSamples::kPoints; ++k) {
            s.maxAbs[0] = std::max(s.maxAbs[0], Magnitude(s.x[k]));
            s.maxAbs[1] = std::max(s.maxAbs[1], Magnitude(s.y[k]));
            s.maxAbs[2] = std::max(s.maxAbs[2], Magnitude(s.z[k]));
        }
    }

    void Put(int k, const Point3D& p)
    {
        samples_.x[k] = p.x;
        samples_.y[k] = p.y;
        samples_.z[k] = p.z;
    }

    bool built_ = false;
    Point3D corners_[4] = {};
    SurfaceSamples samples_{};
};

SampleMemo sampleMemo;

} // namespace

const SurfaceSamples* SampleCache::Current(Plotter& d) { return sampleMemo.Current(d); }

} // namespace core
