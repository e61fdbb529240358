// A prototype, not drawn by the program: the hidden-line decision of the
// mesh's pixels made by the mesh's edges against each other instead of by
// a depth buffer, to measure what such a rule costs and how often it
// decides a pixel otherwise than the rule the program draws by.
//
// The rule tried: the surface is the mesh's triangles, as in the program,
// but with corners at their points' images in 1/256 pixel.  A curve's
// point is hidden when a sheet of the surface lies in front of it (its
// quantitative invisibility, QI, is above 0).  Along a curve QI changes
// only where the curve's image crosses a contour edge lying in front of it
// (an edge on the patch's border, or one between a triangle facing the
// viewer and one facing away: plus the triangles on the side entered,
// minus those on the side left), or at a mesh point on the contour (minus
// the point's own triangles that cover the way in and lie in front of the
// curve, plus those that cover the way out).  QI is counted once per
// redraw at corner (0, 0) by testing every triangle, carried along the two
// borders that start there, and from them along every mesh curve.
// Integer arithmetic throughout; a degenerate orientation (three images in
// a line) is settled by simulation of simplicity, so that every test
// agrees with every other.
//
// Prints, over a grid of angles in four windows, how often its decisions
// differ from the program's and how often the QI carried to a curve's end
// differs from a count of every triangle there; then times it in stages
// against BM_Floor and the program's redraws (--no-agreement: times only).
// Stages of SeeThroughAndPrototype/N, each on top of the see-through
// redraw that sets the view: 1 the points in integers and the contour,
// 2 and its bins, 5 and the count at the corner, 3 and the walks along the
// curves without drawing, 4 everything, the mesh drawn a second time with
// its decisions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/floor.h"
#include "core/inputs.h"
#include "core/plotter.h"
#include "core/raster_walk.h"
#include "core/sample_pixels.h"
#include "core/surface.h"
#include "core/surface_cache.h"
#include "core/visibility.h"
#include "core/probes.h"

namespace {

using Wide = __int128;
constexpr int P = core::SurfaceSamples::kPerCurve;
constexpr int M = core::SurfaceSamples::kMeshPoints;
constexpr int kPoints = core::SurfaceSamples::kPoints;

struct Mesh {
    std::int64_t px[M]; // the pixel each point is drawn at
    std::int64_t py[M];
    std::int64_t x[M]; // its image in units of 2^-8 pixel, for deciding
    std::int64_t y[M];
    std::int64_t d[M];
    bool drawable = false;
};

// v * scale (a power of two, so exact) cut towards zero, held at 2^61 beyond.
std::int64_t Fixed(double v, double scale)
{
    const double s = v * scale;
    if (s != s)
        return 0;
    if (s >= 0x1p61)
        return std::int64_t{1} << 61;
    if (s <= -0x1p61)
        return -(std::int64_t{1} << 61);
    return static_cast<std::int64_t>(s);
}

void Take(core::Plotter& pic, Mesh& m)
{
    const core::SurfaceSamples* s = core::SampleCache::Current(pic);
    static std::int32_t column[kPoints];
    static std::int32_t row[kPoints];
    core::SamplePixels(pic, *s, column, row);
    m.drawable = true;
    // In 64 bits: coordinates times 2^24, the axes and the view times 2^24.
    const std::int64_t axes[2][3] = {
        {Fixed(pic.AxisX.x, 0x1p24), Fixed(pic.AxisY.x, 0x1p24), Fixed(pic.AxisZ.x, 0x1p24)},
        {Fixed(pic.AxisX.y, 0x1p24), Fixed(pic.AxisY.y, 0x1p24), Fixed(pic.AxisZ.y, 0x1p24)}};
    const std::int64_t scale[2] = {Fixed(pic.ScaleX, 0x1p12), Fixed(pic.ScaleY, 0x1p12)};
    const core::Viewer viewer = core::ViewerOf(pic);
    const std::int64_t look[3] = {viewer.x >> 6, viewer.y >> 6, viewer.z >> 6};
    for (int k = 0; k < M; ++k) {
        m.px[k] = column[k];
        m.py[k] = row[k];
        const std::int64_t c[3] = {Fixed(s->x[k], 0x1p24), Fixed(s->y[k], 0x1p24), Fixed(s->z[k], 0x1p24)};
        // 2^48 a unit, then 2^-8 pixel
        m.x[k] = (((axes[0][0] * c[0] + axes[0][1] * c[1] + axes[0][2] * c[2]) >> 24) * scale[0]) >> 28;
        m.y[k] = (((axes[1][0] * c[0] + axes[1][1] * c[1] + axes[1][2] * c[2]) >> 24) * scale[1]) >> 28;
        m.d[k] = (look[0] * c[0] + look[1] * c[1] + look[2] * c[2]) >> 24;
        // The prototype keeps every product in 64 bits near the picture.
        if (std::llabs(m.x[k]) > (std::int64_t{1} << 30) || std::llabs(m.y[k]) > (std::int64_t{1} << 30))
            m.drawable = false;
    }
}

// Whether the program draws mesh point k's segments: inside the picture.
inline bool Inside(const Mesh& m, int k)
{
    return m.px[k] >= 0 && m.px[k] < core::kPictureWidth && m.py[k] >= 0 && m.py[k] < core::kPictureHeight;
}

inline std::int64_t Orient(const Mesh& m, int a, int b, int c)
{
    return (m.x[b] - m.x[a]) * (m.y[c] - m.y[a]) - (m.y[b] - m.y[a]) * (m.x[c] - m.x[a]);
}

inline int Sign(std::int64_t v) { return (v > 0) - (v < 0); }

// The sign of Orient with every point moved by an infinitely small amount
// of its own, the smaller the later its index (x before y), so that no
// three distinct points are ever collinear and every test agrees with
// every other: a degenerate case is settled by the first non-zero of
// Orient, y_j - y_k, x_k - x_j, y_k - y_i (i < j < k by index), else -1.
inline int Side(const Mesh& m, int a, int b, int c)
{
    const std::int64_t v = Orient(m, a, b, c);
    if (v != 0)
        return Sign(v);
    int flip = 1;
    if (a > b) {
        std::swap(a, b);
        flip = -flip;
    }
    if (b > c) {
        std::swap(b, c);
        flip = -flip;
    }
    if (a > b) {
        std::swap(a, b);
        flip = -flip;
    }
    std::int64_t t = m.y[b] - m.y[c];
    if (t == 0)
        t = m.x[c] - m.x[b];
    if (t == 0)
        t = m.y[c] - m.y[a];
    return t != 0 ? flip * Sign(t) : -flip;
}

struct Edge {
    int a;
    int b;
    std::int8_t left;  // triangles on the side where Side(a, b, .) > 0
    std::int8_t right; // on the other side
};

struct Crossing {
    std::int64_t first; // the first step (from the segment's start) past it
    int delta;
};

class Prototype {
public:
    std::vector<std::uint8_t> hidden = std::vector<std::uint8_t>(1 << 20); // the drawn mesh pixels' decisions, in drawing order
    std::size_t decided = 0;
    // Each drawn curve's last mesh point and QI there (without its own
    // triangles) as the walk carried it, for checking against Brute.
    std::vector<std::pair<int, int>> ends;
    std::uint8_t* bits = nullptr;
    std::size_t stride = 0;
    long long crossings = 0;
    long long vertexChanges = 0;
    long long contourEdges = 0;
    long long edgeTests = 0;
    long long decides = 0;

    // How far Decide goes, for timing its parts (see the top).
    int stages = 4;

    void Decide(const Mesh& m)
    {
        m_ = &m;
        decided = 0;
        ends.clear();
        FindContour();
        contourEdges += static_cast<long long>(edges_.size());
        ++decides;
        if (stages < 2)
            return;
        BinContour();
        if (stages < 3)
            return;
        if (stages == 5) {
            benchmark::DoNotOptimize(Corner());
            return;
        }
        // QI at corner (0, 0) without its own triangles, then along the
        // borders v = 0 (mesh points i * P) and u = 0 (points j).
        int along[P];
        for (int i = 0; i < P; ++i)
            along[i] = i * P;
        const int corner = Corner();
        Walk(along, corner, baseV0_, false);
        for (int j = 0; j < P; ++j)
            along[j] = j;
        Walk(along, corner, baseU0_, false);
        // The curves as the program draws them: constant u, then constant v.
        for (int i = 0; i < P; ++i) {
            for (int j = 0; j < P; ++j)
                along[j] = i * P + j;
            Walk(along, baseV0_[i], nullptr, true);
        }
        for (int j = 0; j < P; ++j) {
            for (int i = 0; i < P; ++i)
                along[i] = i * P + j;
            Walk(along, baseU0_[j], nullptr, true);
        }
    }

private:
    const Mesh* m_ = nullptr;
    std::vector<Edge> edges_;
    std::int8_t turn_[2 * (P - 1) * (P - 1)];
    std::vector<std::uint8_t> onContour_ = std::vector<std::uint8_t>(M);
    // Bins of 2^binShift_ units (8 pixels, more when the mesh spans more
    // than 128 bins) square over the mesh's box.
    int binShift_ = 3 + 8;
    std::int64_t x0_ = 0;
    std::int64_t y0_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<int> binStart_;
    std::vector<int> binEdges_;
    std::vector<int> stamp_;
    int segmentId_ = 0;
    int baseV0_[P];
    std::vector<Crossing> events_;
    int baseU0_[P];

    static void Corners(int t, int v[3])
    {
        const int cell = t >> 1;
        const int k = (cell / (P - 1)) * P + cell % (P - 1);
        if ((t & 1) == 0) {
            v[0] = k;
            v[1] = k + P;
            v[2] = k + P + 1;
        } else {
            v[0] = k;
            v[1] = k + P + 1;
            v[2] = k + 1;
        }
    }

    // side0, side1: Side(a, b, third vertex) of the edge's triangles, 0
    // where there is none.
    void AddEdge(int a, int b, int side0, int side1)
    {
        const std::int8_t left = static_cast<std::int8_t>((side0 > 0) + (side1 > 0));
        const std::int8_t right = static_cast<std::int8_t>((side0 < 0) + (side1 < 0));
        if (left != right) {
            edges_.push_back({a, b, left, right});
            onContour_[static_cast<std::size_t>(a)] = onContour_[static_cast<std::size_t>(b)] = 1;
        }
    }

    void FindContour()
    {
        const Mesh& m = *m_;
        edges_.clear();
        std::fill(onContour_.begin(), onContour_.end(), 0);
        // Each triangle's turn once; an edge's sides follow from the turns
        // of its triangles and the way round they take it.
        constexpr int C = P - 1;
        for (int i = 0; i < C; ++i) {
            for (int j = 0; j < C; ++j) {
                const int k = i * P + j;
                turn_[2 * (i * C + j)] = static_cast<std::int8_t>(Side(m, k, k + P, k + P + 1));
                turn_[2 * (i * C + j) + 1] = static_cast<std::int8_t>(Side(m, k, k + P + 1, k + 1));
            }
        }
        const auto first = [&](int i, int j) { return i >= 0 && j >= 0 && i < C && j < C ? turn_[2 * (i * C + j)] : 0; };
        const auto second = [&](int i, int j) { return i >= 0 && j >= 0 && i < C && j < C ? turn_[2 * (i * C + j) + 1] : 0; };
        for (int i = 0; i < P; ++i) {
            for (int j = 0; j < P; ++j) {
                const int k = i * P + j;
                if (i + 1 < P) // along u: cell (i, j) first triangle, cell (i, j - 1) second
                    AddEdge(k, k + P, first(i, j), -second(i, j - 1));
                if (j + 1 < P) // along v: cell (i, j) second, cell (i - 1, j) first
                    AddEdge(k, k + 1, -second(i, j), first(i - 1, j));
                if (i + 1 < P && j + 1 < P) // the diagonal
                    AddEdge(k, k + P + 1, -first(i, j), second(i, j));
            }
        }
    }

    void BinContour()
    {
        const Mesh& m = *m_;
        std::int64_t x1 = m.x[0];
        std::int64_t y1 = m.y[0];
        x0_ = m.x[0];
        y0_ = m.y[0];
        for (int k = 1; k < M; ++k) {
            x0_ = std::min(x0_, m.x[k]);
            x1 = std::max(x1, m.x[k]);
            y0_ = std::min(y0_, m.y[k]);
            y1 = std::max(y1, m.y[k]);
        }
        binShift_ = 3 + 8;
        while (((x1 - x0_) >> binShift_) >= 128 || ((y1 - y0_) >> binShift_) >= 128)
            ++binShift_;
        columns_ = static_cast<int>((x1 - x0_) >> binShift_) + 1;
        rows_ = static_cast<int>((y1 - y0_) >> binShift_) + 1;
        binStart_.assign(static_cast<std::size_t>(columns_ * rows_ + 1), 0);
        const auto each = [&](const Edge& e, auto&& f) {
            const int c0 = static_cast<int>((std::min(m.x[e.a], m.x[e.b]) - x0_) >> binShift_);
            const int c1 = static_cast<int>((std::max(m.x[e.a], m.x[e.b]) - x0_) >> binShift_);
            const int r0 = static_cast<int>((std::min(m.y[e.a], m.y[e.b]) - y0_) >> binShift_);
            const int r1 = static_cast<int>((std::max(m.y[e.a], m.y[e.b]) - y0_) >> binShift_);
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c)
                    f(r * columns_ + c);
        };
        for (const Edge& e : edges_)
            each(e, [&](int bin) { ++binStart_[static_cast<std::size_t>(bin) + 1]; });
        for (std::size_t b = 1; b < binStart_.size(); ++b)
            binStart_[b] += binStart_[b - 1];
        binEdges_.resize(static_cast<std::size_t>(binStart_.back()));
        std::vector<int> fill(binStart_.begin(), binStart_.end() - 1);
        for (std::size_t n = 0; n < edges_.size(); ++n)
            each(edges_[n], [&](int bin) { binEdges_[static_cast<std::size_t>(fill[static_cast<std::size_t>(bin)]++)] = static_cast<int>(n); });
        stamp_.assign(edges_.size(), -1);
        segmentId_ = 0;
    }

    int Corner() const { return Brute(0); }

public:
    // QI at mesh point k counting only triangles that do not touch it,
    // found by testing every triangle.
    int Brute(int k) const
    {
        const Mesh& m = *m_;
        int qi = 0;
        for (int t = 0; t < 2 * (P - 1) * (P - 1); ++t) {
            int v[3];
            Corners(t, v);
            if (v[0] == k || v[1] == k || v[2] == k)
                continue;
            if ((m.x[v[0]] < m.x[k] && m.x[v[1]] < m.x[k] && m.x[v[2]] < m.x[k]) ||
                (m.x[v[0]] > m.x[k] && m.x[v[1]] > m.x[k] && m.x[v[2]] > m.x[k]) ||
                (m.y[v[0]] < m.y[k] && m.y[v[1]] < m.y[k] && m.y[v[2]] < m.y[k]) ||
                (m.y[v[0]] > m.y[k] && m.y[v[1]] > m.y[k] && m.y[v[2]] > m.y[k]))
                continue;
            const int turn = Side(m, v[0], v[1], v[2]);
            if (Side(m, v[1], v[2], k) != turn || Side(m, v[2], v[0], k) != turn || Side(m, v[0], v[1], k) != turn)
                continue;
            const std::int64_t area = Orient(m, v[0], v[1], v[2]);
            const std::int64_t w0 = Orient(m, v[1], v[2], k);
            const std::int64_t w1 = Orient(m, v[2], v[0], k);
            const std::int64_t w2 = Orient(m, v[0], v[1], k);
            const Wide depth = static_cast<Wide>(m.d[v[0]]) * w0 + static_cast<Wide>(m.d[v[1]]) * w1 +
                               static_cast<Wide>(m.d[v[2]]) * w2;
            const Wide ahead = depth - static_cast<Wide>(m.d[k]) * area;
            if (turn > 0 ? ahead > 0 : ahead < 0)
                ++qi;
        }
        return qi;
    }

private:
    // The triangles of mesh point k that cover the way from k towards
    // point `to` and lie in front of the segment there.
    int Covering(int k, int to) const
    {
        const Mesh& m = *m_;
        const int i = k / P;
        const int j = k % P;
        int count = 0;
        const auto tri = [&](int ci, int cj, int half) {
            if (ci < 0 || cj < 0 || ci >= P - 1 || cj >= P - 1)
                return;
            int v[3];
            Corners(2 * (ci * (P - 1) + cj) + half, v);
            // Turn the corners so that k comes first, keeping the order.
            while (v[0] != k)
                std::rotate(v, v + 1, v + 3);
            if (v[1] == to || v[2] == to) // the segment's own: it lies in them
                return;
            const int turn = Side(m, v[0], v[1], v[2]);
            if (Side(m, k, v[1], to) != turn || Side(m, k, to, v[2]) != turn)
                return;
            const std::int64_t area = Orient(m, v[0], v[1], v[2]);
            const std::int64_t bw = Orient(m, k, v[1], to);
            const std::int64_t wc = Orient(m, k, to, v[2]);
            const Wide along = static_cast<Wide>(m.d[v[1]] - m.d[k]) * wc + static_cast<Wide>(m.d[v[2]] - m.d[k]) * bw;
            const Wide ahead = along - static_cast<Wide>(m.d[to] - m.d[k]) * area;
            if (turn > 0 ? ahead > 0 : ahead < 0)
                ++count;
        };
        tri(i - 1, j - 1, 0);
        tri(i - 1, j - 1, 1);
        tri(i - 1, j, 0);
        tri(i, j - 1, 1);
        tri(i, j, 0);
        tri(i, j, 1);
        return count;
    }

    // The crossings of segment p-q with the contour, in front of it.
    int Crossings(int p, int q, std::int64_t steps, std::vector<Crossing>& out)
    {
        const Mesh& m = *m_;
        ++segmentId_;
        int found = 0;
        const int c0 = static_cast<int>((std::min(m.x[p], m.x[q]) - x0_) >> binShift_);
        const int c1 = static_cast<int>((std::max(m.x[p], m.x[q]) - x0_) >> binShift_);
        const int r0 = static_cast<int>((std::min(m.y[p], m.y[q]) - y0_) >> binShift_);
        const int r1 = static_cast<int>((std::max(m.y[p], m.y[q]) - y0_) >> binShift_);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                const int bin = r * columns_ + c;
                for (int n = binStart_[static_cast<std::size_t>(bin)]; n < binStart_[static_cast<std::size_t>(bin) + 1]; ++n) {
                    const int id = binEdges_[static_cast<std::size_t>(n)];
                    if (stamp_[static_cast<std::size_t>(id)] == segmentId_)
                        continue;
                    stamp_[static_cast<std::size_t>(id)] = segmentId_;
                    const Edge& e = edges_[static_cast<std::size_t>(id)];
                    ++edgeTests;
                    if (e.a == p || e.a == q || e.b == p || e.b == q)
                        continue;
                    const int s1 = Side(m, e.a, e.b, p);
                    const int s2 = Side(m, e.a, e.b, q);
                    if (s1 == s2)
                        continue;
                    if (Side(m, p, q, e.a) == Side(m, p, q, e.b))
                        continue;
                    const std::int64_t o1 = Orient(m, e.a, e.b, p);
                    const std::int64_t o2 = Orient(m, e.a, e.b, q);
                    const std::int64_t o3 = Orient(m, p, q, e.a);
                    const std::int64_t o4 = Orient(m, p, q, e.b);
                    // Depths at the crossing: the segment's o1 / (o1 - o2)
                    // of the way, the edge's o3 / (o3 - o4).
                    std::int64_t n1 = o1;
                    std::int64_t d1 = o1 - o2;
                    if (d1 < 0) {
                        n1 = -n1;
                        d1 = -d1;
                    }
                    std::int64_t n2 = o3;
                    std::int64_t d2 = o3 - o4;
                    if (d2 < 0) {
                        n2 = -n2;
                        d2 = -d2;
                    }
                    if (d1 == 0 || d2 == 0) // along one line: no depth to compare
                        continue;
                    const Wide curve = static_cast<Wide>(m.d[p]) * d1 + static_cast<Wide>(m.d[q] - m.d[p]) * n1;
                    const Wide edge = static_cast<Wide>(m.d[e.a]) * d2 + static_cast<Wide>(m.d[e.b] - m.d[e.a]) * n2;
                    if (edge * d1 <= curve * d2)
                        continue;
                    const int delta = (s2 > 0 ? e.left : e.right) - (s1 > 0 ? e.left : e.right);
                    if (delta == 0)
                        continue;
                    out.resize(static_cast<std::size_t>(found) + 1);
                    out[static_cast<std::size_t>(found++)] = {static_cast<std::int64_t>((static_cast<Wide>(n1) * steps) / d1) + 1, delta};
                }
            }
        }
        crossings += found;
        return found;
    }

    // Writes each pixel (hidden ones in the mesh's dashes, 3 on, 3 off)
    // and keeps its decision.
    struct Sink {
        std::int64_t t;
        int step;
        int qi;
        const Crossing* events;
        int count;
        std::uint8_t* out;
        std::uint8_t* bits;
        std::size_t stride;
        std::uint8_t* Fetch(std::int32_t row) { return bits + static_cast<std::size_t>(row) * stride; }
        void Put(std::uint8_t* row, std::int32_t column)
        {
            int q = qi;
            for (int n = 0; n < count; ++n)
                if (t >= events[n].first)
                    q += events[n].delta;
            const bool hide = q > 0;
            *out++ = hide;
            if (!hide || (t % 6) < 3) {
                std::uint8_t* px = row + 3 * static_cast<std::size_t>(column);
                px[0] = 0;
                px[1] = 0;
                px[2] = 128;
            }
            t += step;
        }
    };

    // QI along the curve through `nodes` from `start` (its first point's,
    // without the point's own triangles); keeps that of each point in `keep`.
    void Walk(const int* nodes, int start, int* keep, bool draw)
    {
        const Mesh& m = *m_;
        int qi = start;
        if (keep)
            keep[0] = start;
        std::vector<Crossing>& events = events_;
        for (int n = 0; n + 1 < P; ++n) {
            const int p = nodes[n];
            const int q = nodes[n + 1];
            // A point off the contour has a fan of triangles that covers
            // no way out of it.
            int run = qi;
            if (onContour_[static_cast<std::size_t>(p)]) {
                run += Covering(p, q);
                ++vertexChanges;
            }
            const std::int64_t dx = m.px[q] - m.px[p];
            const std::int64_t dy = m.py[q] - m.py[p];
            const std::int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
            const int count = Crossings(p, q, steps, events);
            if (draw && stages > 3 && Inside(m, p) && Inside(m, q)) {
                Sink sink{dx < 0 ? steps : 0, dx < 0 ? -1 : 1, run, events.data(), count,
                     hidden.data() + decided, bits, stride};
                raster::WalkLine({static_cast<std::int32_t>(m.px[p]), static_cast<std::int32_t>(m.py[p])},
                                 {static_cast<std::int32_t>(m.px[q]), static_cast<std::int32_t>(m.py[q])}, sink);
                decided = static_cast<std::size_t>(sink.out - hidden.data());
            }
            for (int c = 0; c < count; ++c)
                run += events[c].delta;
            if (onContour_[static_cast<std::size_t>(q)])
                run -= Covering(q, p);
            qi = run;
            if (keep)
                keep[n + 1] = qi;
        }
        if (draw)
            ends.emplace_back(nodes[P - 1], qi);
    }
};

Prototype prototype;
Mesh mesh;

void Window(core::OwnedPicture& picture, double x1, double x2, double y1)
{
    picture.X1 = x1;
    picture.X2 = x2;
    picture.Y1 = y1;
}

// The prototype's decisions against the program's, pixel by pixel.
void Agreement(double x1, double x2, double y1)
{
    core::OwnedPicture picture(core::kPictureWidth, core::kPictureHeight);
    core::DrawingOptions hidden;
    hidden.visibility = core::Visibility::HiddenDashed;
    long long compared = 0, hiddenProgram = 0, hiddenPrototype = 0, differ = 0, sizes = 0, pictures = 0;
    long long hiddenOnly = 0, visibleOnly = 0, ends = 0, endsWrong = 0, picturesWrong = 0;
    for (int alfa = 5; alfa < 360; alfa += 10) {
        for (int beta = 1; beta < 90; beta += 8) {
            Window(picture, x1, x2, y1);
            picture.ClearImage(255, 255, 255);
            core::RecordMeshDecisions(true);
            try {
                core::DrawSurface(picture, alfa, beta, hidden);
            } catch (...) {
                continue;
            }
            const auto& program = core::MeshDecisions();
            Take(picture, mesh);
            if (!mesh.drawable)
                continue;
            prototype.bits = picture.Bitmap().ScanLine(0);
            prototype.stride = picture.Bitmap().BytesPerLine();
            prototype.Decide(mesh);
            ++pictures;
            bool consistent = true;
            for (const auto& [point, qi] : prototype.ends) {
                ++ends;
                if (qi != prototype.Brute(point)) {
                    ++endsWrong;
                    consistent = false;
                }
            }
            picturesWrong += !consistent;
            if (program.size() != prototype.decided) {
                ++sizes;
                continue;
            }
            for (std::size_t n = 0; n < program.size(); ++n) {
                const bool a = program[n].hidden;
                const bool b = prototype.hidden[n] != 0;
                ++compared;
                hiddenProgram += a;
                hiddenPrototype += b;
                differ += a != b;
                hiddenOnly += b && !a;
                visibleOnly += a && !b;
            }
        }
    }
    core::RecordMeshDecisions(false);
    std::printf("window %g %g %g: %lld pictures, %lld mesh pixels, hidden %lld (program) %lld (prototype), "
                "differ %lld (%.3f%%: %lld hidden only by the prototype, %lld only by the program), "
                "%lld pictures of another size; QI carried to a curve's end unlike a count of every triangle "
                "there at %lld of %lld ends, in %lld pictures\n",
                x1, x2, y1, pictures, compared, hiddenProgram, hiddenPrototype, differ,
                compared ? 100.0 * differ / compared : 0.0, hiddenOnly, visibleOnly, sizes, endsWrong, ends,
                picturesWrong);
}

template <core::Visibility visibility, bool withPrototype>
void BM_Turning(benchmark::State& state)
{
    prototype.stages = withPrototype ? static_cast<int>(state.range(0)) : 4;
    core::OwnedPicture picture(core::kPictureWidth, core::kPictureHeight);
    Window(picture, -1, 1, -1);
    core::DrawingOptions options;
    options.visibility = visibility;
    int step = 0;
    for (auto _ : state) {
        picture.ClearImage(255, 255, 255);
        core::DrawSurface(picture, 1 + step % 89, 1 + (step / 89) % 89, options);
        if (withPrototype) {
            prototype.bits = picture.Bitmap().ScanLine(0);
            prototype.stride = picture.Bitmap().BytesPerLine();
            Take(picture, mesh);
            prototype.Decide(mesh);
        }
        ++step;
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Floor);
BENCHMARK_TEMPLATE(BM_Turning, core::Visibility::SeeThrough, false)->Name("SeeThrough");
BENCHMARK_TEMPLATE(BM_Turning, core::Visibility::SeeThrough, true)->Name("SeeThroughAndPrototype")->DenseRange(1, 5);
BENCHMARK_TEMPLATE(BM_Turning, core::Visibility::HiddenDashed, false)->Name("HiddenDashed");

} // namespace

int main(int argc, char** argv)
{
    bool agreement = true;
    for (int n = 1; n < argc; ++n)
        if (std::strcmp(argv[n], "--no-agreement") == 0) {
            agreement = false;
            argv[n--] = argv[--argc];
        }
    if (agreement) {
        Agreement(-1, 1, -1);
        Agreement(1, -1, -1);
        Agreement(-0.3, 0.3, -0.3);
        Agreement(-10, 10, -10);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (prototype.decides > 0) {
        const double n = static_cast<double>(prototype.decides);
        std::printf("per prototype run: contour edges %.0f, edge tests %.0f, crossings %.1f, points on the "
                    "contour met %.0f\n",
                    prototype.contourEdges / n, prototype.edgeTests / n, prototype.crossings / n,
                    prototype.vertexChanges / n);
    }
    return 0;
}
