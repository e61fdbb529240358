// The depth buffer of a hidden-line view: the scene's buffers sized for
// the picture, and every triangle of the mesh filled into it, the nearest
// depth at each pixel centre kept with the cell it came from.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "fixed_point.h"
#include "visibility_scene.h"

namespace core::detail {

namespace {

// Triangles whose corners lie within this many pixels of the origin take
// the 64-bit way through the depth buffer; others the 128-bit one.
constexpr std::int64_t kNear = std::int64_t{1} << 13;

// The depth buffer: every triangle's depth at each pixel centre it covers,
// the largest kept.  The depth at a centre is exact, rounded down: the
// numerator of the plane's value is stepped along the row with its
// quotient and remainder.  T holds every product: 128 bits for triangles
// far from the picture (those near it take FillNearTriangle).
template <class T>
void FillTriangle(Scene& sc, Vertex v0, Vertex v1, Vertex v2, std::int64_t area, std::int64_t xLo,
                  std::int64_t xHi, std::int64_t yLo, std::int64_t yHi)
{
    // Edge i runs between the two vertices other than vertex i; its value
    // at (x, y) is alpha_i(y) + beta_i x, the weight of vertex i's depth.
    const Vertex from[3] = {v1, v2, v0};
    const Vertex to[3] = {v2, v0, v1};
    const std::int64_t weightDepth[3] = {v0.d, v1.d, v2.d};
    std::int64_t beta[3];
    T gradient = 0;
    for (int i = 0; i < 3; ++i) {
        beta[i] = -(to[i].y - from[i].y);
        gradient += static_cast<T>(beta[i]) * weightDepth[i];
    }
    const T stepQuotient = FloorDiv<T>(gradient, area);
    const T stepRest = gradient - stepQuotient * area;
    for (std::int64_t y = yLo; y <= yHi; ++y) {
        std::int64_t lo = xLo;
        std::int64_t hi = xHi;
        std::int64_t alpha[3];
        for (int i = 0; i < 3 && lo <= hi; ++i) {
            alpha[i] = (to[i].x - from[i].x) * (y - from[i].y) + (to[i].y - from[i].y) * from[i].x;
            if (beta[i] > 0)
                lo = std::max(lo, CeilDiv<std::int64_t>(-alpha[i], beta[i]));
            else if (beta[i] < 0)
                hi = std::min(hi, FloorDiv<std::int64_t>(alpha[i], -beta[i]));
            else if (alpha[i] < 0)
                hi = lo - 1;
        }
        if (lo > hi)
            continue;
        T numerator = gradient * lo;
        for (int i = 0; i < 3; ++i)
            numerator += static_cast<T>(alpha[i]) * weightDepth[i];
        T q = FloorDiv<T>(numerator, area);
        T r = numerator - q * area;
        std::int32_t* cell = sc.zbuf.data() + y * sc.width;
        std::uint16_t* owner = sc.zcell.data() + y * sc.width;
        const std::uint16_t home = static_cast<std::uint16_t>(sc.cell);
        for (std::int64_t x = lo; x <= hi; ++x) {
            const std::int32_t depth = static_cast<std::int32_t>(q);
            if (depth > cell[x]) {
                cell[x] = depth;
                owner[x] = home;
            }
            q += stepQuotient;
            r += stepRest;
            if (r >= area) {
                r -= area;
                ++q;
            }
        }
    }
}

// FillTriangle for triangles near the picture (corners within kNear pixels
// of the origin), the same depths without a division per row: the bounding
// box is walked row by row, eight pixels at a time in two vectors of four
// lanes (16 bytes, the width that SSE2, NEON and WebAssembly's SIMD all
// have; most boxes here are 5 to 8 pixels wide), with the edge values and
// the plane's quotient and remainder stepped by additions and no branch on
// the pixels.  Near the picture every edge value, remainder and covered
// depth fits 32 bits; the lanes compute modulo 2^32 (unsigned), so lanes
// outside the triangle may wrap but are never stored.  Integer lanes give
// the same bits on every machine, with a vector unit or without.
constexpr int kLanes = 4;
constexpr int kHalves = 2;
typedef std::int32_t LaneInt __attribute__((vector_size(4 * kLanes)));
typedef std::uint32_t LaneBits __attribute__((vector_size(4 * kLanes)));
typedef std::int16_t LaneOwner __attribute__((vector_size(2 * kLanes)));

void FillNearTriangle(Scene& sc, Vertex v0, Vertex v1, Vertex v2, std::int64_t area, std::int64_t xLo,
                      std::int64_t xHi, std::int64_t yLo, std::int64_t yHi)
{
    constexpr int N = kLanes * kHalves;
    using I = LaneInt;
    using U = LaneBits;
    using S = LaneOwner;
    // Edge i, between the two vertices other than vertex i, has the value
    // down[i] (y - from.y) + across[i] (x - from.x) at (x, y): non-negative
    // on the triangle's side (edges included), and the weight of vertex i's
    // depth.
    const Vertex from[3] = {v1, v2, v0};
    const Vertex to[3] = {v2, v0, v1};
    const std::int64_t weight[3] = {v0.d, v1.d, v2.d};
    std::int64_t down[3];
    std::int64_t across[3];
    std::int64_t rowEdge[3];
    std::int64_t gradient = 0;
    std::int64_t gradientDown = 0;
    std::int64_t numerator = 0;
    for (int i = 0; i < 3; ++i) {
        down[i] = to[i].x - from[i].x;
        across[i] = -(to[i].y - from[i].y);
        rowEdge[i] = down[i] * (yLo - from[i].y) + across[i] * (xLo - from[i].x);
        gradient += across[i] * weight[i];
        gradientDown += down[i] * weight[i];
        numerator += (down[i] * (yLo - from[i].y) - across[i] * from[i].x) * weight[i];
    }
    numerator += gradient * xLo;
    // The plane's value at (x, y) is floor(numerator(x, y) / area), kept as
    // a quotient and a remainder in [0, area).
    struct Step {
        std::int64_t q;
        std::int64_t r;
    };
    const auto divide = [area](std::int64_t n) {
        const std::int64_t q = FloorDiv<std::int64_t>(n, area);
        return Step{q, n - q * area};
    };
    const auto advance = [area](Step& at, const Step& by) {
        at.q += by.q;
        at.r += by.r;
        if (at.r >= area) {
            at.r -= area;
            ++at.q;
        }
    };
    const Step alongRow = divide(gradient);
    const Step nextRow = divide(gradientDown);
    const Step nextChunk = divide(gradient * N);
    Step row = divide(numerator);
    // Lane k of half h lies h * kLanes + k pixels into the chunk.
    U laneQ[kHalves] = {};
    U laneR[kHalves] = {};
    U laneEdge[kHalves][3] = {};
    I lane[kHalves] = {};
    Step offset{0, 0};
    for (int h = 0; h < kHalves; ++h) {
        for (int k = 0; k < kLanes; ++k) {
            laneQ[h][k] = static_cast<std::uint32_t>(offset.q);
            laneR[h][k] = static_cast<std::uint32_t>(offset.r);
            lane[h][k] = h * kLanes + k;
            for (int i = 0; i < 3; ++i)
                laneEdge[h][i][k] = static_cast<std::uint32_t>(across[i] * (h * kLanes + k));
            advance(offset, alongRow);
        }
    }
    const std::uint32_t areaBits = static_cast<std::uint32_t>(area);
    const S home = S{} + static_cast<std::int16_t>(sc.cell);
    for (std::int64_t y = yLo; y <= yHi; ++y) {
        std::int64_t edge[3] = {rowEdge[0], rowEdge[1], rowEdge[2]};
        Step chunk = row;
        std::int32_t* depths = sc.zbuf.data() + y * sc.width;
        std::uint16_t* owners = sc.zcell.data() + y * sc.width;
        for (std::int64_t x = xLo;; x += N) {
            const std::int32_t last = static_cast<std::int32_t>(xHi - x);
            for (int h = 0; h < kHalves; ++h) {
                const U e0 = static_cast<std::uint32_t>(edge[0]) + laneEdge[h][0];
                const U e1 = static_cast<std::uint32_t>(edge[1]) + laneEdge[h][1];
                const U e2 = static_cast<std::uint32_t>(edge[2]) + laneEdge[h][2];
                const I inside = ((I)(e0 | e1 | e2) >= 0) & (lane[h] <= last);
                const U r = static_cast<std::uint32_t>(chunk.r) + laneR[h];
                const I carry = (I)r >= static_cast<std::int32_t>(areaBits);
                const U qBits = static_cast<std::uint32_t>(chunk.q) + laneQ[h] - (U)carry;
                const I q = (I)qBits;
                const std::int64_t at = x + h * kLanes;
                I old;
                std::memcpy(&old, depths + at, sizeof old);
                const I take = inside & (q > old);
                const I kept = (q & take) | (old & ~take);
                std::memcpy(depths + at, &kept, sizeof kept);
                S owner;
                std::memcpy(&owner, owners + at, sizeof owner);
                const S take16 = __builtin_convertvector(take, S);
                owner = (home & take16) | (owner & ~take16);
                std::memcpy(owners + at, &owner, sizeof owner);
            }
            if (x + N > xHi)
                break;
            for (int i = 0; i < 3; ++i)
                edge[i] += across[i] * N;
            advance(chunk, nextChunk);
        }
        for (int i = 0; i < 3; ++i)
            rowEdge[i] += down[i];
        advance(row, nextRow);
    }
}

void Triangle(Scene& sc, Vertex v0, Vertex v1, Vertex v2)
{
    std::int64_t reach = 0;
    for (const Vertex& v : {v0, v1, v2})
        reach = std::max<std::int64_t>({reach, std::llabs(v.x), std::llabs(v.y)});
    if (reach > kFar)
        return;
    std::int64_t area = (v1.x - v0.x) * (v2.y - v0.y) - (v1.y - v0.y) * (v2.x - v0.x);
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(v1, v2);
        area = -area;
    }
    // The pixel centres the triangle may cover: its bounding box within the picture.
    const std::int64_t yLo = std::max<std::int64_t>(std::min({v0.y, v1.y, v2.y}), 0);
    const std::int64_t yHi = std::min<std::int64_t>(std::max({v0.y, v1.y, v2.y}), sc.height - 1);
    const std::int64_t xLo = std::max<std::int64_t>(std::min({v0.x, v1.x, v2.x}), 0);
    const std::int64_t xHi = std::min<std::int64_t>(std::max({v0.x, v1.x, v2.x}), sc.width - 1);
    if (yLo > yHi || xLo > xHi)
        return;
    if (reach <= kNear)
        FillNearTriangle(sc, v0, v1, v2, area, xLo, xHi, yLo, yHi);
    else
        FillTriangle<Wide>(sc, v0, v1, v2, area, xLo, xHi, yLo, yHi);
}

} // namespace

void PrepareBuffers()
{
    Scene& sc = scene;
    // Only the rows the mesh spans can hold a depth: the others are never
    // filled or read.
    std::int64_t top = sc.height;
    std::int64_t bottom = -1;
    for (int k = 0; k < kMesh; ++k) {
        top = std::min<std::int64_t>(top, sc.row[k]);
        bottom = std::max<std::int64_t>(bottom, sc.row[k]);
    }
    sc.zTop = std::max<std::int64_t>(top, 0);
    sc.zBottom = std::min<std::int64_t>(bottom, sc.height - 1);
    const std::size_t size = static_cast<std::size_t>(sc.width) * static_cast<std::size_t>(sc.height);
    // Room for a whole vector of lanes past the last pixel.
    sc.zbuf.resize(size + 16);
    sc.zcell.resize(size + 16);
    if (sc.zTop <= sc.zBottom)
        std::fill(sc.zbuf.begin() + sc.zTop * sc.width, sc.zbuf.begin() + (sc.zBottom + 1) * sc.width,
                  kNoSurface);
    sc.mask.resize(sc.stride * static_cast<std::size_t>(sc.height));
}

void FillDepthBuffer()
{
    Scene& sc = scene;
    for (int i = 0; i + 1 < kPer; ++i) {
        for (int j = 0; j + 1 < kPer; ++j) {
            const int k = i * kPer + j;
            sc.cell = i * (kPer - 1) + j;
            Triangle(sc, At(sc, k), At(sc, k + kPer), At(sc, k + kPer + 1));
            Triangle(sc, At(sc, k), At(sc, k + kPer + 1), At(sc, k + 1));
        }
    }
}

} // namespace core::detail
