/*
 * Edits the connectivity of a UV mesh in place, where vertices list their edges, edges list their
 * triangles, and triangles and polygons refer back by index. Two styles of removal are used. A
 * collapse marks dead elements with kNoID and leaves their slots, so indices stay valid throughout
 * it. The deletions instead move the last element into the freed slot, rename the references to
 * it, and report the move, so indices held by a caller may go stale. Welding shifts triangles and
 * edges from one side of a cut to the other, then lets the deletions sweep up what was emptied.
 */
#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/mesh/IDebugDataSink.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace NOMD {

using namespace MeshFlags;

// The ends are tested independently, so a loop edge has both changed. The vertices' own edge lists
// are not touched; callers keep those in step.
void CMeshUV::RepointEnds(unsigned edgeID, unsigned from, unsigned to) {
    CEdgeUV& e = edges[edgeID];
    if (e.origin == from)
        e.SetVertID(0) = to;
    if (e.dest == from)
        e.SetVertID(1) = to;
}

// Edge collapse --------------------------------------------------------------------------------------------

bool CMeshUV::CollapseEdge(unsigned edgeID, unsigned r, bool flag) {
    if (edges[edgeID].id == kNoID)
        NOMD_THROW_CODE(
            "The edge to collapse is not valid. Its internal edge ID is dererenced (CEdge::ID == -1).");
    if (r != edges[edgeID].origin && r != edges[edgeID].dest)
        NOMD_THROW_CODE("The edge to collapse its not connected to the vertex to remove.");
    // For a loop edge k equals r, so the vertex merge further down is skipped.
    const unsigned k = r == edges[edgeID].origin ? edges[edgeID].dest : edges[edgeID].origin;

    // The sides of every triangle of the edge: a at the removed vertex, b at the kept one.
    struct SSides {
        unsigned t, a, b, next = kNoID;
    };
    std::vector<SSides> sides;
    const CEdgeUV::IDs edgeTris = edges[edgeID].tris;
    for (unsigned i = 0; i < edgeTris.size(); ++i) {
        const CTriUV& t = tris[edgeTris[i]];
        const unsigned p = t.GetEdgeCtdID(edgeID);
        // The two other sides follow the collapsed edge cyclically: with p = 2 they are at
        // positions 0 and 1.
        unsigned a = t.edges[(p + 1) % 3], b = t.edges[(p + 2) % 3];
        if (edges[a].id == kNoID || edges[b].id == kNoID) {
            AddDebugStrings(1);
            if (ParentIsSet())
                if (auto* sink = dynamic_cast<IDebugDataSink*>(&SetParent()))
                    sink->CallDebugCallback("MeshReduction", CRef(Clone()));
            throw CEx(edges[edgeID].ToString(1) + "\n" + edges[a].ToString(1) + "\n" + edges[b].ToString(1));
        }
        if (edges[a].origin == k || edges[a].dest == k)
            std::swap(a, b);
        sides.push_back({edgeTris[i], a, b});
    }

    // Both edge lists are captured before anything is killed, because KillEdge shrinks them.
    // Sorting and removing duplicates leaves a single entry for an edge listed at both vertices,
    // such as the collapsed one.
    std::vector<unsigned> around(verts[r].edges.size() + verts[k].edges.size());
    std::size_t n = 0;
    for (const unsigned v : {r, k})
        for (unsigned i = 0; i < verts[v].edges.size(); ++i)
            around[n++] = verts[v].edges[i];
    std::sort(around.begin(), around.end());
    around.erase(std::unique(around.begin(), around.end()), around.end());

    // All dying triangles are detached before neighbours are looked up, so whatever remains on
    // side a lies outside the collapse.
    for (const SSides& s : sides) {
        CTriUV& t = tris[s.t];
        if (t.id == kNoID)
            continue; // listed twice by the edge
        for (const unsigned e : t.edges)
            edges[e].RemoveTriID(s.t);
        t.id = kNoID;
        t.ResetVertCache();
    }
    for (SSides& s : sides)
        if (!edges[s.a].tris.empty())
            s.next = edges[s.a].tris[0];

    // The edge has to be killed while its ends still name the vertices that list it, hence before
    // any end is re-pointed.
    KillEdge(edgeID);
    for (const SSides& s : sides)
        if (s.next != kNoID) {
            // The neighbour across a takes over b. If a is 7, b is 9 and the neighbour is 12,
            // triangle 12 swaps edge 7 for 9, and edge 9 lists 12 in place of the dead triangle.
            tris[s.next].ReplaceEdgeID(s.a, s.b);
            edges[s.a].RemoveTriID(s.next);
            edges[s.b].AddTriID(s.next, true);
        }
    // Two triangles may share the same a, so the ID test stops it being killed twice. When a and b
    // are one edge, it is the surviving side and must stay.
    for (const SSides& s : sides)
        if (edges[s.a].id != kNoID && s.a != s.b)
            KillEdge(s.a);

    std::vector<unsigned> loops;
    if (k != r) {
        CVertexUV& kept = verts[k];
        kept.edges.clear();
        for (const unsigned e : around)
            if (edges[e].id != kNoID)
                kept.edges.push_back(e);
        for (unsigned i = 0; i < kept.edges.size(); ++i) {
            const unsigned e = kept.edges[i];
            RepointEnds(e, r, k);
            // Another edge that ran between r and k now starts and ends at k. These are collapsed
            // after r is retired; the nested call has equal ends, so it skips this block and
            // recurses no further.
            if (edges[e].origin == k && edges[e].dest == k)
                loops.push_back(e);
        }
        verts[r].edges.clear();
        verts[r].id = kNoID;
    }
    for (const unsigned e : loops)
        if (edges[e].id != kNoID) // an earlier nested collapse may have removed it
            CollapseEdge(e, k, flag);

    // Both triangles had the same side a, so no neighbour linked their b sides. These now bound
    // the same gap: b1's triangle is handed to b0 and b1 is killed.
    if (sides.size() == 2 && sides[0].a == sides[1].a && sides[0].b != sides[1].b) {
        const unsigned b0 = sides[0].b, b1 = sides[1].b;
        if (!edges[b1].tris.empty()) {
            const unsigned t = edges[b1].tris[0];
            tris[t].ReplaceEdgeID(b1, b0);
            edges[b0].AddTriID(t, true);
            edges[b1].RemoveTriID(t);
        }
        KillEdge(b1);
    }
    return true;
}

// Retires the edge without moving any slot, unlike DelEdge, so the IDs a collapse holds remain
// usable. Its triangle list is left alone, so triangles must be moved off beforehand.
void CMeshUV::KillEdge(unsigned edgeID) {
    CEdgeUV& e = edges[edgeID];
    verts[e.origin].RemoveEdgeID(edgeID);
    verts[e.dest].RemoveEdgeID(edgeID);
    e.id = kNoID;
}

// Deletions ------------------------------------------------------------------------------------------------

namespace {

void RemoveEveryOccurrence(CVertexUV& v, unsigned edgeID) {
    for (unsigned i = v.edges.Find(edgeID); i != kNoID; i = v.edges.Find(edgeID))
        v.edges.RemoveAt(i);
}

} // namespace

// Returns the former ID of the edge that now occupies edgeID, or kNoID if the last edge was the
// one deleted. With ten edges, deleting 4 renames edge 9 to 4 and returns 9.
unsigned CMeshUV::DelEdge(unsigned edgeID, bool delOrphanVerts) {
    if (!edges[edgeID].tris.empty())
        NOMD_THROW_CODE("the edge is still connected to some triangles");
    // A loop edge has one vertex: once that vertex is deleted, the edge's ends name whichever vertex
    // moved into its slot.
    const bool loop = edges[edgeID].origin == edges[edgeID].dest;
    const unsigned origin = edges[edgeID].origin;
    // The list must be emptied of this edge first, since DelVert throws for a vertex that still
    // has edges.
    RemoveEveryOccurrence(verts[origin], edgeID);
    if (delOrphanVerts && verts[origin].edges.empty())
        DelVert(origin);
    if (!loop) {
        const unsigned dest = edges[edgeID].dest; // re-pointed if its vertex moved into the freed slot
        RemoveEveryOccurrence(verts[dest], edgeID);
        if (delOrphanVerts && verts[dest].edges.empty())
            DelVert(dest);
    }
    const unsigned twin = edges[edgeID].twinEdgeID;
    if (twin != kNoID && twin < GetEdgeNB())
        edges[twin].twinEdgeID = kNoID;

    const unsigned last = GetEdgeNB() - 1;
    unsigned moved = kNoID;
    if (edgeID != last) {
        CEdgeUV& m = edges[last];
        for (const unsigned v : {m.origin, m.dest}) {
            verts[v].RemoveEdgeID(last);
            verts[v].AddEdgeID(edgeID, false);
        }
        for (unsigned k = 0; k < m.tris.size(); ++k) {
            CTriUV& t = tris[m.tris[k]];
            // A polygon may list the edge more than once, so replacement repeats until nothing is
            // found.
            if (t.polyID != kNoID)
                while (polys[t.polyID].ReplaceEdgeID(last, edgeID)) {
                }
            t.ReplaceEdgeID(last, edgeID);
        }
        // A link back to the deleted edge would otherwise become a link from the moved edge to
        // itself.
        if (m.twinEdgeID == edgeID)
            m.twinEdgeID = kNoID;
        edges[edgeID] = std::move(m);
        edges[edgeID].id = edgeID;
        if (edges[edgeID].twinEdgeID != kNoID)
            edges[edges[edgeID].twinEdgeID].twinEdgeID = edgeID;
        moved = last;
    }
    edges.pop_back();
    SetTopoChanged();
    return moved;
}

// Returns the old ID of the triangle moved into triID, or kNoID if none moved. Edges are detached
// first, so the last triangle's references are renamed after any edge renumbering.
unsigned CMeshUV::DelTri(unsigned triID, bool delOrphanEdges, bool delOrphanVerts) {
    for (unsigned k = 0; k < 3; ++k) {
        // Read per step: deleting an edge may move another one of this triangle into its slot.
        const unsigned e = tris[triID].edges[k];
        edges[e].RemoveTriID(triID);
        if (delOrphanEdges && edges[e].tris.empty())
            DelEdge(e, delOrphanVerts);
    }
    const unsigned last = GetTriNB() - 1;
    unsigned moved = kNoID;
    if (triID != last) {
        CTriUV& m = tris[last];
        for (const unsigned e : m.edges) {
            edges[e].RemoveTriID(last);
            edges[e].AddTriID(triID, false);
        }
        tris[triID] = m;
        tris[triID].id = triID;
        moved = last;
    }
    tris.pop_back();
    SetTopoChanged();
    return moved;
}

void CMeshUV::DelPoly(unsigned polyID) {
    std::unordered_set<unsigned> todo;
    polys[polyID].GetTriIDs(todo);
    while (!todo.empty()) {
        const unsigned t = *todo.begin();
        // Suppose 3 and 9 are to go and 9 is the last triangle. Deleting 3 moves 9 into slot 3 and
        // returns 9, so 9 is erased and 3 stays to be deleted again.
        const unsigned moved = DelTri(t, true, true);
        // The triangle now at t was the moved one: when it is still to be deleted, t stays.
        if (moved != kNoID && todo.count(moved))
            todo.erase(moved);
        else
            todo.erase(t);
    }
    const unsigned last = GetPolyNB() - 1;
    if (polyID != last) {
        // The moved polygon's triangles store its index, so they are re-pointed before it changes
        // slot.
        std::unordered_set<unsigned> ownTris;
        polys[last].GetTriIDs(ownTris);
        for (const unsigned t : ownTris) {
            tris[t].polyID = polyID;
            tris[t].ResetVertCache();
        }
        polys[polyID] = std::move(polys[last]);
        polys[polyID].id = polyID;
        polys[polyID].verts.clear();
    }
    polys.pop_back();
    SetTopoChanged();
}

void CMeshUV::DelVert(unsigned vertID) {
    if (!verts[vertID].edges.empty())
        NOMD_THROW_CODE("The vertex is still connected to an edge");
    const unsigned last = GetVertNB() - 1;
    if (vertID != last) {
        // Every end naming the moved vertex, both ends of a loop edge included.
        const CVertexUV::IDs movedEdges = verts[last].edges;
        for (unsigned i = 0; i < movedEdges.size(); ++i)
            RepointEnds(movedEdges[i], last, vertID);
        verts[vertID] = std::move(verts[last]);
        verts[vertID].id = vertID;
    }
    verts.pop_back();
    // Each deletion is logged as freed slot and former last index, equal when nothing moved. The
    // pairs build on one another, so they only make sense in order.
    if (vertMoves)
        vertMoves->emplace_back(vertID, last);
}

// Welding --------------------------------------------------------------------------------------------------

void CMeshUV::WeldEdges(const std::vector<unsigned>& edgeIDs) {
    SetTopoChanged();
    // Marks left from earlier use are cleared so that just the requested edges are welded;
    // out-of-range IDs are ignored.
    for (CEdgeUV& e : edges)
        e.flags &= ~kEdgeWeldMark;
    for (const unsigned e : edgeIDs)
        if (e < GetEdgeNB())
            edges[e].flags |= kEdgeWeldMark;

    // Moves every edge of vertex from, but the skipped one, to vertex to.
    const auto moveEdges = [this](unsigned from, unsigned to, unsigned skip) {
        if (from == to)
            return;
        // A copy is walked because the loop removes entries from the original list.
        const CVertexUV::IDs list = verts[from].edges;
        for (unsigned i = 0; i < list.size(); ++i) {
            if (list[i] == skip)
                continue;
            verts[from].RemoveEdgeID(list[i]);
            verts[to].AddEdgeID(list[i], false);
            RepointEnds(list[i], from, to);
        }
    };
    for (unsigned i = 0; i < GetEdgeNB(); ++i) {
        // If both edges of a pair are marked, the second is skipped here, as welding the first
        // emptied its triangles and cleared its twin.
        if (!(edges[i].flags & kEdgeWeldMark) || edges[i].tris.size() != 1 || edges[i].twinEdgeID == kNoID)
            continue;
        const unsigned w = edges[i].twinEdgeID;
        if (w >= GetEdgeNB() || edges[w].tris.size() != 1)
            NOMD_THROW_CODE("The twin of a welded edge is not on a frontier");
        // The two sides of a cut run opposite ways: a meets c and b meets d.
        const unsigned a = edges[w].GetOrigID(), b = edges[w].GetDestID();
        // If i runs from 1 to 2 and w from 8 to 9, vertex 8 merges into 2 and 9 into 1.
        const unsigned c = edges[i].GetDestID(), d = edges[i].GetOrigID();
        // Leaving w behind keeps its old vertices listed until the final sweep, where deleting w
        // also removes those left without edges.
        moveEdges(a, c, w);
        moveEdges(b, d, w);
        const unsigned t = edges[w].tris[0];
        for (unsigned k = 0; k < 3; ++k)
            if (tris[t].edges[k] == w)
                tris[t].SetEdgeID(k, i);
        if (tris[t].polyID != kNoID)
            polys[tris[t].polyID].ReplaceEdgeID(w, i);
        edges[i].AddTriID(t, false);
        // An empty triangle list is what marks w for the sweep. Deleting it here would renumber
        // edges in the middle of the loop.
        edges[w].ClearTris();
        edges[w].twinEdgeID = kNoID;
        edges[i].twinEdgeID = kNoID;
    }
    // The sweep covers the whole mesh, so edges that had no triangles before the weld go too.
    for (unsigned i = 0; i < GetEdgeNB();) {
        edges[i].flags &= ~kEdgeWeldMark;
        if (edges[i].tris.empty())
            DelEdge(i, true); // the last edge moved into slot i is examined next
        else
            ++i;
    }
}

} // namespace NOMD
