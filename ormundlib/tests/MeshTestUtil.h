/*
 * Builds a mesh from a soup and counts what the mesh tests compare: error codes, polygon sides,
 * border sides and connected components. Build makes the plain mesh, and BuildRepaired goes on
 * from there to cut and then sort. The side, border and component counts read the edge list of a
 * const mesh, so they describe the mesh as it is when they are called.
 */
#pragma once
// Small helpers of the mesh tests.

#include "MeshGenerators.h"
#include "MeshInvariants.h"
#include "ormundlib/progress/CProgress.h"

#include <numeric>
#include <vector>

namespace NOMD::test {

struct SProgressRecorder : IProgressSink {
    std::vector<double> reports;
    void ReportProgress(double p) override { reports.push_back(p); }
};

inline void Build(CMeshUV& m, const SSoup& s) {
    CProgress progress;
    m.Build(progress, s.positions, s.polygons);
}

inline std::vector<unsigned> AllEdgeIDs(const CMeshUV& m) {
    std::vector<unsigned> ids(m.GetEdgeNB());
    std::iota(ids.begin(), ids.end(), 0u);
    return ids;
}

// What the engine runs on import: build, repair every edge, order the fans.
inline void BuildRepaired(CMeshUV& m, const SSoup& s) {
    Build(m, s);
    // The ID list is complete before the cut starts, so an edge added by the cut itself would not
    // be in it.
    m.CutEdges(AllEdgeIDs(m), true);
    m.SortVertEdges();
}

inline std::vector<int> ErrorCodes(const CMeshUV& m) {
    std::vector<int> codes;
    const CTopoErrors& errors = m.GetErrors();
    for (unsigned i = 0; i < errors.ErrorsNB(); ++i)
        codes.push_back(errors.GetError(i).GetType());
    return codes;
}

// Edges that are polygon sides, not diagonals.
inline unsigned SideEdgeNB(const CMeshUV& m) {
    unsigned n = 0;
    for (const CEdgeUV& e : m.GetEdges())
        n += !(e.flags & MeshFlags::kEdgeDiagonal);
    return n;
}

inline unsigned BorderEdgeNB(const CMeshUV& m) {
    unsigned n = 0;
    // Exactly one triangle makes a border; edges with none, or with three or more, do not count.
    for (const CEdgeUV& e : m.GetEdges())
        n += e.tris.size() == 1 && !(e.flags & MeshFlags::kEdgeDiagonal);
    return n;
}

// Disjoint sets of 0 .. n - 1.
struct SDisjointSets {
    std::vector<unsigned> parent;
    explicit SDisjointSets(unsigned n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
    // Halves the path on the way up by pointing nodes at their grandparent: with 3 -> 2 -> 1 -> 0,
    // Root(3) sets parent[3] to 1 and returns 0. It writes to parent, so it cannot be const.
    unsigned Root(unsigned x) {
        while (parent[x] != x)
            x = parent[x] = parent[parent[x]];
        return x;
    }
    void Join(unsigned a, unsigned b) { parent[Root(a)] = Root(b); }
};

// Triangles joined through edges with two triangles.
inline unsigned ComponentNB(const CMeshUV& m) {
    SDisjointSets sets(m.GetTriNB());
    // An edge with three triangles joins them all through the first; one with a single triangle
    // joins nothing.
    for (const CEdgeUV& e : m.GetEdges())
        for (unsigned k = 1; k < e.tris.size(); ++k)
            sets.Join(e.tris[k], e.tris[0]);
    unsigned n = 0;
    // Each set has one root that is its own parent, so counting roots counts sets, and a lone
    // triangle is a set of its own.
    for (unsigned t = 0; t < m.GetTriNB(); ++t)
        n += sets.Root(t) == t;
    return n;
}

} // namespace NOMD::test
