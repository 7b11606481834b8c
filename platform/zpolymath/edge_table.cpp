#include "platform/zpolymath/edge_table.h"

#include "geometry/bitarray.h"
#include "platform/zpolymath/mnmesh.h"

#include <algorithm>

namespace {

size_t U(int i) {
    return static_cast<size_t>(i);
}

// Entries grouped by the lower vertex of each pair, so that finding a pair scans only that vertex's few.
struct Buckets {
    std::vector<int> start; // numVerts + 1
    std::vector<int> end;   // how far each vertex's entries are filled
    std::vector<int> other; // the higher vertex
    std::vector<int> value;

    void Size(int numVerts, const std::vector<int>& counts) {
        start.assign(U(numVerts) + 1, 0);
        for (int vtx = 0; vtx < numVerts; ++vtx)
            start[U(vtx) + 1] = start[U(vtx)] + counts[U(vtx)];
        end.assign(start.begin(), start.end() - 1);
        other.resize(U(start.back()));
        value.resize(U(start.back()));
    }
    void Add(int lo, int hi, int v) {
        const size_t at = U(end[U(lo)]++);
        other[at] = hi;
        value[at] = v;
    }
    // The last entry of the pair, or -1.
    int Find(int lo, int hi) const {
        for (int i = end[U(lo)] - 1; i >= start[U(lo)]; --i) {
            if (other[U(i)] == hi)
                return i;
        }
        return -1;
    }
};

} // namespace

void MNVertEdges::Build(int numVerts, const std::vector<MNEdge>& edges) {
    start_.assign(U(numVerts) + 1, 0);
    auto valid = [&](int vtx) { return vtx >= 0 && vtx < numVerts; };
    for (const MNEdge& e : edges) {
        if (valid(e.v1))
            ++start_[U(e.v1) + 1];
        if (valid(e.v2) && e.v2 != e.v1)
            ++start_[U(e.v2) + 1];
    }
    for (size_t vtx = 0; vtx < U(numVerts); ++vtx)
        start_[vtx + 1] += start_[vtx];
    edges_.resize(U(start_.back()));
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < edges.size(); ++i) {
        const MNEdge& e = edges[i];
        if (valid(e.v1))
            edges_[U(fill[U(e.v1)]++)] = static_cast<int>(i);
        if (valid(e.v2) && e.v2 != e.v1)
            edges_[U(fill[U(e.v2)]++)] = static_cast<int>(i);
    }
}

void BuildEdgeTable(int numVerts, std::span<const int> faceStart, std::span<const int> corners,
                    const std::vector<MNEdge>& previous, std::vector<MNEdge>& edges,
                    std::vector<int>& faceEdges) {
    edges.clear();
    faceEdges.assign(corners.size(), -1);
    const size_t faces = faceStart.empty() ? 0 : faceStart.size() - 1;
    auto forEachSide = [&](auto&& visit) {
        for (size_t fi = 0; fi < faces; ++fi) {
            const int s = faceStart[fi], deg = faceStart[fi + 1] - s;
            for (int k = 0; k < deg; ++k)
                visit(fi, U(s + k), corners[U(s + k)], corners[U(s + (k + 1) % deg)]);
        }
    };

    // The flags of the edges there were, only when some edge has any.
    Buckets old;
    const bool carry = std::any_of(previous.begin(), previous.end(),
                                   [](const MNEdge& e) { return (e.flags & ~MN_DEAD) != 0; });
    if (carry) {
        std::vector<int> counts(U(numVerts), 0);
        auto inside = [&](const MNEdge& e) {
            return e.v1 >= 0 && e.v2 >= 0 && e.v1 < numVerts && e.v2 < numVerts;
        };
        for (const MNEdge& e : previous) {
            if (inside(e))
                ++counts[U(std::min(e.v1, e.v2))];
        }
        old.Size(numVerts, counts);
        for (const MNEdge& e : previous) {
            if (inside(e))
                old.Add(std::min(e.v1, e.v2), std::max(e.v1, e.v2), static_cast<int>(e.flags & ~MN_DEAD));
        }
    }

    std::vector<int> counts(U(numVerts), 0);
    forEachSide([&](size_t, size_t, int a, int b) { ++counts[U(std::min(a, b))]; });
    Buckets made;
    made.Size(numVerts, counts);
    edges.reserve(corners.size() / 2 + 1);
    forEachSide([&](size_t fi, size_t corner, int a, int b) {
        const int lo = std::min(a, b), hi = std::max(a, b), face = static_cast<int>(fi);
        const int found = made.Find(lo, hi);
        int index = found >= 0 ? made.value[U(found)] : -1;
        if (index < 0) {
            index = static_cast<int>(edges.size());
            MNEdge edge;
            edge.v1 = a;
            edge.v2 = b;
            edge.f1 = face;
            if (carry) {
                if (const int at = old.Find(lo, hi); at >= 0)
                    edge.flags = static_cast<DWORD>(old.value[U(at)]);
            }
            edges.push_back(edge);
            made.Add(lo, hi, index);
        } else if (edges[U(index)].f2 < 0 && edges[U(index)].f1 != face) {
            edges[U(index)].f2 = face;
        }
        faceEdges[corner] = index;
    });
}

void GrowEdgeLoops(const std::vector<MNEdge>& e, const MNVertEdges& vedg, BitArray& edgeSel) {
    const int count = static_cast<int>(e.size());
    if (edgeSel.GetSize() != count)
        edgeSel.SetSize(count, 1);
    const BitArray start = edgeSel;
    auto faceShared = [&](int a, int b) {
        const MNEdge& ea = e[U(a)];
        const MNEdge& eb = e[U(b)];
        for (int fa : {ea.f1, ea.f2}) {
            if (fa >= 0 && (fa == eb.f1 || fa == eb.f2))
                return true;
        }
        return false;
    };
    for (int seed = 0; seed < count; ++seed) {
        if (!start[seed] || e[U(seed)].GetFlag(MN_DEAD))
            continue;
        for (int end : {e[U(seed)].v1, e[U(seed)].v2}) {
            int edge = seed;
            int at = end;
            for (int steps = 0; steps < count; ++steps) {
                if (at < 0 || U(at) >= vedg.size() || vedg[U(at)].size() != 4)
                    break;
                int next = -1;
                for (int candidate : vedg[U(at)]) {
                    if (candidate != edge && !faceShared(candidate, edge))
                        next = candidate;
                }
                if (next < 0 || edgeSel[next])
                    break;
                edgeSel.Set(next);
                at = e[U(next)].OtherVert(at);
                edge = next;
            }
        }
    }
}
