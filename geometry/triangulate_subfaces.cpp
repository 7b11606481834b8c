// Phase one of the engine's choice of diagonals: sub-faces cut off at reflex and then at flat corners,
// each time at the first corner, in the subdomain's order, that has one. A corner whose search failed
// is searched again only once a cut has changed what that search read: a corner near it, or the edge
// that crossed its diagonal. So the first corner with a sub-face is found without searching every
// corner again after every cut, and it is the same corner as that full search would find.

#include "geometry/triangulate_engine.h"
#include "geometry/triangulate_slots.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace shapecore {

using namespace TriangulationHelpers;

namespace {

constexpr float kSubfaceSectorTol = 0.995f;
constexpr float kRayEndTol = 0.9998808f;

} // namespace

template <bool Parallel>
int TriangulationRun<Parallel>::CornerRing::Step(int k, int steps) const {
    for (; steps > 0; --steps)
        k = next[k];
    for (; steps < 0; ++steps)
        k = prev[k];
    return k;
}

template <bool Parallel>
void TriangulationRun<Parallel>::CutSubfacesAtCorners(Polygon& s, Writer& out) {
    const int a = s.GetNumberOfVertices();
    if (a < 4)
        return;
    CornerRing& ring = ring_;
    ring.head = 0;
    ring.vertex = s.m_vertices;
    ring.edge = s.m_edges;
    ring.type = s.m_angleTypes;
    ring.logical = s.m_logicalTypes;
    ring.alive.assign(a, 1);
    ring.prev.resize(a);
    ring.next.resize(a);
    for (int k = 0; k < a; ++k) {
        ring.prev[k] = Wrap(k - 1, a);
        ring.next[k] = Wrap(k + 1, a);
        edgeHolder_[ring.edge[k]].place = k;
    }
    ring.count = a;
    ring.sub = static_cast<int>(s.m_planeIndex);
    ring.normal = e_.m_planeNormals[s.m_planeIndex];
    for (const AngleType cls : {kReflex, kFlat})
        CutSubfacesOfClass(ring, cls, out);

    // Back to positions, counted from the head.
    s.Resize(ring.count);
    for (int pos = 0, k = ring.head; pos < ring.count; ++pos, k = ring.next[k]) {
        s.m_vertices[pos] = ring.vertex[k];
        s.m_edges[pos] = ring.edge[k];
        s.m_angleTypes[pos] = ring.type[k];
        s.m_logicalTypes[pos] = ring.logical[k];
    }
}

template <bool Parallel>
void TriangulationRun<Parallel>::CutSubfacesOfClass(CornerRing& ring, AngleType cls, Writer& out) {
    const int slots = static_cast<int>(ring.vertex.size());
    SlotSet& pending = classCuts_.pending;
    pending.Reset(slots);
    const auto wait = [&](int k) {
        if (ring.alive[k] && ring.type[k] == cls)
            pending.Add(k);
    };
    for (int k = 0; k < slots; ++k)
        wait(k);
    // The failed searches that read each slot's edge as a crossing: slot -> chain of searching slots.
    std::vector<int>& crossedHead = classCuts_.crossedHead;
    std::vector<std::pair<int, int>>& crossedBy = classCuts_.crossedBy;
    crossedHead.assign(slots, -1);
    crossedBy.clear();
    // How far a failed search may have read from its corner, and the longest run of flat corners it
    // passed, over every failed search that still stands.
    int reach = 3, flats = 0;
    std::vector<int>& changed = classCuts_.changed;

    while (ring.count > 3) {
        const int v = pending.FirstFrom(ring.head);
        if (v < 0)
            return;
        pending.Remove(v);
        // A cut may have changed the corner's class since it began to wait.
        if (ring.type[v] != cls)
            continue;
        int counts[2];
        Point3 dirs[2];
        float lens[2];
        SubfaceTrial trial;
        if (!FindTriangularSubfaceDiagonalsAtVertex(counts, dirs, lens, ring, v, trial)) {
            for (int d = 0; d < 2; ++d)
                if (trial.crossing[d] >= 0) {
                    crossedBy.push_back({v, crossedHead[trial.crossing[d]]});
                    crossedHead[trial.crossing[d]] = static_cast<int>(crossedBy.size() - 1);
                }
            flats = std::max({flats, trial.flats[0], trial.flats[1]});
            reach = std::max(reach, std::max(trial.flats[0], trial.flats[1]) + 3);
            continue;
        }

        changed.clear();
        CutSubfacesAt(ring, v, counts, dirs, lens, out, changed);
        // Searches that read a changed corner: those near it, and those its old edge crossed.
        for (const int k : changed) {
            for (int e = crossedHead[k]; e >= 0; e = crossedBy[e].second)
                wait(crossedBy[e].first);
            crossedHead[k] = -1;
        }
        for (const int k : changed) {
            if (!ring.alive[k]) {
                pending.Remove(k);
                continue;
            }
            wait(k);
            for (int d = 0, back = k, ahead = k; d < reach; ++d) {
                back = ring.prev[back];
                ahead = ring.next[ahead];
                wait(back);
                wait(ahead);
            }
        }
        // The flat corners a search walks past are limited by the ring's size, which just shrank.
        if (ring.count - 4 <= flats) {
            for (int k = 0; k < slots; ++k)
                wait(k);
            flats = 0;
        }
    }
}

template <bool Parallel>
void TriangulationRun<Parallel>::CutSubfacesAt(CornerRing& ring, int v, const int (&counts)[2],
                                               const Point3 (&dirs)[2], const float (&lens)[2], Writer& out,
                                               std::vector<int>& changed) {
    const Point3& normal = ring.normal;
    const int far[2] = {ring.Step(v, -(counts[0] - 1)), ring.Step(v, counts[1] - 1)};
    changed.push_back(v);
    for (int d = 0; d < 2; ++d) {
        const int e = counts[d];
        if (e == 0)
            continue;
        const int step = d == 0 ? -1 : 1;
        const int f = far[d];
        changed.push_back(f);
        WriteEngine(out, ring.vertex[v], ring.vertex[f]);
        for (int k = 1, c = ring.Step(v, step); k <= e - 3; ++k, c = ring.Step(c, step))
            WriteEngine(out, ring.vertex[c], ring.vertex[f]);
        // The corners strictly between v and f go; their edges with them.
        const int first = d == 0 ? ring.next[f] : ring.next[v];
        const int last = d == 0 ? ring.prev[v] : ring.prev[f];
        const int after = d == 0 ? v : f;
        for (int k = first;; k = ring.next[k]) {
            ring.alive[k] = 0;
            edgeHolder_[ring.edge[k]].sub = -1;
            changed.push_back(k);
            if (k == ring.head)
                ring.head = after;
            if (k == last)
                break;
        }
        ring.next[ring.prev[first]] = after;
        ring.prev[after] = ring.prev[first];
        ring.count -= e - 2;
        const int from = d == 0 ? f : v;
        edgeHolder_[ring.edge[from]].sub = -1;
        ring.edge[from] = AppendEdge(ring.vertex[from], dirs[d] * float(step), normal, lens[d], ring.sub);
        edgeHolder_[ring.edge[from]].place = from;
        Reclassify(ring, v);
        Reclassify(ring, f);
    }
}

template <bool Parallel>
void TriangulationRun<Parallel>::Reclassify(CornerRing& ring, int slot) {
    const AngleType t = ring.type[slot];
    if (t == kConvex)
        return;
    if (t == kFlat) {
        ring.type[slot] = kConvex;
        ring.logical[slot] = kOrdinary;
        return;
    }
    LogicalType logical;
    const AngleType nt = ClassifyCorner(logical, slot, ring, e_.m_edgeDirections, e_.m_edgeLengths,
                                        ring.normal, kParallelTol, kLengthTol);
    ring.type[slot] = nt;
    ring.logical[slot] = nt == kReflex ? logical : kOrdinary;
}

template <bool Parallel>
bool TriangulationRun<Parallel>::FindTriangularSubfaceDiagonalsAtVertex(int (&counts)[2],
                                                                        Point3 (&directions)[2],
                                                                        float (&lengths)[2],
                                                                        const CornerRing& ring, int v,
                                                                        SubfaceTrial& trial) {
    counts[0] = counts[1] = 0;
    const int a = ring.count;
    const Point3& normal = ring.normal;
    const auto point = [&](int k) -> const Point3& { return e_.m_planarPoints[ring.vertex[k]]; };
    const Point3 q = point(v);
    int nb[2] = {ring.prev[v], ring.next[v]};
    int budget = a - 4;
    int remaining = a;
    LogicalType typeAtV = ring.logical[v];
    bool found = false;
    // The unit vectors from v to its neighbours, made again only once a side moves its neighbour.
    Point3 toNeighbour[2];
    int madeFor[2] = {-1, -1};
    const auto toward = [&](int side) -> const Point3& {
        if (madeFor[side] != nb[side]) {
            madeFor[side] = nb[side];
            toNeighbour[side] = UnitVector(point(nb[side]) - q);
        }
        return toNeighbour[side];
    };
    for (int d = 0; d < 2 && budget >= 0; ++d) {
        const int step = d == 0 ? -1 : 1;
        int w = nb[d];
        int flats = 0;
        while (flats < budget && ring.type[w] == kFlat) {
            w = ring.Step(w, step);
            ++flats;
        }
        trial.flats[d] = flats;
        if (ring.type[w] != kConvex)
            continue;
        const int f = ring.Step(w, step);
        const Point3 closing = point(f) - q;
        lengths[d] = LengthD(closing);
        directions[d] = UnitVector(closing, lengths[d]);
        if (!(lengths[d] >= e_.m_boxDiagonal * kRelTol))
            continue;
        float metric;
        if (!IsVectorBetween(metric, directions[d], toward(1), toward(0), normal, kSubfaceSectorTol, typeAtV,
                             false))
            continue;
        if (!IsVectorBetween(metric, -directions[d], e_.m_edgeDirections[ring.edge[f]],
                             -e_.m_edgeDirections[ring.edge[ring.prev[f]]], normal, kSubfaceSectorTol,
                             ring.logical[f], false))
            continue;
        const int tests = remaining - flats - 4;
        if (tests > 0) {
            // Every edge outside the sub-face and the two beside it: all but the forward run of slots
            // from the edge entering f to v on side 0, and from the edge leaving v's other neighbour
            // to f on side 1.
            const int first = d == 0 ? ring.prev[f] : nb[0];
            const int last = d == 0 ? v : f;
            trial.crossing[d] = FindCrossingEdge(ring, v, directions[d], lengths[d], first, last, tests);
            if (trial.crossing[d] >= 0)
                continue;
        }
        counts[d] = flats + 3;
        nb[d] = f;
        budget -= flats + 1;
        remaining -= flats + 1;
        typeAtV = kOrdinary;
        found = true;
    }
    return found;
}

template <bool Parallel>
int TriangulationRun<Parallel>::FindCrossingEdge(const CornerRing& ring, int v, const Point3& direction,
                                                 float length, int first, int last, int tests) {
    const Point3& q = e_.m_planarPoints[ring.vertex[v]];
    const auto crosses = [&](int k) {
        const int edge = ring.edge[k];
        float t, sp;
        const int answer =
            IntersectEdgeWithRay(t, sp, e_.m_planarPoints[ring.vertex[k]], e_.m_edgeDirections[edge],
                                 e_.m_edgeLengths[edge], q, direction, length, kParallelTol, kRelTol);
        return answer != 2 && sp >= kRelTol && sp <= kRayEndTol;
    };
    if (grid_.Ready()) {
        const int slots = static_cast<int>(ring.vertex.size());
        const int span = Wrap(last - first, slots);
        const float contact = (longestEdge_ + length) * 0.5f * kRelTol;
        int crossing = -1;
        const bool walked = grid_.Walk(
            q, direction, -kSearchBand * length, (1 + kSearchBand) * length, contact, kParallelStray,
            [&](float) { return crossing >= 0; },
            [&](int edge) { return edgeHolder_[edge].sub >= liveFrom_; },
            [&](int edge) {
                const int k = edgeHolder_[edge].place;
                if (crossing >= 0 || k >= slots || ring.edge[k] != edge || !ring.alive[k] ||
                    Wrap(k - first, slots) <= span)
                    return;
                if (crosses(k))
                    crossing = k;
            });
        if (walked)
            return crossing;
    }
    // The edges in order from the end of the excluded run on.
    std::atomic<int> crossing{-1};
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(tests));
    for (int k = ring.next[last]; static_cast<int>(order.size()) < tests; k = ring.next[k])
        order.push_back(k);
    ForEachIndex<Parallel>(tests, [&](int i) {
        if (crossing.load(std::memory_order_relaxed) < 0 && crosses(order[i]))
            crossing.store(order[i], std::memory_order_relaxed);
    });
    return crossing.load();
}

// The class itself is instantiated with the run in the engine's file; these are the sub-face cuts.
#define SHAPECORE_INSTANTIATE_SUBFACES(P)                                                                    \
    template int TriangulationRun<P>::CornerRing::Step(int, int) const;                                      \
    template void TriangulationRun<P>::CutSubfacesAtCorners(Polygon&, Writer&);                              \
    template void TriangulationRun<P>::CutSubfacesOfClass(CornerRing&, AngleType, Writer&);                  \
    template void TriangulationRun<P>::CutSubfacesAt(CornerRing&, int, const int(&)[2], const Point3(&)[2],  \
                                                     const float(&)[2], Writer&, std::vector<int>&);         \
    template void TriangulationRun<P>::Reclassify(CornerRing&, int);                                         \
    template bool TriangulationRun<P>::FindTriangularSubfaceDiagonalsAtVertex(                               \
        int(&)[2], Point3(&)[2], float(&)[2], const CornerRing&, int, SubfaceTrial&);                        \
    template int TriangulationRun<P>::FindCrossingEdge(const CornerRing&, int, const Point3&, float, int,    \
                                                       int, int);

SHAPECORE_INSTANTIATE_SUBFACES(false)
SHAPECORE_INSTANTIATE_SUBFACES(true)

} // namespace shapecore
