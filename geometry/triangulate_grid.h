#pragma once
// A uniform grid of the engine's edges over the plane its points span, so that a search along a segment
// looks only at the edges that pass near it instead of at every edge of a large polygon. The grid
// only narrows the candidates: whoever asks still tests each one exactly, so answers do not change.

#include "geometry/point3.h"

#include <cmath>
#include <vector>

namespace shapecore {

class EdgeGrid {
public:
    // Spans the points as seen along the coordinate axis that shows them widest, with about one cell
    // per expected edge. False, and the grid stays unusable, when a point is not finite or all
    // points coincide.
    bool Build(const Point3* points, int count, int expectedEdges);
    bool Ready() const { return ready_; }
    void Clear() { ready_ = false; }

    // Registers the edge in every cell within `margin` of its segment. A segment that is not finite
    // makes the grid unusable from then on. Edges inserted before Seal are packed cell by cell, those
    // inserted after it are kept in short lists beside them.
    void Insert(int edge, const Point3& from, const Point3& to, float margin);
    void Seal();

    // The two coordinate axes the grid spans, and its box along them.
    int Axis(int k) const { return k == 0 ? axisU_ : axisV_; }
    float Low(int k) const { return lo_[k]; }
    float High(int k) const { return lo_[k] + cell_ * float(cells_[k]); }

    // Hands each edge registered near the segment origin + dir * x, x from `from` to `to`, once to
    // visit(edge), piece by piece in the order of x, where near means within margin + growth * |x| of
    // the piece. Before each piece, stop(x at its start) may end the walk. An edge for which
    // live(edge) is false is never asked for again and leaves the grid. False, with nothing visited,
    // when the segment is not finite: the caller then tests every edge itself.
    template <class Stop, class Live, class Visit>
    bool Walk(const Point3& origin, const Point3& dir, float from, float to, float margin, float growth,
              const Stop& stop, const Live& live, const Visit& visit);

private:
    struct CellRange {
        int u0, u1, v0, v1;
    };
    // The cells within `margin` of the box of two points, given by their coordinates along the grid's
    // two axes.
    CellRange Cells(float au, float av, float bu, float bv, float margin) const {
        const float m = margin + slack_;
        return {CellIndex(std::min(au, bu) - m, 0), CellIndex(std::max(au, bu) + m, 0),
                CellIndex(std::min(av, bv) - m, 1), CellIndex(std::max(av, bv) + m, 1)};
    }
    // Calls f(cell index) for every cell of the range.
    template <class F>
    void ForCells(const CellRange& r, const F& f) const {
        for (int v = r.v0; v <= r.v1; ++v)
            for (int u = r.u0; u <= r.u1; ++u)
                f(static_cast<std::size_t>(v) * cells_[0] + u);
    }
    int CellIndex(float x, int axis) const {
        const float c = (x - lo_[axis]) * inverse_;
        // Everything beyond the box belongs to its border cells.
        if (!(c > 0))
            return 0;
        return c >= top_[axis] ? cells_[axis] - 1 : static_cast<int>(c);
    }

    bool ready_ = false;
    int axisU_ = 0, axisV_ = 1;
    float lo_[2] = {0, 0};
    float cell_ = 1;
    float inverse_ = 1;
    int cells_[2] = {1, 1};
    float top_[2] = {0, 0}; // the last cell's index on each axis
    float slack_ = 0;
    // A cell's edges: first the packed run from `start` of `live` edges, the live ones kept at its
    // front, then the list of later entries from `later`; and the last walk that read it. One record
    // per cell, so that reading a cell touches one place.
    struct Cell {
        int start = 0, live = 0, later = -1;
        unsigned seen = 0;
    };
    struct Entry {
        int edge;
        int next;
    };
    std::vector<int> packed_;
    std::vector<Cell> cellData_;
    std::vector<Entry> later_;
    std::vector<std::pair<int, int>> staged_; // (cell, edge) until Seal
    bool sealed_ = false;
    std::vector<int> lastEdge_;  // cell -> the edge registered in it last
    std::vector<unsigned> seen_; // edge -> the last walk that met it
    unsigned walk_ = 0;
};

// Numbers registered with boxes in a plane, so that those whose boxes may meet a given box are found
// without looking at all of them. A box too large for the cells, or not finite, is offered to every
// query.
class BoxGrid {
public:
    // Lists of numbers by key, emptied in the time it took to fill them.
    class Lists {
    public:
        void Add(int key, int id);
        void Clear();
        template <class F>
        void ForEach(int key, const F& f) const {
            if (key >= 0 && static_cast<std::size_t>(key) < head_.size())
                for (int e = head_[key]; e >= 0; e = entries_[e].next)
                    f(entries_[e].id);
        }
        // Every number added, once per key it was added under.
        template <class F>
        void ForAll(const F& f) const {
            for (const Entry& e : entries_)
                f(e.id);
        }

    private:
        struct Entry {
            int id, next;
        };
        std::vector<int> head_, touched_;
        std::vector<Entry> entries_;
    };

public:
    // At most side x side cells over the box [lo, hi] of the two coordinates; boxes beyond it belong
    // to its border cells.
    void Build(const float (&lo)[2], const float (&hi)[2], int side);
    void Clear();
    void Insert(int id, const float (&lo)[2], const float (&hi)[2]);
    // Calls f(id) at least once for every number whose box meets [lo, hi], and maybe for others.
    template <class F>
    void Query(const float (&lo)[2], const float (&hi)[2], const F& f) const {
        for (const int id : wide_)
            f(id);
        int c[2][2];
        if (!Cells(lo, hi, c)) {
            cells_.ForAll(f);
            return;
        }
        for (int v = c[1][0]; v <= c[1][1]; ++v)
            for (int u = c[0][0]; u <= c[0][1]; ++u)
                cells_.ForEach(v * side_[0] + u, f);
    }

private:
    // The cell ranges of a box; false when it is not finite.
    bool Cells(const float (&lo)[2], const float (&hi)[2], int (&c)[2][2]) const;
    float lo_[2] = {0, 0}, inverse_[2] = {0, 0};
    int side_[2] = {1, 1};
    Lists cells_; // by cell
    std::vector<int> wide_;
};

template <class Stop, class Live, class Visit>
bool EdgeGrid::Walk(const Point3& origin, const Point3& dir, float from, float to, float margin, float growth,
                    const Stop& stop, const Live& live, const Visit& visit) {
    const float reach = std::max(std::fabs(from), std::fabs(to));
    if (!std::isfinite(origin.x + origin.y + origin.z + dir.x + dir.y + dir.z + from + to + margin +
                       growth) ||
        !(reach * std::fabs(growth) < 1e30f))
        return false;
    Seal();
    if (++walk_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0u);
        for (Cell& c : cellData_)
            c.seen = 0;
        walk_ = 1;
    }
    // A piece of the segment is no longer than a cell in space, so no longer in the plane either.
    const double span = double(to) - double(from);
    const long long pieces = span > 0 ? static_cast<long long>(std::ceil(span / cell_)) : 1;
    const float ou = origin[axisU_], ov = origin[axisV_], du = dir[axisU_], dv = dir[axisV_];
    float x1 = from;
    for (long long i = 0; i < pieces; ++i) {
        const float x0 = x1;
        x1 = static_cast<float>(from + span * double(i + 1) / double(pieces));
        if (stop(x0))
            break;
        const float m = margin + growth * std::max(std::fabs(x0), std::fabs(x1));
        ForCells(Cells(ou + du * x0, ov + dv * x0, ou + du * x1, ov + dv * x1, m), [&](std::size_t index) {
            Cell& cell = cellData_[index];
            // Pieces overlap in their cells; each cell is read once per walk.
            if (cell.seen == walk_)
                return;
            cell.seen = walk_;
            // An edge met before in this walk was live then, and still is.
            int* run = packed_.data() + cell.start;
            for (int e = 0; e < cell.live;) {
                const int edge = run[e];
                if (seen_[edge] == walk_) {
                    ++e;
                    continue;
                }
                if (!live(edge)) {
                    run[e] = run[--cell.live];
                    continue;
                }
                ++e;
                seen_[edge] = walk_;
                visit(edge);
            }
            for (int* link = &cell.later; *link >= 0;) {
                const Entry& entry = later_[*link];
                if (seen_[entry.edge] == walk_) {
                    link = &later_[*link].next;
                    continue;
                }
                if (!live(entry.edge)) {
                    *link = entry.next;
                    continue;
                }
                link = &later_[*link].next;
                seen_[entry.edge] = walk_;
                visit(entry.edge);
            }
        });
    }
    return true;
}

} // namespace shapecore
