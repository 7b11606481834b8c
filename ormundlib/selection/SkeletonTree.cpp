// The skeleton as a tree grown inward from its ends, its root and depth, and the selection of its
// nodes by depth from the ends or from the root.

#include "ormundlib/selection/MeshSkeleton.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace NOMD {

namespace {

// A vertex whose id is kNoID counts as absent even though its slot is still in the array, so both
// the index and the stored id are tested before a vertex is used.
bool Valid(const CMeshUV& mesh, unsigned v) { return v != kNoID && v < mesh.GetVertNB() && mesh.GetVert(v).id != kNoID; }
unsigned Degree(const CMeshUV& mesh, unsigned v) { return mesh.GetVert(v).GetEdgeNB(); }
unsigned OtherEnd(const CMeshUV& mesh, unsigned v, unsigned i) { return mesh.GetVert(v).GetEdge(i).GetOtherVertID(v); }

} // namespace

// Links point inward: links[a] contains b when a hangs from b. Each end links to its neighbour,
// and later nodes pass on the direction in which they were reached. On a path a-b-c-d, a links to
// b and d to c; then b links to c, and c finds both its edges done and stays without a link, which
// makes it the root for FindTreeRoot. Without a vertex of degree 1 there is nothing to start from
// and all links stay empty.
void BuildSkeletonTree(const CMeshUV& mesh, TreeLinks& links) {
    const unsigned nv = mesh.GetVertNB();
    links.assign(nv, {});
    std::vector<char> edgeDone(mesh.GetEdgeNB(), 0), done(nv, 0);
    std::vector<unsigned> requeued(nv, 0);
    std::deque<unsigned> queue;
    for (unsigned v = 0; v < nv; ++v)
        if (Valid(mesh, v) && Degree(mesh, v) == 1)
            queue.push_back(v);
    const auto linked = [&](unsigned a, unsigned b) { return a < nv && links[a].count(b) != 0; };
    const auto markEdge = [&](unsigned a, unsigned b) {
        if (const unsigned e = mesh.GetEdgeID(a, b); e != kNoID)
            edgeDone[e] = 1;
    };
    while (!queue.empty()) {
        const unsigned x = queue.front();
        queue.pop_front();
        // Several neighbours can queue the same node, so it may come up again after it was
        // settled.
        if (done[x])
            continue;
        const CVertexUV& vx = mesh.GetVert(x);
        const unsigned deg = vx.GetEdgeNB();
        // Two ends joined by a single edge link to each other, which leaves neither of them
        // without a link.
        if (deg == 1) {
            const unsigned y = OtherEnd(mesh, x, 0);
            links[x].insert(y);
            edgeDone[vx.GetEdgeID(0)] = 1;
            queue.push_back(y);
            done[x] = 1;
        } else if (deg == 2) {
            const unsigned e0 = vx.GetEdgeID(0), e1 = vx.GetEdgeID(1);
            const unsigned forward = !edgeDone[e0] ? 0 : !edgeDone[e1] ? 1 : kNoID;
            // Both edges are already walked, so two branches have met here and the node adds no
            // link of its own.
            if (forward == kNoID)
                continue;
            const unsigned D = OtherEnd(mesh, x, forward);
            if (!Valid(mesh, D) || Degree(mesh, D) < 2)
                continue;
            const unsigned back = edgeDone[e0] ? 0 : edgeDone[e1] ? 1 : kNoID;
            if (back == kNoID)
                continue;
            const unsigned H = OtherEnd(mesh, x, back);
            if (H == kNoID)
                continue;
            // The link on the edge behind x is carried over to the edge ahead in the same
            // direction: H to x gives x to D, and x to H gives D to x.
            if (linked(x, H))
                links[D].insert(x);
            if (linked(H, x))
                links[x].insert(D);
            // With no link to carry on, x stays unsettled, so a later visit can still resolve it.
            if (!linked(D, x) && !linked(x, D))
                continue;
            queue.push_back(D);
            markEdge(x, D);
            done[x] = 1;
        } else {
            // A junction is settled once all its neighbours but one are linked with it. With three
            // neighbours, two of them linking to x, incoming is 2 and outgoing 0, so x links to
            // the third. If all three link to x, nothing is added and x remains a root candidate.
            unsigned incoming = 0, outgoing = 0, unlinkedNB = 0, U = kNoID;
            for (unsigned i = 0; i < deg; ++i) {
                const unsigned N = OtherEnd(mesh, x, i);
                if (linked(N, x))
                    ++incoming;
                else if (linked(x, N))
                    ++outgoing;
                else if (unlinkedNB++ == 0)
                    U = N;
            }
            if (unlinkedNB == 1 && Valid(mesh, U)) {
                const CVertexUV& vu = mesh.GetVert(U);
                if (vu.GetEdgeNB() == 2 && done[U]) {
                    const unsigned back = edgeDone[vu.GetEdgeID(0)] ? 0 : edgeDone[vu.GetEdgeID(1)] ? 1 : kNoID;
                    if (back == kNoID)
                        continue;
                    const CEdgeUV& be = vu.GetEdge(back);
                    const unsigned W = be.origin != x ? be.origin : be.dest;
                    if (W == kNoID)
                        continue;
                    const bool uw = linked(U, W), wu = linked(W, U);
                    if (uw)
                        links[x].insert(U);
                    if (wu)
                        links[U].insert(x);
                    if (uw || wu) {
                        queue.push_back(U);
                        markEdge(x, U);
                        done[x] = 1;
                    }
                } else {
                    if (incoming > outgoing)
                        links[x].insert(U);
                    else
                        links[U].insert(x);
                    queue.push_back(U);
                    markEdge(x, U);
                    done[x] = 1;
                }
            } else if (unlinkedNB > 1 && ++requeued[x] < 50) {
                // More than one branch is still open, so x goes to the back of the queue while the
                // others advance. The counter allows 49 returns; without it, junctions on a loop
                // that wait for each other would keep the queue from ever emptying.
                queue.push_back(x);
            }
        }
    }
}

// The root is the one valid vertex without a link. When there are none or several, for instance
// after loops or in separate pieces, the vertex of highest degree is taken instead, the lowest id
// winning a tie. The result is kNoID if no valid vertex has an edge either.
unsigned FindTreeRoot(const CMeshUV& mesh, const TreeLinks& links) {
    unsigned candidate = kNoID, candidates = 0;
    for (unsigned v = 0; v < mesh.GetVertNB(); ++v)
        if (Valid(mesh, v) && (v >= links.size() || links[v].empty()) && candidates++ == 0)
            candidate = v;
    if (candidates == 1)
        return candidate;
    unsigned best = kNoID;
    for (unsigned v = 0; v < mesh.GetVertNB(); ++v)
        if (Valid(mesh, v) && Degree(mesh, v) >= 1 && (best == kNoID || Degree(mesh, v) > Degree(mesh, best)))
            best = v;
    return best;
}

// Walks outward from the root along the mesh edges, not the links, and returns the greatest depth
// reached. Pieces not connected to the root do not count, and a lone root gives 0.
unsigned GetTreeDepth(const CMeshUV& mesh, const TreeLinks& links) {
    const unsigned root = FindTreeRoot(mesh, links);
    if (root == kNoID)
        return 0;
    std::vector<char> marked(mesh.GetVertNB(), 0);
    std::vector<std::pair<unsigned, unsigned>> stack{{root, 0}};
    marked[root] = 1;
    unsigned depth = 0;
    while (!stack.empty()) {
        const auto [v, k] = stack.back();
        stack.pop_back();
        // A node is popped after its parent, which is one level higher, so depth is never more
        // than one behind k and a single step keeps it at the maximum.
        if (depth < k)
            ++depth;
        for (unsigned i = 0; i < Degree(mesh, v); ++i) {
            const unsigned w = OtherEnd(mesh, v, i);
            if (w != kNoID && !marked[w]) {
                marked[w] = 1;
                stack.push_back({w, k + 1});
            }
        }
    }
    return depth;
}

// Follows the links inward from all ends at once, which have depth 0. With near it returns the
// nodes with depth below the limit, otherwise those at or beyond it: for depth 2, near gives the
// ends and the nodes next to them. Depth 0 gives nothing with near and all reached nodes without
// it.
std::vector<unsigned> GetVertsByEndDepth(const CMeshUV& mesh, const TreeLinks& links, unsigned depth, bool near) {
    std::vector<char> marked(mesh.GetVertNB(), 0);
    std::vector<std::pair<unsigned, unsigned>> stack;
    for (unsigned v = 0; v < mesh.GetVertNB(); ++v)
        if (Valid(mesh, v) && Degree(mesh, v) == 1) {
            stack.push_back({v, 0});
            marked[v] = 1;
        }
    std::vector<unsigned> out;
    while (!stack.empty()) {
        const auto [v, k] = stack.back();
        stack.pop_back();
        if (near && k >= depth)
            continue;
        if (near || k >= depth)
            out.push_back(v);
        if (v < links.size())
            for (const unsigned w : links[v])
                if (w < marked.size() && !marked[w]) {
                    // Marking on push lists a junction once, at the depth of the branch that
                    // reaches it first.
                    marked[w] = 1;
                    stack.push_back({w, k + 1});
                }
    }
    return out;
}

// Same split by depth, but counted from the root and along all edges. For depth 1, near gives the
// root alone and the other case the rest of its connected piece. An invalid root, such as kNoID
// from FindTreeRoot, gives an empty result.
std::vector<unsigned> GetVertsByRootDepth(const CMeshUV& mesh, unsigned root, unsigned depth, bool near) {
    std::vector<unsigned> out;
    if (!Valid(mesh, root))
        return out;
    std::vector<char> marked(mesh.GetVertNB(), 0);
    std::vector<std::pair<unsigned, unsigned>> stack{{root, 0}};
    marked[root] = 1;
    while (!stack.empty()) {
        const auto [v, k] = stack.back();
        stack.pop_back();
        if (near ? k < depth : k >= depth)
            out.push_back(v);
        if (near && k >= depth)
            continue;
        for (unsigned i = 0; i < Degree(mesh, v); ++i) {
            const unsigned w = OtherEnd(mesh, v, i);
            if (w != kNoID && !marked[w]) {
                marked[w] = 1;
                stack.push_back({w, k + 1});
            }
        }
    }
    return out;
}

// Joins the edge lists of the chosen nodes. With unite an edge is kept however often it occurs;
// otherwise it is kept only if it occurs once, so an edge shared by two chosen nodes drops out.
CSubMesh::IDs CollectSegmentEdges(const CMeshUV& mesh, const NodeEdgeLists& nodeEdges,
                                  const std::vector<unsigned>& verts, bool unite) {
    // nodeEdges is indexed by the rank among valid vertices, not by vertex id: if vertex 1 of 0,
    // 1, 2 is invalid, vertex 2 is node 1.
    std::vector<unsigned> node(mesh.GetVertNB(), kNoID);
    for (unsigned v = 0, n = 0; v < mesh.GetVertNB(); ++v)
        if (Valid(mesh, v))
            node[v] = n++;
    std::vector<char> handled(nodeEdges.size(), 0);
    std::unordered_set<unsigned> seen, result;
    for (const unsigned v : verts) {
        const unsigned n = v < node.size() ? node[v] : kNoID;
        if (n == kNoID || n >= nodeEdges.size() || handled[n])
            continue;
        // A vertex given twice must not have its list read twice, or without unite its edges would
        // cancel themselves.
        handled[n] = 1;
        for (const unsigned e : nodeEdges[n]) {
            if (seen.insert(e).second)
                result.insert(e);
            else if (!unite)
                result.erase(e);
        }
    }
    CSubMesh::IDs out(result.begin(), result.end());
    // The hash set has no fixed order; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

// Mode 2 takes the nodes at or beyond the depth, other modes those nearer to the ends. Mode 0 also
// drops the edges shared between chosen nodes.
CSubMesh::IDs SSkeleton::SelectFromEnds(unsigned depth, int mode) const {
    TreeLinks links;
    BuildSkeletonTree(mesh, links);
    return CollectSegmentEdges(mesh, nodeEdges, GetVertsByEndDepth(mesh, links, depth, mode != 2), mode != 0);
}

CSubMesh::IDs SSkeleton::SelectFromRoot(unsigned depth, int mode) const {
    TreeLinks links;
    BuildSkeletonTree(mesh, links);
    const unsigned root = FindTreeRoot(mesh, links);
    return CollectSegmentEdges(mesh, nodeEdges, GetVertsByRootDepth(mesh, root, depth, mode != 2), mode != 0);
}

CSubMesh::IDs SSkeleton::SelectByAmount(double amount, int mode) const {
    TreeLinks links;
    BuildSkeletonTree(mesh, links);
    const unsigned D = GetTreeDepth(mesh, links);
    // The amount is scaled over D + 1 levels and capped at D. With D = 4, 0.5 gives 2.5 and so
    // level 2, while 1.0 gives 5 and is cut to 4. Zero, negative and NaN amounts give level 0.
    const double scaled = (D + 1) * amount;
    const unsigned level = std::min(D, scaled > 0 ? unsigned(scaled) : 0u);
    return CollectSegmentEdges(mesh, nodeEdges, GetVertsByEndDepth(mesh, links, level, mode != 2), mode != 0);
}

// The tree is not cached; it is rebuilt on each call.
unsigned SSkeleton::FindRoot() const {
    TreeLinks links;
    BuildSkeletonTree(mesh, links);
    return FindTreeRoot(mesh, links);
}

} // namespace NOMD
