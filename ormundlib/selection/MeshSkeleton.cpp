/*
 * Reduces a triangle mesh to a line graph by collapsing its edges cheapest first, then ties the
 * surviving vertices back to the island. The island is copied into a triangle mesh numbered by
 * island SubID, its vertices get quadrics, its edges get costs, and a heap of candidates is
 * drained until it is empty. Absorbed vertices are remembered in merge lists, which are flattened
 * into one vertex set per node only after the level-of-detail steps have had their turn. Those
 * sets then decide where the nodes lie and which island edges separate them, so the order of these
 * stages matters.
 */
#include "ormundlib/selection/MeshSkeleton.h"

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/IslandStop.h"
#include "ormundlib/util/SmallMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <queue>

namespace NOMD {

namespace {

using Quadric = std::array<double, 16>;

// A collapse with a direction: the cost is measured at the kept vertex, so the two directions of
// an edge are separate candidates. The comparison with > puts the cheapest on top of the heap.
// Cost doubles as a stamp that tells a current entry from an outdated one.
struct SCollapseCandidate {
    double Cost = 0;
    unsigned RemovedVert = kNoID;
    unsigned KeptVert = kNoID;
    unsigned EdgeID = kNoID;
    bool operator>(const SCollapseCandidate& o) const { return Cost > o.Cost; }
};
using CandidateHeap = std::priority_queue<SCollapseCandidate, std::vector<SCollapseCandidate>,
                                          std::greater<SCollapseCandidate>>;

// The collapse state of one call.
struct SCollapse {
    CMeshUV& mesh;
    std::vector<CVector3> p; // contracted, per skeleton-mesh vertex
    std::vector<Quadric> Q;
    std::vector<double> costs; // 2 x edge count
    CandidateHeap heap;

    // Gives the two directions of an edge their own place in costs. With 10 edges, edge 3 between
    // vertices 2 and 7 uses slot 3 when 2 goes into 7 and slot 13 when 7 goes into 2. The edge
    // count must stay what it was when costs was sized.
    unsigned Slot(unsigned r, unsigned k, unsigned e) const {
        return k >= r ? e : unsigned(mesh.GetEdgeNB()) + e;
    }
    bool Alive(unsigned v) const { return v != kNoID && mesh.GetVert(v).id != kNoID; }
    // Heap entries outlive the edges they name, so the pair must still be joined by this very
    // edge. The demand for a triangle is what ends the collapse: an edge without one is already
    // part of the curve.
    bool Collapsible(unsigned r, unsigned k, unsigned e) const {
        if (!Alive(r) || !Alive(k) || mesh.GetEdgeID(r, k) != e)
            return false;
        const CEdgeUV& edge = mesh.GetEdge(e);
        return edge.id != kNoID && edge.GetTriNB() >= 1;
    }
    // The quadric error h^T (Q[r] + Q[k]) h at the kept vertex's contracted position, in
    // homogeneous coordinates. The kept vertex does not move in a collapse, so no best position is
    // solved for.
    double ShapeCost(unsigned r, unsigned k) const {
        const double h[4] = {p[k].x, p[k].y, p[k].z, 1};
        double s = 0;
        for (const Quadric* q : {&Q[r], &Q[k]})
            for (unsigned i = 0; i < 4; ++i)
                for (unsigned j = 0; j < 4; ++j)
                    s += h[i] * (*q)[4 * i + j] * h[j];
        return s;
    }
    // Grows with the length of the collapsed edge and of the edges at the removed vertex, which
    // discourages long edges in the result. A collapse over distance 2 with edges of 2, 3 and 4 at
    // r gives 2 * 9 = 18, of which Push counts a tenth.
    double SamplingCost(unsigned r, unsigned k) const {
        const CVertexUV& v = mesh.GetVert(r);
        double sum = 0;
        for (unsigned i = 0; i < v.GetEdgeNB(); ++i) {
            const unsigned j = v.GetEdge(i).GetOtherVertID(r);
            if (j != kNoID)
                sum += p[r].Dist(p[j]);
        }
        return p[r].Dist(p[k]) * sum;
    }
    // The heap cannot change an entry in place, so a new cost is written to the slot and pushed as
    // a further entry. Older entries no longer match the slot and are dropped when they surface.
    void Push(unsigned r, unsigned k, unsigned e) {
        const double c = ShapeCost(r, k) + 0.1 * SamplingCost(r, k);
        costs[Slot(r, k, e)] = c;
        heap.push({c, r, k, e});
    }
};

// Sums K^T K over the edges of a vertex, where K applied to (x, 1) gives the cross product of a
// and x - p, for the unit edge direction a and the contracted position p. Its squared length is
// the squared distance of x from the line through p along a. With a = (1, 0, 0), p = 0 and x = (5,
// 3, 4) the product is (0, -4, 3) and the error 25.
void InitSkeletonQuadrics(SCollapse& s) {
    const CMeshUV& mesh = s.mesh;
    s.Q.assign(mesh.GetVertNB(), Quadric{});
    for (unsigned i = 0; i < mesh.GetVertNB(); ++i) {
        const CVertexUV& v = mesh.GetVert(i);
        for (unsigned n = 0; n < v.GetEdgeNB(); ++n) {
            const unsigned j = v.GetEdge(n).GetOtherVertID(i);
            const CVector3 a = (mesh.GetVert(j).GetXYZ() - v.GetXYZ()).Normalize();
            const CVector3 b = a.Cross(s.p[i]);
            const double K[3][4] = {{0, -a.z, a.y, -b.x}, {a.z, 0, -a.x, -b.y}, {-a.y, a.x, 0, -b.z}};
            Quadric& q = s.Q[i];
            for (unsigned r = 0; r < 4; ++r)
                for (unsigned c = 0; c < 4; ++c)
                    for (unsigned k = 0; k < 3; ++k)
                        q[4 * r + c] += K[k][r] * K[k][c];
        }
    }
}

// Needs the quadrics in place, as Push evaluates them. Candidates enter unchecked here; whether
// they may collapse is tested when they are taken.
void InitCollapseQueue(SCollapse& s) {
    s.heap = {};
    s.costs.assign(2 * s.mesh.GetEdgeNB(), 0.0);
    for (unsigned e = 0; e < s.mesh.GetEdgeNB(); ++e) {
        const CEdgeUV& edge = s.mesh.GetEdge(e);
        s.Push(edge.origin, edge.dest, e);
        s.Push(edge.dest, edge.origin, e);
    }
}

// To be called after the collapse and the sum of the quadrics, since both change the costs around
// k. Both directions of the edges now at k are pushed again; other edges keep their recorded cost.
void UpdateCollapseCosts(SCollapse& s, unsigned k) {
    const CVertexUV& v = s.mesh.GetVert(k);
    for (unsigned i = 0; i < v.GetEdgeNB(); ++i) {
        const unsigned c = v.GetEdgeID(i);
        if (c == kNoID)
            continue;
        const unsigned b = s.mesh.GetEdge(c).GetOtherVertID(k);
        if (b == kNoID)
            continue;
        if (s.Collapsible(k, b, c))
            s.Push(k, b, c);
        if (s.Collapsible(b, k, c))
            s.Push(b, k, c);
    }
}

void AddDebugViews(const CSubMesh& island, CMeshUV& mesh, const NodeEdgeLists& nodeEdges) {
    std::vector<int> colours(mesh.GetVertNB(), int(PackRGBA(0, 255, 0, 255)));
    for (unsigned v = 0; v < mesh.GetVertNB(); ++v) {
        const unsigned n = mesh.GetVert(v).GetEdgeNB();
        // Coloured by the number of edges, so that ends, chain vertices and junctions can be told
        // apart; the root's colour is set later to win over this one.
        colours[v] = int(n > 4    ? PackRGBA(0, 0, 255, 255)
                         : n == 4 ? PackRGBA(255, 0, 0, 255)
                         : n == 3 ? PackRGBA(0, 0, 0, 255)
                         : n == 2 ? PackRGBA(0, 255, 0, 255)
                                  : PackRGBA(255, 255, 255, 255));
    }
    SSkeleton skeleton{mesh, nodeEdges};
    if (const unsigned root = skeleton.FindRoot(); root != kNoID)
        colours[root] = int(PackRGBA(255, 242, 9, 255));
    mesh.Add("VertColors", CRef(colours, none));
    mesh.Add("EdgeColors", CRef(std::vector<int>(mesh.GetEdgeNB(), int(PackRGBA(255, 180, 180, 100))), none));
    mesh.AddDebugStrings(0);
    try {
        island.GetMesh().GetOwnerOrmund().CallDebugCallback("MeshSkeleton", CRef(mesh.Clone()));
    } catch (const CEx&) {
        // An island outside an engine has no one to show it to.
    }
}

} // namespace

// The positions go in by SubID, which lets later steps use a skeleton vertex number as an index
// into the contracted positions and as an island SubID.
void BuildIslandTriMesh(CProgress& progress, const CSubMesh& island, CMeshUV& mesh) {
    std::vector<CVector3> positions(island.GetVertNB());
    for (unsigned i = 0; i < island.GetVertNB(); ++i)
        positions[i] = island.GetVert(i).GetXYZ();
    std::vector<CMeshUV::VertIDs> polygons;
    for (unsigned t = 0; t < island.GetTriNB(); ++t) {
        const CTriUV& tri = island.GetTri(t);
        CMeshUV::VertIDs corners;
        for (unsigned k = 0; k < 3; ++k)
            corners.push_back(island.GetVertSubID(tri.GetVertID(k)));
        // A triangle with a corner outside the island has no complete set of SubIDs and is left
        // out.
        if (corners[0] != kNoID && corners[1] != kNoID && corners[2] != kNoID)
            polygons.push_back(corners);
    }
    mesh.Build(progress, positions, polygons);
}

// Follows the merge lists through all levels with a stack instead of recursion, v itself included.
// With merged[5] = {2} and merged[2] = {7}, vertex 5 yields {5, 2, 7}. Visited vertices are not
// tested for, so the lists must not form a cycle.
void CollectMergedVerts(const MergedLists& merged, unsigned v, VertSet& set) {
    set.clear();
    std::vector<unsigned> stack{v};
    while (!stack.empty()) {
        const unsigned x = stack.back();
        stack.pop_back();
        set.insert(x);
        if (x < merged.size())
            stack.insert(stack.end(), merged[x].begin(), merged[x].end());
    }
}

// The two outputs run in parallel: nodeSets[n] belongs to mesh vertex nodeVerts[n], in ascending
// vertex order. That position n is the node number used in the edge lists.
void BuildSkeletonNodes(const std::vector<char>& removed, const MergedLists& merged,
                        std::vector<VertSet>& nodeSets, std::vector<unsigned>& nodeVerts) {
    nodeSets.clear();
    nodeVerts.clear();
    for (unsigned i = 0; i < removed.size(); ++i) {
        if (removed[i])
            continue;
        nodeSets.emplace_back();
        CollectMergedVerts(merged, i, nodeSets.back());
        nodeVerts.push_back(i);
    }
}

// Averages the island's own positions, not the contracted ones, so a node lies amid the surface it
// stands for. A node without island vertices keeps its position.
void PlaceSkeletonNodes(const CSubMesh& island, CMeshUV& mesh, const std::vector<unsigned>& nodeVerts,
                        const std::vector<VertSet>& nodeSets) {
    for (unsigned n = 0; n < nodeVerts.size(); ++n) {
        CVector3 sum;
        unsigned count = 0;
        for (const unsigned v : nodeSets[n])
            if (v < island.GetVertNB()) {
                sum += island.GetVert(v).GetXYZ();
                ++count;
            }
        if (count)
            mesh.GetVert(nodeVerts[n]).SetXYZ(sum * (1.0 / count));
    }
}

void MapSkeletonToIsland(const CSubMesh& island, const std::vector<VertSet>& nodeSets,
                         NodeEdgeLists& nodeEdges) {
    // The sets are disjoint: a vertex's node is the only one holding it.
    std::vector<unsigned> nodeOf(island.GetVertNB(), kNoID);
    for (unsigned n = 0; n < nodeSets.size(); ++n)
        for (const unsigned v : nodeSets[n])
            if (v < nodeOf.size() && nodeOf[v] == kNoID)
                nodeOf[v] = n;
    // A polygon goes to the node holding most of its corners, and on a tie to the lower node
    // number: corners in nodes 3, 3, 1, 1 give node 1.
    std::vector<unsigned> polyNode(island.GetPolyNB(), kNoID);
    std::vector<unsigned> count(nodeSets.size(), 0);
    std::vector<unsigned> touched;
    for (unsigned q = 0; q < island.GetPolyNB(); ++q) {
        const CPolyUV& poly = island.GetPoly(q);
        touched.clear();
        for (unsigned k = 0; k < poly.GetVertNB(); ++k) {
            const unsigned id = poly.GetVertID(k);
            const unsigned sub = id == kNoID ? kNoID : island.GetVertSubID(id);
            if (sub == kNoID || nodeOf[sub] == kNoID)
                continue;
            if (count[nodeOf[sub]]++ == 0)
                touched.push_back(nodeOf[sub]);
        }
        unsigned best = kNoID;
        for (const unsigned n : touched)
            if (best == kNoID || count[n] > count[best] || (count[n] == count[best] && n < best))
                best = n;
        // Clearing just the counters used keeps the work per polygon independent of the number of
        // nodes.
        for (const unsigned n : touched)
            count[n] = 0;
        polyNode[q] = best;
    }
    nodeEdges.assign(nodeSets.size(), {});
    for (unsigned e = 0; e < island.GetEdgeNB(); ++e) {
        const CEdgeUV& edge = island.GetEdge(e);
        if (edge.GetTriNB() < 2)
            continue;
        const unsigned p0 = island.GetPolySubID(edge.GetTri(0).polyID);
        const unsigned p1 = island.GetPolySubID(edge.GetTri(1).polyID);
        if (p0 == kNoID || p1 == kNoID)
            continue;
        // A diagonal inside one polygon has the same node on both sides and drops out here. A
        // separating edge is listed under both nodes, so a selection can tell an outline from an
        // inner border by counting.
        const unsigned a = polyNode[p0], b = polyNode[p1];
        if (a != kNoID && b != kNoID && a != b) {
            nodeEdges[a].push_back(e);
            nodeEdges[b].push_back(e);
        }
    }
}

// On a stop the return comes before nodeEdges is written, but the skeleton mesh may already be
// partly collapsed.
bool ComputeMeshSkeleton(const CSubMesh& island, CProgress& progress, const std::vector<CVector3>& contracted,
                         CMeshUV& skeleton, NodeEdgeLists& nodeEdges, int lod, bool display) {
    skeleton.CopyFrom(CMeshUV());
    BuildIslandTriMesh(progress.SubProgress(0.1), island, skeleton);
    progress.SetProgress(0.1);

    SCollapse s{skeleton, {}, {}, {}, {}};
    s.p.resize(skeleton.GetVertNB());
    for (unsigned i = 0; i < skeleton.GetVertNB(); ++i)
        s.p[i] = i < contracted.size() ? contracted[i] : skeleton.GetVert(i).GetXYZ();
    InitSkeletonQuadrics(s);
    InitCollapseQueue(s);

    MergedLists merged(skeleton.GetVertNB());
    std::vector<char> removed(skeleton.GetVertNB(), 0);
    CProgress& collapse = progress.SubProgress(0.6);
    collapse.SetProgress(0);
    // Each collapse takes one vertex away, and the collapses end with a vertex or so per node; the
    // candidates left in line after the last collapse still take their time, so half the range goes
    // by the share of the line already taken.
    const double vertNB = std::max(skeleton.GetVertNB(), 1u);
    unsigned n = 0;
    double shown = 0;
    for (std::size_t taken = 1; !s.heap.empty(); ++taken) {
        const SCollapseCandidate t = s.heap.top();
        // An entry whose cost differs from its slot has been replaced by a later Push and must not
        // be acted on.
        const bool current = t.Cost == s.costs[s.Slot(t.RemovedVert, t.KeptVert, t.EdgeID)];
        s.heap.pop();
        if (IslandStopAsked(island))
            return false;
        if (taken % 1024 == 0) {
            // Pushes lengthen the line and could lower the share, hence the maximum. With 400 of
            // 1000 vertices gone, 2048 entries taken and 2048 waiting, it is 0.5 * (0.4 + 0.5) =
            // 0.45.
            shown = std::max(shown, 0.5 * (n / vertNB + double(taken) / double(taken + s.heap.size())));
            collapse.SetProgress(shown);
        }
        if (!current || !s.Collapsible(t.RemovedVert, t.KeptVert, t.EdgeID))
            continue;
        skeleton.CollapseEdge(t.EdgeID, t.RemovedVert, false);
        // The kept vertex takes over the error of what it absorbed, so its later costs still
        // account for the removed vertex's lines.
        for (unsigned i = 0; i < 16; ++i)
            s.Q[t.KeptVert][i] += s.Q[t.RemovedVert][i];
        UpdateCollapseCosts(s, t.KeptVert);
        removed[t.RemovedVert] = 1;
        merged[t.KeptVert].push_back(t.RemovedVert);
        ++n;
    }

    progress.SetProgress(0.7);
    // Both simplifications receive the merge lists and the removal flags, which is why the nodes
    // are built after them. Level 1 calls the chain step with false and true, level 2 with false
    // twice.
    if (lod < 4)
        MergeJunctionNodes(island, skeleton, merged, removed);
    if (lod >= 0 && lod <= 2)
        RemoveChainNodes(island, skeleton, merged, removed, lod == 0, lod <= 1);

    progress.SetProgress(0.95);
    std::vector<VertSet> nodeSets;
    std::vector<unsigned> nodeVerts;
    BuildSkeletonNodes(removed, merged, nodeSets, nodeVerts);
    PlaceSkeletonNodes(island, skeleton, nodeVerts, nodeSets);
    MapSkeletonToIsland(island, nodeSets, nodeEdges);
    if (display)
        AddDebugViews(island, skeleton, nodeEdges);
    progress.SetProgress(1);
    return true;
}

} // namespace NOMD
