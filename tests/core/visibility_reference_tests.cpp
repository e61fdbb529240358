// The hidden-line views held against a reference that finds visibility
// another way: the Coons patch evaluated here in long double from its
// definition, cut into a triangulation four times finer than the mesh, and
// each curve pixel's point tested by casting a ray from it towards the
// viewer (in an orthographic view: the triangles covering its image, in
// front of it).  The drawing is asked only for its decisions and for the
// mapping from the world to the picture.
//
// Where the two may differ for good reason they are not compared: within
// one pixel of the outline or of the patch's boundary (where the surface
// turns away, a pixel's rounding decides), and within one pixel of another
// mesh curve (where curves cross, the pixel belongs to both).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <vector>

#include "core/plotter.h"
#include "core/surface.h"
#include "core/visibility.h"
#include "core/probes.h"
#include "runtime/float_error.h"

namespace {

using Real = long double;

struct Vec {
    Real x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Real s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
Real Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

const Real kPi = 3.141592653589793238462643383279502884L;

// The four borders and their derivatives, from their definitions.
Vec U0(Real t) { return {-0.5L, t - 0.5L, 0.5L - t}; }
Vec U1(Real t) { return {0.5L, t - 0.5L, -0.5L}; }
Vec V0(Real t)
{
    const Real e = std::exp(1.0L);
    return {t - 0.5L, -0.5L, (std::exp(1 - 2 * t) - 1 / e) / (e - 1 / e) - 0.5L};
}
Vec V1(Real t) { return {t - 0.5L, 0.5L, -0.5L * std::cos(2 * kPi * t)}; }
Vec dU0(Real) { return {0, 1, -1}; }
Vec dU1(Real) { return {0, 1, 0}; }
Vec dV0(Real t)
{
    const Real e = std::exp(1.0L);
    return {1, 0, -2 * std::exp(1 - 2 * t) / (e - 1 / e)};
}
Vec dV1(Real t) { return {1, 0, kPi * std::sin(2 * kPi * t)}; }

const Vec kP00{-0.5L, -0.5L, 0.5L}, kP10{0.5L, -0.5L, -0.5L}, kP11{0.5L, 0.5L, -0.5L},
    kP01{-0.5L, 0.5L, -0.5L};

Vec Coons(Real u, Real v)
{
    const Vec ruled = (1 - u) * U0(v) + u * U1(v) + (1 - v) * V0(u) + v * V1(u);
    const Vec bilinear = (1 - u) * (1 - v) * kP00 + u * (1 - v) * kP10 + (1 - u) * v * kP01 + u * v * kP11;
    return ruled - bilinear;
}

Vec CoonsDu(Real u, Real v)
{
    return (-1) * U0(v) + U1(v) + (1 - v) * dV0(u) + v * dV1(u) -
           ((-(1 - v)) * kP00 + (1 - v) * kP10 - v * kP01 + v * kP11);
}

Vec CoonsDv(Real u, Real v)
{
    return (1 - u) * dU0(v) + u * dU1(v) + (-1) * V0(u) + V1(u) -
           ((-(1 - u)) * kP00 - u * kP10 + (1 - u) * kP01 + u * kP11);
}

// The picture's mapping, taken from the plotter after the drawing.
struct Mapping {
    Real ax[3], ay[3];
    Real scaleX, offsetX, scaleY, offsetY;
    Vec toViewer;
    Real pixel; // the larger side of a pixel in world units

    // The viewer is the drawn picture's, whatever angles made it: the
    // points that the mapping sends to one place lie on a line along the
    // cross product of its rows (right, then up), and the viewer looks
    // along it from the side that makes right, up and towards the viewer a
    // right-handed frame (a view, not its mirror image).
    explicit Mapping(const core::Plotter& d)
        : ax{d.AxisX.x, d.AxisY.x, d.AxisZ.x}, ay{d.AxisX.y, d.AxisY.y, d.AxisZ.y}, scaleX(d.ScaleX),
          offsetX(d.OffsetX), scaleY(d.ScaleY), offsetY(d.OffsetY)
    {
        const Vec along = Cross({ax[0], ax[1], ax[2]}, {ay[0], ay[1], ay[2]});
        toViewer = (1 / std::sqrt(Dot(along, along))) * along;
        pixel = std::max(1 / std::fabs(scaleX), 1 / std::fabs(scaleY));
    }
    Real Column(Vec p) const { return scaleX * (ax[0] * p.x + ax[1] * p.y + ax[2] * p.z) + offsetX; }
    Real Row(Vec p) const { return offsetY - scaleY * (ay[0] * p.x + ay[1] * p.y + ay[2] * p.z); }
};

struct ScreenPoint {
    Real c, r, depth;
};

// A point of the silhouette or the boundary, with its parameters.
struct ContourPoint {
    ScreenPoint p;
    Real u, v;
};

// The finer triangulation, binned by the picture's cells for the rays.
class Reference {
public:
    static constexpr int kFine = 200;
    static constexpr int kCell = 8;

    Reference(const Mapping& m, int width, int height, bool flipped)
        : m_(m), width_(width), height_(height), cellsX_((width + kCell - 1) / kCell),
          cellsY_((height + kCell - 1) / kCell), bins_(static_cast<std::size_t>(cellsX_ * cellsY_))
    {
        view_ = flipped ? (-1) * m.toViewer : m.toViewer;
        nodes_.resize((kFine + 1) * (kFine + 1));
        for (int i = 0; i <= kFine; ++i)
            for (int j = 0; j <= kFine; ++j)
                nodes_[i * (kFine + 1) + j] = At(Coons(Real(i) / kFine, Real(j) / kFine));
        for (int i = 0; i < kFine; ++i) {
            for (int j = 0; j < kFine; ++j) {
                const int k = i * (kFine + 1) + j;
                Bin({k, k + kFine + 1, k + kFine + 2});
                Bin({k, k + kFine + 2, k + 1});
            }
        }
    }

    ScreenPoint At(Vec p) const { return {m_.Column(p), m_.Row(p), Dot(p, view_)}; }

    // Whether the surface lies in front of `p`, the image of the point at
    // (u, v), by more than `margin` (world units).  The triangles within two
    // cells of (u, v) are the point's own neighbourhood and are passed over:
    // where the surface curves away from the viewer their chords lie in
    // front of it.
    bool Hidden(const ScreenPoint& p, Real u, Real v, Real margin) const
    {
        const Real ui = u * kFine;
        const Real vj = v * kFine;
        const int cx = static_cast<int>(std::floor(p.c / kCell));
        const int cy = static_cast<int>(std::floor(p.r / kCell));
        if (cx < 0 || cy < 0 || cx >= cellsX_ || cy >= cellsY_)
            return false;
        for (const auto& t : bins_[static_cast<std::size_t>(cy * cellsX_ + cx)]) {
            const int ti = t[0] / (kFine + 1);
            const int tj = t[0] % (kFine + 1);
            if (std::fabs(ti + Real(0.5) - ui) < 3 && std::fabs(tj + Real(0.5) - vj) < 3)
                continue;
            const ScreenPoint& a = nodes_[t[0]];
            const ScreenPoint& b = nodes_[t[1]];
            const ScreenPoint& c = nodes_[t[2]];
            const Real area = (b.c - a.c) * (c.r - a.r) - (b.r - a.r) * (c.c - a.c);
            if (area == 0)
                continue;
            const Real w0 = ((b.c - p.c) * (c.r - p.r) - (b.r - p.r) * (c.c - p.c)) / area;
            const Real w1 = ((c.c - p.c) * (a.r - p.r) - (c.r - p.r) * (a.c - p.c)) / area;
            const Real w2 = 1 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0)
                continue;
            if (w0 * a.depth + w1 * b.depth + w2 * c.depth > p.depth + margin)
                return true;
        }
        return false;
    }

    // How many of the point and the four points `reach` pixels beside it
    // the surface hides by more than `margin`: the drawing rounds a pen
    // line's points to whole pixels, so a decision counts only where it
    // holds half a pixel (shown) or a pixel (hidden) around the point.
    int HiddenAround(const ScreenPoint& p, Real u, Real v, Real margin, Real reach) const
    {
        int hidden = 0;
        for (const auto& [dc, dr] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1},
                                     std::pair{0, -1}})
            hidden += Hidden({p.c + dc * reach, p.r + dr * reach, p.depth}, u, v, margin);
        return hidden;
    }

private:
    void Bin(std::array<int, 3> t)
    {
        Real lo[2] = {1e300L, 1e300L}, hi[2] = {-1e300L, -1e300L};
        for (const int k : t) {
            lo[0] = std::min(lo[0], nodes_[k].c);
            hi[0] = std::max(hi[0], nodes_[k].c);
            lo[1] = std::min(lo[1], nodes_[k].r);
            hi[1] = std::max(hi[1], nodes_[k].r);
        }
        const int x0 = std::max(0, static_cast<int>(std::floor(lo[0] / kCell)));
        const int x1 =
            std::min(cellsX_ - 1, static_cast<int>(std::floor(std::min(hi[0], Real(1e9)) / kCell)));
        const int y0 = std::max(0, static_cast<int>(std::floor(lo[1] / kCell)));
        const int y1 =
            std::min(cellsY_ - 1, static_cast<int>(std::floor(std::min(hi[1], Real(1e9)) / kCell)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                bins_[static_cast<std::size_t>(y * cellsX_ + x)].push_back(t);
    }

    const Mapping& m_;
    Vec view_;
    int width_, height_, cellsX_, cellsY_;
    std::vector<ScreenPoint> nodes_;
    std::vector<std::vector<std::array<int, 3>>> bins_;
};

// Pixels within `reach` (Chebyshev) of the reference's silhouette and of
// the patch's boundary, from dense samples of both.
std::vector<bool> OutlineBand(const Mapping& m, int width, int height, int reach,
                              std::vector<ContourPoint>* silhouette, std::vector<ContourPoint>* boundary)
{
    std::vector<bool> band(static_cast<std::size_t>(width * height), false);
    const auto mark = [&](Real c, Real r) {
        const long cc = std::lround(c), rr = std::lround(r);
        for (long y = rr - reach; y <= rr + reach; ++y)
            for (long x = cc - reach; x <= cc + reach; ++x)
                if (x >= 0 && y >= 0 && x < width && y < height)
                    band[static_cast<std::size_t>(y * width + x)] = true;
    };
    constexpr int kDense = 1200;
    // The boundary.
    for (int k = 0; k <= kDense; ++k) {
        const Real t = Real(k) / kDense;
        for (const auto& [u, v] : {std::pair{Real(0), t}, std::pair{Real(1), t}, std::pair{t, Real(0)},
                                   std::pair{t, Real(1)}}) {
            const Vec p = Coons(u, v);
            mark(m.Column(p), m.Row(p));
            if (boundary)
                boundary->push_back({{m.Column(p), m.Row(p), 0}, u, v});
        }
    }
    // Where the normal turns across the view: sign changes of n . view
    // along the lines of a dense grid, each crossing then found by bisection.
    const auto facing = [&](Real u, Real v) { return Dot(Cross(CoonsDu(u, v), CoonsDv(u, v)), m.toViewer); };
    constexpr int kGrid = 400;
    std::vector<Real> value(static_cast<std::size_t>((kGrid + 1) * (kGrid + 1)));
    for (int i = 0; i <= kGrid; ++i)
        for (int j = 0; j <= kGrid; ++j)
            value[static_cast<std::size_t>(i * (kGrid + 1) + j)] = facing(Real(i) / kGrid, Real(j) / kGrid);
    const auto crossing = [&](Real u0, Real v0, Real u1, Real v1, bool firstFront) {
        Real lo = 0, hi = 1;
        for (int it = 0; it < 30; ++it) {
            const Real mid = (lo + hi) / 2;
            ((facing(u0 + (u1 - u0) * mid, v0 + (v1 - v0) * mid) >= 0) == firstFront ? lo : hi) = mid;
        }
        const Real u = u0 + (u1 - u0) * lo, v = v0 + (v1 - v0) * lo;
        const Vec p = Coons(u, v);
        mark(m.Column(p), m.Row(p));
        if (silhouette)
            silhouette->push_back({{m.Column(p), m.Row(p), 0}, u, v});
    };
    for (int i = 0; i <= kGrid; ++i)
        for (int j = 0; j <= kGrid; ++j) {
            const bool front = value[static_cast<std::size_t>(i * (kGrid + 1) + j)] >= 0;
            if (i < kGrid && (value[static_cast<std::size_t>((i + 1) * (kGrid + 1) + j)] >= 0) != front)
                crossing(Real(i) / kGrid, Real(j) / kGrid, Real(i + 1) / kGrid, Real(j) / kGrid, front);
            if (j < kGrid && (value[static_cast<std::size_t>(i * (kGrid + 1) + j + 1)] >= 0) != front)
                crossing(Real(i) / kGrid, Real(j) / kGrid, Real(i) / kGrid, Real(j + 1) / kGrid, front);
        }
    return band;
}

// The pen curves' decisions (the borders and the outline), as the drawing
// tells its observer.
struct PenDecisions : core::PolylineObserver {
    std::vector<core::DecidedSegment> segments;
    void Polyline(const PointArray&, std::uint16_t, std::uint8_t, std::uint8_t, std::uint8_t, bool) override {}
    void Decided(const core::DecidedSegment& segment) override
    {
        if (segment.width > 1)
            segments.push_back(segment);
    }
};

// The parameters of border b (in drawing order: u = 0, v = 1, v = 0,
// u = 1) at s.
std::pair<Real, Real> BorderParameters(int b, Real s)
{
    switch (b) {
    case 0:
        return {0, s};
    case 1:
        return {s, 1};
    case 2:
        return {s, 0};
    default:
        return {1, s};
    }
}

struct Tally {
    long pictures = 0;
    long borderCompared = 0;
    long borderHidden = 0;
    long borderLost = 0;  // visible by the reference, hidden in the drawing
    long borderShown = 0; // hidden by the reference, visible in the drawing
    long silhouetteVisible = 0;
    long silhouetteNotSolid = 0; // visible by the reference, no solid outline near
    long compared = 0;
    long disagreed = 0;
    long hidden = 0; // of those compared, hidden by the reference
    long nearOutline = 0;
    long nearCrossing = 0;
    long offCurve = 0;
    long outlinePoints = 0;
    long outlineFar = 0;
    double outlineWorst = 0;
};

constexpr int kWidth = 500;
constexpr int kHeight = 505;

struct Window {
    double x1, x2, y1;
};
constexpr Window kWindows[] = {{-1, 1, -1}, {1, -1, -1}, {-0.3, 0.3, -0.3}, {-10, 10, -10}};

// Draws one picture in the hidden-removed view and holds its decisions and
// outline against the reference (with the view direction flipped, or a
// margin of so many pixels, for the negative controls).  Angles the
// axonometry refuses draw nothing to compare.
void Compare(const Window& w, int alfa, int beta, bool flipped, Real marginPixels, Tally& tally)
{
    core::OwnedPicture picture(kWidth, kHeight);
    picture.X1 = w.x1;
    picture.X2 = w.x2;
    picture.Y1 = w.y1;
    SetCorners();
    picture.ClearImage(255, 255, 255);
    PenDecisions pens;
    picture.Observer = &pens;
    core::RecordMeshDecisions(true);
    try {
        core::DrawSurface(picture, alfa, beta, {core::kDefaultDrawingPath, core::Visibility::HiddenRemoved});
    } catch (const rt::FloatError&) {
        core::RecordMeshDecisions(false);
        return;
    }
    ++tally.pictures;
    const std::vector<core::MeshPixelDecision> decisions = core::MeshDecisions();
    const std::vector<core::OutlineSegment> outline = core::OutlineSegments();
    core::RecordMeshDecisions(false);

    const Mapping m(picture);
    const Reference reference(m, kWidth, kHeight, flipped);
    std::vector<ContourPoint> silhouette;
    std::vector<ContourPoint> boundary;
    const std::vector<bool> band = OutlineBand(m, kWidth, kHeight, 1, &silhouette, &boundary);
    const Real margin = marginPixels * m.pixel;
    const auto inside = [](Real c, Real r, Real edge) {
        return c >= edge && r >= edge && c <= kWidth - 1 - edge && r <= kHeight - 1 - edge;
    };

    // The borders: each step of each pen segment against the reference at
    // the border's point that far along, where the reference is sure at
    // the drawing's resolution: nothing of the surface in front of the
    // point (shown), or all of the surface within a pixel of it in front by
    // more than the drawing's margin and another pixel (hidden).
    int segmentOf[4] = {0, 0, 0, 0};
    for (const core::DecidedSegment& seg : pens.segments) {
        if (seg.curve == core::kOutlineCurve)
            continue;
        const int b = seg.curve - 102;
        const int k = segmentOf[b]++;
        const std::int64_t dx = std::int64_t{seg.b.x} - seg.a.x, dy = std::int64_t{seg.b.y} - seg.a.y;
        const std::int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
        if (steps == 0)
            continue;
        for (std::size_t i = 0; i < seg.hidden.size(); ++i) {
            const std::int64_t t = seg.first + static_cast<std::int64_t>(i);
            const Real c = seg.a.x + Real(dx) * t / steps, r = seg.a.y + Real(dy) * t / steps;
            if (!inside(c, r, 1))
                continue;
            const auto [u, v] = BorderParameters(b, (k + Real(t) / steps) / 50);
            const ScreenPoint p = reference.At(Coons(u, v));
            const bool shown = !reference.Hidden(p, u, v, margin);
            const bool hidden =
                reference.HiddenAround(p, u, v, (core::kHiddenMarginPixels + 1) * m.pixel, 1) == 5;
            if (!shown && !hidden)
                continue;
            ++tally.borderCompared;
            tally.borderHidden += hidden;
            if (hidden != static_cast<bool>(seg.hidden[i])) {
                ++(hidden ? tally.borderShown : tally.borderLost);
                if (std::getenv("VIS_DEBUG"))
                    std::printf("BORDER %d %d border %d px %.0f,%.0f reference %d\n", alfa, beta, b,
                                static_cast<double>(c), static_cast<double>(r), hidden);
            }
        }
    }

    // The outline: where the reference's silhouette is shown beyond doubt
    // (as for the borders), a solid stretch of the outline must run within
    // 2.5 pixels of it (its course may stray by 2), or of a border, where
    // the silhouette runs along the patch's edge (the outline of a patch
    // takes in its edges).
    {
        std::vector<ScreenPoint> solid;
        for (const core::DecidedSegment& seg : pens.segments) {
            const std::int64_t dx = std::int64_t{seg.b.x} - seg.a.x, dy = std::int64_t{seg.b.y} - seg.a.y;
            const std::int64_t steps = std::max<std::int64_t>(std::max(std::llabs(dx), std::llabs(dy)), 1);
            for (std::size_t i = 0; i < seg.hidden.size(); ++i) {
                const std::int64_t t = seg.first + static_cast<std::int64_t>(i);
                if (!seg.hidden[i])
                    solid.push_back({seg.a.x + Real(dx) * t / steps, seg.a.y + Real(dy) * t / steps, 0});
            }
        }
        // The solid steps binned by cells of 4 pixels.
        constexpr int kCell = 4;
        const int cellsX = kWidth / kCell + 1, cellsY = kHeight / kCell + 1;
        std::vector<std::vector<ScreenPoint>> cells(static_cast<std::size_t>(cellsX * cellsY));
        for (const ScreenPoint& q : solid) {
            const long cx = std::lround(std::floor(q.c / kCell)), cy = std::lround(std::floor(q.r / kCell));
            if (cx >= 0 && cy >= 0 && cx < cellsX && cy < cellsY)
                cells[static_cast<std::size_t>(cy * cellsX + cx)].push_back(q);
        }
        const auto solidNear = [&](const ScreenPoint& p, Real reach) {
            const long cx = std::lround(std::floor(p.c / kCell)), cy = std::lround(std::floor(p.r / kCell));
            for (long y = cy - 1; y <= cy + 1; ++y)
                for (long x = cx - 1; x <= cx + 1; ++x)
                    if (x >= 0 && y >= 0 && x < cellsX && y < cellsY)
                        for (const ScreenPoint& q : cells[static_cast<std::size_t>(y * cellsX + x)])
                            if ((q.c - p.c) * (q.c - p.c) + (q.r - p.r) * (q.r - p.r) <= reach * reach)
                                return true;
            return false;
        };
        for (const ContourPoint& q : silhouette) {
            if (!inside(q.p.c, q.p.r, 2) || reference.HiddenAround(q.p, q.u, q.v, margin, 0.5L) != 0)
                continue;
            ++tally.silhouetteVisible;
            if (!solidNear(q.p, 2.5L)) {
                ++tally.silhouetteNotSolid;
                if (std::getenv("VIS_DEBUG"))
                    std::printf("NOT SOLID %d %d px %.1f,%.1f\n", alfa, beta, static_cast<double>(q.p.c),
                                static_cast<double>(q.p.r));
            }
        }
    }

    // Which curve owns each pixel: -1 none, -2 more than one.
    std::vector<int> owner(static_cast<std::size_t>(kWidth * kHeight), -1);
    const auto curveId = [](const core::MeshPixelDecision& d) { return d.curve + (d.alongU ? 100 : 0); };
    for (const auto& d : decisions) {
        int& o = owner[static_cast<std::size_t>(d.row * kWidth + d.column)];
        o = o == -1 || o == curveId(d) ? curveId(d) : -2;
    }
    // A pixel two curves share is the crossing itself: its picture shows
    // one of them.  (Each pixel's decision belongs to its curve, so pixels
    // next to a crossing are compared.)
    const auto nearOther = [&](const core::MeshPixelDecision& d) {
        return owner[static_cast<std::size_t>(d.row * kWidth + d.column)] == -2;
    };

    // The curve through a pixel: the sample of its curve nearest the centre,
    // among those whose pixel is within one of it.
    constexpr int kSamples = 4000;
    std::vector<int> stamp(static_cast<std::size_t>(kWidth * kHeight), -1);
    std::vector<Real> bestDistance(static_cast<std::size_t>(kWidth * kHeight));
    std::vector<ScreenPoint> bestPoint(static_cast<std::size_t>(kWidth * kHeight));
    std::vector<Real> bestParameter(static_cast<std::size_t>(kWidth * kHeight));
    int current = -1;
    for (const auto& d : decisions) {
        if (curveId(d) != current) {
            current = curveId(d);
            const Real fixed = Real(d.curve) / 50;
            for (int k = 0; k <= kSamples; ++k) {
                const Real s = Real(k) / kSamples;
                const ScreenPoint p = reference.At(d.alongU ? Coons(s, fixed) : Coons(fixed, s));
                if (!(std::fabs(p.c) < 1e6L && std::fabs(p.r) < 1e6L))
                    continue;
                const long cc = std::lround(p.c), rr = std::lround(p.r);
                for (long y = rr - 1; y <= rr + 1; ++y)
                    for (long x = cc - 1; x <= cc + 1; ++x) {
                        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
                            continue;
                        const std::size_t at = static_cast<std::size_t>(y * kWidth + x);
                        const Real dist = std::sqrt((p.c - x) * (p.c - x) + (p.r - y) * (p.r - y));
                        if (stamp[at] != current || dist < bestDistance[at]) {
                            stamp[at] = current;
                            bestDistance[at] = dist;
                            bestPoint[at] = p;
                            bestParameter[at] = s;
                        }
                    }
            }
        }
        const std::size_t at = static_cast<std::size_t>(d.row * kWidth + d.column);
        if (band[at]) {
            ++tally.nearOutline;
            continue;
        }
        if (nearOther(d)) {
            ++tally.nearCrossing;
            continue;
        }
        if (stamp[at] != current || bestDistance[at] > 1.5L) {
            ++tally.offCurve;
            continue;
        }
        const ScreenPoint nearest = bestPoint[at];
        ++tally.compared;
        const Real fixed = Real(d.curve) / 50;
        const Real along = bestParameter[at];
        const bool hidden = reference.Hidden(nearest, d.alongU ? along : fixed, d.alongU ? fixed : along,
                                             marginPixels * m.pixel);
        tally.hidden += hidden;
        if (hidden != d.hidden) {
            ++tally.disagreed;
            if (std::getenv("VIS_DEBUG"))
                std::printf("DIS %d %d px %d,%d curve %d%c product %d\n", alfa, beta, d.column, d.row,
                            d.curve, d.alongU ? 'v' : 'u', d.hidden);
        }
    }

    // The outline's centre line against the reference's silhouette, and
    // the boundary where the silhouette ends on it (the outline of a patch
    // takes in its edges), their points binned by cells of 4 pixels.
    silhouette.insert(silhouette.end(), boundary.begin(), boundary.end());
    constexpr int kBin = 4;
    const int binsX = kWidth / kBin + 1, binsY = kHeight / kBin + 1;
    std::vector<std::vector<ScreenPoint>> bins(static_cast<std::size_t>(binsX * binsY));
    for (const auto& [p, u, v] : silhouette) {
        const long bx = std::lround(std::floor(p.c / kBin)), by = std::lround(std::floor(p.r / kBin));
        if (bx >= 0 && by >= 0 && bx < binsX && by < binsY)
            bins[static_cast<std::size_t>(by * binsX + bx)].push_back(p);
    }
    for (const auto& s : outline) {
        for (int k = 0; k <= 4; ++k) {
            const Real c = s.ax + (s.bx - s.ax) * Real(k) / 4;
            const Real r = s.ay + (s.by - s.ay) * Real(k) / 4;
            if (c < 0 || r < 0 || c >= kWidth || r >= kHeight)
                continue;
            Real best = 1e300L;
            const long bx = std::lround(std::floor(c / kBin)), by = std::lround(std::floor(r / kBin));
            for (long y = by - 1; y <= by + 1; ++y)
                for (long x = bx - 1; x <= bx + 1; ++x)
                    if (x >= 0 && y >= 0 && x < binsX && y < binsY)
                        for (const ScreenPoint& p : bins[static_cast<std::size_t>(y * binsX + x)])
                            best = std::min(best, std::sqrt((p.c - c) * (p.c - c) + (p.r - r) * (p.r - r)));
            ++tally.outlinePoints;
            if (best > 1) {
                ++tally.outlineFar;
                if (std::getenv("VIS_DEBUG"))
                    std::printf("FAR %d %d px %d,%d by %.2f\n", alfa, beta, static_cast<int>(std::lround(c)),
                                static_cast<int>(std::lround(r)), static_cast<double>(best));
            }
            tally.outlineWorst =
                std::max(tally.outlineWorst, static_cast<double>(std::min(best, Real(kBin))));
        }
    }
}

void Report(const char* what, const Tally& t)
{
    std::printf(
        "%s: %ld pictures; %ld curve pixels compared (%ld hidden), %ld disagree; left out: %ld near the "
        "outline, %ld at crossings, %ld off the reference curve; borders: %ld steps compared (%ld hidden), "
        "%ld visible ones hidden, %ld hidden ones shown; silhouette: %ld visible points, %ld without a solid "
        "outline; outline: %ld points, %ld beyond 1 pixel, worst %.2f\n",
        what, t.pictures, t.compared, t.hidden, t.disagreed, t.nearOutline, t.nearCrossing, t.offCurve,
        t.borderCompared, t.borderHidden, t.borderLost, t.borderShown, t.silhouetteVisible,
        t.silhouetteNotSolid, t.outlinePoints, t.outlineFar, t.outlineWorst);
}

// The angles: every one of these with PALVORAN_VISIBILITY_FULL_GRID set,
// otherwise every other one (the unit run's share of time).  The spin
// edits' text and the command line take any whole number, so the second
// list holds angles beyond the buttons' range, below 0 and past 360, whose
// axis images are brought into range or are not those of a true view.
constexpr int kAlfas[] = {10, 35, 60, 80, 100, 130, 160, 200, 235, 260, 290, 320, 350};
constexpr int kBetas[] = {8, 25, 45, 65, 85};
constexpr std::pair<int, int> kBeyond[] = {{20, -20},  {35, -60},  {200, -25}, {470, 30},  {-30, 40},
                                           {-100, 25}, {-250, 60}, {380, 30},  {560, 20},  {725, -45},
                                           {130, 120}, {60, 170},  {250, -150}, {1000, 300}};
bool Sampled(int index) { return std::getenv("PALVORAN_VISIBILITY_FULL_GRID") || index % 2 == 0; }

class VisibilityReference : public testing::TestWithParam<Window> {};

TEST_P(VisibilityReference, AgreesOnEveryCurvePixelAwayFromOutlineAndCrossings)
{
    const Window w = GetParam();
    Tally tally;
    for (int a = 0; a < static_cast<int>(std::size(kAlfas)); ++a)
        for (const int beta : kBetas)
            if (Sampled(a))
                Compare(w, kAlfas[a], beta, false, 0.01L, tally);
    for (int k = 0; k < static_cast<int>(std::size(kBeyond)); ++k)
        if (Sampled(k))
            Compare(w, kBeyond[k].first, kBeyond[k].second, false, 0.01L, tally);
    char label[64];
    std::snprintf(label, sizeof label, "window %g %g %g", w.x1, w.x2, w.y1);
    Report(label, tally);
    // The wide window's surface is some 25 pixels across: nearly every pixel
    // lies near the outline or another curve there.
    // The mirrored window shows little of the surface.
    if (w.x1 < w.x2 && std::fabs(w.x2 - w.x1) < 10) {
        EXPECT_GT(tally.compared, 100000);
        EXPECT_GT(tally.borderCompared, 5000);
        EXPECT_GT(tally.silhouetteVisible, 2000);
    }
    // The drawing decides on the mesh's chords, the reference on the true
    // surface: where a zoom makes the chords' sag pixels wide, a few
    // decisions and the outline's course part.  At most one pixel in 2,000
    // may disagree, and the outline's course may stray from the silhouette
    // by more than one pixel at one point in ten, by two at most.
    EXPECT_LE(tally.disagreed, tally.compared / 2000);
    if (tally.compared > 1000) {
        EXPECT_GT(tally.hidden, tally.compared / 100);
    }
    // A border with nothing in front is drawn, one the surface covers well
    // in front is not, and the visible silhouette is drawn solid (where the
    // drawing's outline, on the mesh's chords, strays from it at a fold or
    // where two of its branches meet, some points of the silhouette go
    // without).
    EXPECT_LE(tally.borderLost, tally.borderCompared / 800);
    EXPECT_LE(tally.borderShown, tally.borderCompared / 400);
    EXPECT_LE(tally.silhouetteNotSolid, tally.silhouetteVisible / 12);
    EXPECT_LE(tally.outlineFar, tally.outlinePoints / 10);
    EXPECT_LE(tally.outlineWorst, 2.0);
}

INSTANTIATE_TEST_SUITE_P(FourWindows, VisibilityReference, testing::ValuesIn(kWindows));

// Views where the surface folds at the patch's edge: a border running
// along the fold with nothing in front of it is drawn, and the outer
// silhouette is drawn solid.
TEST(VisibilityReferenceFolds, BordersAndOutlineAlongAFoldAreShown)
{
    for (const auto& [alfa, beta] : {std::pair{280, 40}, std::pair{255, 20}, std::pair{80, 20},
                                     std::pair{180, 20}, std::pair{155, 60}}) {
        Tally tally;
        Compare(kWindows[0], alfa, beta, false, 0.01L, tally);
        Report("fold", tally);
        EXPECT_LE(tally.borderLost, 1) << alfa << " " << beta;
        EXPECT_GT(tally.silhouetteVisible, 100) << alfa << " " << beta;
        EXPECT_LE(tally.silhouetteNotSolid, tally.silhouetteVisible / 50) << alfa << " " << beta;
    }
}

// The comparison sees a wrong rule: the drawing's margin far too large
// (hidden lines shown), or the reference's view direction reversed, must
// each disagree.
TEST(VisibilityReferenceControls, NegativeControlsDisagree)
{
    struct Control {
        const char* what;
        int drawingMargin;
        bool flipped;
    };
    for (const Control& control : {Control{"a margin of 60 pixels", 60, false},
                                   Control{"the view reversed", core::kHiddenMarginPixels, true}}) {
        core::OverrideMarginForTests(control.drawingMargin);
        Tally tally;
        for (const int alfa : {35, 130, 260})
            for (const int beta : {25, 65})
                Compare(kWindows[0], alfa, beta, control.flipped, 0.01L, tally);
        core::OverrideMarginForTests(core::kHiddenMarginPixels);
        Report(control.what, tally);
        EXPECT_GT(tally.disagreed, 20) << control.what;
    }
}

} // namespace
