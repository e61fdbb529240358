// The outline of a hidden-line view (its apparent contour): where the
// surface's normal turns from facing the viewer to facing away, cell by
// cell, drawn with the pen and decided as the borders are.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "fixed_point.h"
#include "visibility_scene.h"

namespace core::detail {

namespace {

void RecordOutline(const Vertex& a, const Vertex& b)
{
    if (record.on)
        record.outline.push_back({a.x, a.y, b.x, b.y});
}

// The sign-carrying value of the normal's dot product with the view at
// mesh point (i, j), shifted down to fit 64 bits.
std::int64_t Facing(const Scene& sc, const std::int64_t view[3], int i, int j)
{
    const int ip = std::min(i + 1, kPer - 1) * kPer + j;
    const int im = std::max(i - 1, 0) * kPer + j;
    const int jp = i * kPer + std::min(j + 1, kPer - 1);
    const int jm = i * kPer + std::max(j - 1, 0);
    const Wide du[3] = {sc.x[ip] - sc.x[im], sc.y[ip] - sc.y[im], sc.z[ip] - sc.z[im]};
    const Wide dv[3] = {sc.x[jp] - sc.x[jm], sc.y[jp] - sc.y[jm], sc.z[jp] - sc.z[jm]};
    const Wide n[3] = {du[1] * dv[2] - du[2] * dv[1], du[2] * dv[0] - du[0] * dv[2],
                       du[0] * dv[1] - du[1] * dv[0]};
    // Differences stay below 2^43, products below 2^87, the dot product
    // below 2^120: shifted by 60 it fits, and keeps 2^50 of a unit.
    const Wide dot = n[0] * view[0] + n[1] * view[1] + n[2] * view[2];
    return static_cast<std::int64_t>(dot >> 60);
}

} // namespace

void Outline(const std::int64_t view[3])
{
    const Scene& sc = scene;
    static std::int64_t facing[kMesh];
    for (int i = 0; i < kPer; ++i)
        for (int j = 0; j < kPer; ++j)
            facing[i * kPer + j] = Facing(sc, view, i, j);
    // The outline's pieces come cell by cell: a hidden stretch goes on only
    // where a piece begins at the end of the one before.
    std::int64_t carried = -1;
    Vertex end{kFar * 4, kFar * 4, 0};
    const auto piece = [&](const Vertex& a, const Vertex& b, const Home& home) {
        RecordOutline(a, b);
        const bool joins = a.x == end.x && a.y == end.y;
        carried =
            PenSegment(a, b, kOutlinePenWidth, kOutlineColour, kOutlineDashes, joins ? carried : -1, home);
        end = b;
    };
    for (int i = 0; i + 1 < kPer; ++i) {
        for (int j = 0; j + 1 < kPer; ++j) {
            const int corner[4] = {i * kPer + j, (i + 1) * kPer + j, (i + 1) * kPer + j + 1,
                                   i * kPer + j + 1};
            bool far = false;
            for (const int k : corner)
                far = far || std::llabs(sc.column[k]) > kFar || std::llabs(sc.row[k]) > kFar;
            if (far)
                continue;
            // The outline's own cells: this one and its neighbours.
            const Home home{i - 1, i + 1, j - 1, j + 1};
            Vertex crossing[4];
            bool crossed[4];
            int count = 0;
            for (int e = 0; e < 4; ++e) {
                const int p = corner[e];
                const int q = corner[(e + 1) % 4];
                const std::int64_t sp = facing[p];
                const std::int64_t sq = facing[q];
                crossed[e] = (sp >= 0) != (sq >= 0);
                if (!crossed[e])
                    continue;
                ++count;
                // The zero of the value along the edge, sp / (sp - sq) of the way.
                const Wide num = sp;
                const Wide den = static_cast<Wide>(sp) - sq;
                const Wide s = den < 0 ? -num : num;
                const Wide dd = den < 0 ? -den : den;
                crossing[e].x = static_cast<std::int64_t>(
                    sc.column[p] + RoundDiv(static_cast<Wide>(sc.column[q] - sc.column[p]) * s, dd));
                crossing[e].y = static_cast<std::int64_t>(
                    sc.row[p] + RoundDiv(static_cast<Wide>(sc.row[q] - sc.row[p]) * s, dd));
                crossing[e].d = static_cast<std::int64_t>(
                    sc.depth[p] + FloorDiv<Wide>(static_cast<Wide>(sc.depth[q] - sc.depth[p]) * s, dd));
            }
            if (count == 2) {
                int first = -1;
                int second = -1;
                for (int e = 0; e < 4; ++e)
                    if (crossed[e])
                        (first < 0 ? first : second) = e;
                piece(crossing[first], crossing[second], home);
            } else if (count == 4) {
                Wide sum = 0;
                for (const int k : corner)
                    sum += facing[k];
                const bool centreLikeFirst = (sum >= 0) == (facing[corner[0]] >= 0);
                const int pairs[2][2] = {{centreLikeFirst ? 0 : 3, centreLikeFirst ? 1 : 0},
                                         {centreLikeFirst ? 2 : 1, centreLikeFirst ? 3 : 2}};
                for (const auto& pair : pairs)
                    piece(crossing[pair[0]], crossing[pair[1]], home);
            }
        }
    }
}

} // namespace core::detail
