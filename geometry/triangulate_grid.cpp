/*
 * Files edges and boxes into uniform cells so that searches look only at nearby ones. For edges,
 * Build comes first and fixes the plane, cell size and rounding room that Insert works with.
 * Insert stages (cell, edge) pairs, and Seal, which Walk also calls, packs them; edges inserted
 * later go to linked lists. Boxes get their cell range from Cells both when inserted and when
 * queried, so the two sides agree.
 */
#include "geometry/triangulate_grid.h"

#include <algorithm>
#include <limits>

namespace shapecore {

namespace {

bool Finite(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

bool EdgeGrid::Build(const Point3* points, int count, int expectedEdges) {
    ready_ = false;
    if (count <= 0 || expectedEdges <= 0)
        return false;
    float lo[3], hi[3];
    for (int k = 0; k < 3; ++k)
        lo[k] = hi[k] = points[0][k];
    for (int i = 0; i < count; ++i) {
        if (!Finite(points[i]))
            return false;
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], points[i][k]);
            hi[k] = std::max(hi[k], points[i][k]);
        }
    }
    // The pair of axes whose box is the largest: the points are spread out best in that view.
    double bestArea = -1;
    for (int drop = 0; drop < 3; ++drop) {
        const int u = drop == 0 ? 1 : 0, v = drop == 2 ? 1 : 2;
        const double area = (double(hi[u]) - lo[u]) * (double(hi[v]) - lo[v]);
        if (area > bestArea) {
            bestArea = area;
            axisU_ = u;
            axisV_ = v;
        }
    }
    const double extentU = double(hi[axisU_]) - lo[axisU_];
    const double extentV = double(hi[axisV_]) - lo[axisV_];
    const double extent = std::max(extentU, extentV);
    if (!(extent > 0))
        return false;
    const double cells = std::max(1, expectedEdges);
    // The square root gives about one square cell per edge; extent / cells keeps the size above
    // zero when the box is flat. A box of 10 by 0 with 5 expected edges has a root of 0 but gets a
    // cell of 2, so 6 by 1 cells.
    double cell = std::max(std::sqrt(extentU * extentV / cells), extent / cells);
    // Within about four cells per edge, whatever the shape of the box.
    while ((std::floor(extentU / cell) + 1) * (std::floor(extentV / cell) + 1) > 4 * cells + 64)
        cell *= 1.5;
    cell_ = static_cast<float>(cell);
    inverse_ = static_cast<float>(1 / cell);
    lo_[0] = lo[axisU_];
    lo_[1] = lo[axisV_];
    cells_[0] = static_cast<int>(std::floor(extentU / cell)) + 1;
    cells_[1] = static_cast<int>(std::floor(extentV / cell)) + 1;
    top_[0] = float(cells_[0] - 1);
    top_[1] = float(cells_[1] - 1);
    // Room for the rounding of every float step between a point and the tests made on it.
    float magnitude = 0;
    for (int k = 0; k < 3; ++k)
        magnitude = std::max({magnitude, std::fabs(lo[k]), std::fabs(hi[k])});
    slack_ = 1e-5f * (magnitude + static_cast<float>(extent));
    const std::size_t cellCount = static_cast<std::size_t>(cells_[0]) * cells_[1];
    staged_.clear();
    staged_.reserve(4 * static_cast<std::size_t>(expectedEdges));
    later_.clear();
    // seen_ and walk_ keep their values across builds: Walk raises walk_ before it compares, so
    // marks from an earlier build don't match.
    cellData_.assign(cellCount, Cell{});
    sealed_ = false;
    lastEdge_.assign(cellCount, -1);
    ready_ = true;
    return true;
}

void EdgeGrid::Seal() {
    if (!ready_ || sealed_)
        return;
    // A counting sort by cell keeps each cell's edges in the order they came.
    for (const auto& [cell, edge] : staged_)
        ++cellData_[cell].live;
    // Counts become starts: 2, 0 and 1 edges in three cells give 0, 2 and 2. live is zeroed
    // because the next loop uses it as the write position, which brings it back to the count.
    int start = 0;
    for (Cell& c : cellData_) {
        c.start = start;
        start += c.live;
        c.live = 0;
    }
    packed_.resize(staged_.size());
    for (const auto& [cell, edge] : staged_)
        packed_[cellData_[cell].start + cellData_[cell].live++] = edge;
    staged_.clear();
    sealed_ = true;
}

void EdgeGrid::Insert(int edge, const Point3& from, const Point3& to, float margin) {
    if (!ready_)
        return;
    if (!Finite(from) || !Finite(to) || !std::isfinite(margin)) {
        ready_ = false;
        return;
    }
    // Walk indexes seen_ by edge without a check, so it has to cover each edge number registered.
    if (static_cast<std::size_t>(edge) >= seen_.size())
        seen_.resize(static_cast<std::size_t>(edge) + 1, 0);
    const auto add = [&](std::size_t c) {
        if (lastEdge_[c] == edge)
            return;
        lastEdge_[c] = edge;
        if (!sealed_) {
            staged_.push_back({static_cast<int>(c), edge});
            return;
        }
        later_.push_back({edge, cellData_[c].later});
        cellData_[c].later = static_cast<int>(later_.size() - 1);
    };
    // Row by row, the cells within m of the part of the segment that passes within m of the row; the
    // row is taken a slack wider for the rounding of where a point's cell is found.
    const float au = from[axisU_], av = from[axisV_], du = to[axisU_] - au, dv = to[axisV_] - av;
    const float m = margin + slack_;
    const int v0 = CellIndex(std::min(av, av + dv) - m, 1), v1 = CellIndex(std::max(av, av + dv) + m, 1);
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (int v = v0; v <= v1; ++v) {
        // The border rows reach to infinity because CellIndex puts everything beyond the box into
        // them.
        const float bandLo = v == 0 ? -kInf : lo_[1] + float(v) * cell_ - m - slack_;
        const float bandHi = v == cells_[1] - 1 ? kInf : lo_[1] + float(v + 1) * cell_ + m + slack_;
        float t0 = 0, t1 = 1;
        // t0 to t1 is the part of the segment inside the band. With margins left out and unit
        // cells from 0, the segment (0,0) to (4,2) has t 0 to 0.5 in row 0, so it covers u 0 to 2
        // there, not 0 to 4. A level segment has no dv to divide by and is in or out as a whole.
        if (dv != 0) {
            const float ta = (bandLo - av) / dv, tb = (bandHi - av) / dv;
            t0 = std::max(0.0f, std::min(ta, tb));
            t1 = std::min(1.0f, std::max(ta, tb));
            if (!(t0 <= t1))
                continue;
        } else if (av < bandLo || av > bandHi) {
            continue;
        }
        const float u0 = au + du * t0, u1 = au + du * t1;
        const std::size_t row = static_cast<std::size_t>(v) * cells_[0];
        const int c0 = CellIndex(std::min(u0, u1) - m, 0), c1 = CellIndex(std::max(u0, u1) + m, 0);
        for (int u = c0; u <= c1; ++u)
            add(row + u);
    }
}

void BoxGrid::Lists::Add(int key, int id) {
    if (key < 0)
        return;
    if (static_cast<std::size_t>(key) >= head_.size())
        head_.resize(static_cast<std::size_t>(key) + 1, -1);
    // Noted while its list is empty, so a key in use appears once and Clear resets just those
    // heads.
    if (head_[key] < 0)
        touched_.push_back(key);
    entries_.push_back({id, head_[key]});
    head_[key] = static_cast<int>(entries_.size() - 1);
}

void BoxGrid::Lists::Clear() {
    for (const int key : touched_)
        head_[key] = -1;
    touched_.clear();
    entries_.clear();
}

void BoxGrid::Build(const float (&lo)[2], const float (&hi)[2], int side) {
    for (int k = 0; k < 2; ++k) {
        const float extent = hi[k] - lo[k];
        // An axis with no usable extent gets one cell and a scale of 0, which sends every
        // coordinate to cell 0.
        side_[k] = extent > 0 && std::isfinite(extent) ? std::max(1, side) : 1;
        lo_[k] = std::isfinite(lo[k]) ? lo[k] : 0;
        inverse_[k] = side_[k] > 1 ? float(side_[k]) / extent : 0;
    }
    Clear();
}

void BoxGrid::Clear() {
    cells_.Clear();
    wide_.clear();
}

bool BoxGrid::Cells(const float (&lo)[2], const float (&hi)[2], int (&c)[2][2]) const {
    for (int k = 0; k < 2; ++k) {
        if (!(lo[k] <= hi[k]) || !std::isfinite(lo[k]) || !std::isfinite(hi[k]))
            return false;
        for (int end = 0; end < 2; ++end) {
            const float x = ((end == 0 ? lo[k] : hi[k]) - lo_[k]) * inverse_[k];
            // Clamped as a float, since casting a value too big for int is undefined. With 4 cells
            // over 0 to 8, 5 scales to 2.5 and lands in cell 2, while 8 scales to 4 and is held at
            // 3.
            c[k][end] = !(x > 0) ? 0 : x >= float(side_[k] - 1) ? side_[k] - 1 : static_cast<int>(x);
        }
    }
    return true;
}

void BoxGrid::Insert(int id, const float (&lo)[2], const float (&hi)[2]) {
    // A box over more cells than this is cheaper to offer to every query.
    constexpr long long kMostCells = 64;
    int c[2][2];
    // A box of 8 by 8 cells is still filed by cell, one of 9 by 8 is not. Inverted and non-finite
    // boxes go to wide_ too.
    if (!Cells(lo, hi, c) || (long long)(c[0][1] - c[0][0] + 1) * (c[1][1] - c[1][0] + 1) > kMostCells) {
        wide_.push_back(id);
        return;
    }
    for (int v = c[1][0]; v <= c[1][1]; ++v)
        for (int u = c[0][0]; u <= c[0][1]; ++u)
            cells_.Add(v * side_[0] + u, id);
}

} // namespace shapecore
