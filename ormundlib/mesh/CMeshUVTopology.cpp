/*
 * Repairs or cuts the connectivity of the mesh, and reports connectivity that breaks its rules.
 * CutEdges works in two stages: it first gives the triangles of an edge separate edge records,
 * then SplitVertexFans separates the vertices. The order matters, because triangles count as one
 * fan while they still share an edge record. Vertices, edges, triangles and polygons refer to each
 * other by id, so a new edge or vertex has to be written into its neighbours' records too.
 * CheckTopology leaves the connectivity as it is and adds its findings to the error list that
 * CutEdges also writes to.
 */
#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/mesh/IdIndex.h"

#include <algorithm>

namespace NOMD {

using namespace MeshFlags;

namespace {

const char* const kMoreThanTwo = "The edge is connected to more than two polygons";
const char* const kOrientation = "The 2 polygons connected to the edge have different orientation";

// An exception let through here would stop CutEdges partway through its list, or end CheckTopology
// at the first broken triangle.
bool OrientConflict(const CEdgeUV& e) {
    try {
        return e.HasOrientConflict();
    } catch (const CCodeEx&) {
        return false; // a triangle that does not close is reported on its own
    }
}

} // namespace

// One instance serves a whole CutEdges run, which saves new buffers per vertex. SplitVertexFans
// refills the index and clears order and starts on entry; stack needs no clearing, since the
// search runs until it is empty.
struct CMeshUV::SFanScratch {
    CIdIndex index;
    std::vector<unsigned> order;  // the edges, fan after fan
    std::vector<unsigned> starts; // where each fan begins in order
    std::vector<unsigned> stack;
};

void CMeshUV::CutEdges(const std::vector<unsigned>& edgeIDs, bool repair) {
    const CTopoBatch batch(*this);
    std::vector<unsigned> ends; // vertices to split in cut mode
    for (const unsigned f : edgeIDs) {
        if (f >= GetEdgeNB())
            continue;
        if (repair) {
            // Repair leaves an edge alone if it has at most two triangles that agree in
            // orientation. Cut mode has no such test and opens healthy edges as well.
            if (edges[f].tris.size() <= 2 && !OrientConflict(edges[f]))
                continue;
            verts[edges[f].origin].flags |= kVertTouched;
            verts[edges[f].dest].flags |= kVertTouched;
            const bool many = edges[f].tris.size() >= 3;
            EditErrors().Add(CTopoError(
                many ? CTopoError::NonManifoldEdge : CTopoError::InconsistentOrientation,
                many ? kMoreThanTwo : kOrientation, int(edges[f].origin), int(edges[f].dest), false));
        } else if (edges[f].flags & kEdgeDiagonal) {
            continue; // a diagonal inside a polygon is never cut
        }
        if (edges[f].tris.size() < 2)
            continue;
        const unsigned origin = edges[f].origin, dest = edges[f].dest;
        ends.push_back(origin);
        ends.push_back(dest);
        // A copy, because ClearTris empties the list that the loop below still reads.
        const CEdgeUV::IDs T = edges[f].tris;
        edges[f].ClearTris();
        const unsigned F = edges[f].flags;
        edges[f].AddTriID(T[0], false);
        const auto relinkFailed = [&](const char* message) {
            verts[origin].flags |= kVertRelinkFailed;
            verts[dest].flags |= kVertRelinkFailed;
            EditErrors().Add(CTopoError(CTopoError::Unrepairable, message, int(origin), int(dest), false));
        };
        // The first triangle keeps edge f and each further one gets a new edge with the same ends.
        // With triangles 10, 11 and 12, f keeps 10 while two new edges take 11 and 12. AddEdge
        // adds to the edge array, so records are looked up by index again after it instead of
        // being held by reference.
        for (unsigned k = 1; k < T.size(); ++k) {
            const unsigned g = AddEdge(origin, dest, 0);
            if (!tris[T[k]].ReplaceEdgeID(f, g))
                relinkFailed("Ormund couldn't repair the topological error of that mesh (t-error)");
            // The polygon has to name the same edge as its triangle, or GetEdgeTriID would no
            // longer find the triangle on that side.
            const unsigned p = tris[T[k]].polyID;
            if (p != kNoID && !polys[p].ReplaceEdgeID(f, g))
                relinkFailed("Ormund couldn't repair the topological error of that mesh (p-error)");
            edges[g].flags = F;
            edges[g].AddTriID(T[k], false);
            // Twins are the two halves of one cut edge. An edge split into three or more has no
            // single partner, so its parts get kNoID.
            const bool twins = T.size() == 2;
            edges[f].twinEdgeID = twins ? g : kNoID;
            edges[g].twinEdgeID = twins ? f : kNoID;
        }
    }
    SFanScratch scratch;
    if (repair) {
        // The count is read before the loop because SplitVertexFans adds vertices, and a copy it
        // makes already holds a single fan.
        const unsigned n = GetVertNB();
        for (unsigned v = 0; v < n; ++v)
            SplitVertexFans(v, scratch);
    } else {
        // Neighbouring cut edges share an end, so a vertex can be listed several times. One visit
        // is enough, as the split handles all its fans at once.
        std::sort(ends.begin(), ends.end());
        ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
        for (const unsigned v : ends)
            SplitVertexFans(v, scratch);
    }
}

// Groups the vertex's edges into fans (edges joined through a triangle at the vertex); the vertex
// keeps the first fan and every further fan moves to a new copy of it. The marks belong to edge ids,
// so that the two listings of a loop edge stay in one fan.
void CMeshUV::SplitVertexFans(unsigned vertID, SFanScratch& s) {
    const unsigned n = verts[vertID].edges.size();
    if (n == 0)
        return;
    CIdIndex& index = s.index;
    index.Assign(verts[vertID].edges);
    s.order.clear();
    s.starts.clear();
    for (unsigned i = 0; i < n; ++i) {
        // The index keeps equal ids next to each other, and the mark goes on the slot that Find
        // returns for the id. A second listing of the same edge therefore leads to the same mark
        // and starts no new fan.
        const unsigned first = index.Find(verts[vertID].edges[i]);
        if (index[first].mark)
            continue;
        index[first].mark = true;
        s.stack.push_back(first);
        s.starts.push_back(unsigned(s.order.size()));
        while (!s.stack.empty()) {
            const unsigned slot = s.stack.back();
            s.stack.pop_back();
            const unsigned x = index[slot].id;
            // Copies x once per listing, so order ends up with exactly n entries.
            for (unsigned k = slot; k < index.Size() && index[k].id == x; ++k)
                s.order.push_back(x);
            unsigned side[2];
            // An edge without triangles has no side edges and forms a fan of its own.
            verts[vertID].GetSideEdgeIDs(x, side[0], side[1]);
            for (const unsigned y : side) {
                const unsigned ys = y == kNoID ? kNoID : index.Find(y);
                if (ys != kNoID && !index[ys].mark) {
                    index[ys].mark = true;
                    s.stack.push_back(ys);
                }
            }
        }
    }
    // The closing entry lets setFan read a fan's end as the next start. Fans of 3 and 2 edges give
    // 0, 3, 5, so the number of fans is one less than the size of starts.
    s.starts.push_back(unsigned(s.order.size()));
    const auto setFan = [&](CVertexUV::IDs& ids, std::size_t g) {
        ids.Resize(s.starts[g + 1] - s.starts[g], kNoID);
        for (unsigned i = s.starts[g]; i < s.starts[g + 1]; ++i)
            ids[i - s.starts[g]] = s.order[i];
    };
    if (s.starts.size() == 2) {
        setFan(verts[vertID].edges, 0); // one fan: the list in search order
        return;
    }
    // Held by value, since AddVertCopy adds to the vertex array while the source is still needed.
    const CVertexUV copy = verts[vertID];
    setFan(verts[vertID].edges, 0);
    for (std::size_t g = 1; g + 1 < s.starts.size(); ++g) {
        const unsigned v = AddVertCopy(copy);
        setFan(verts[v].edges, g);
        // The moved edges still name the old vertex as an end and must follow their fan to the
        // copy.
        for (unsigned i = 0; i < verts[v].edges.size(); ++i)
            RepointEnds(verts[v].edges[i], vertID, v);
    }
}

void CMeshUV::CheckTopology() {
    CTopoErrors& errors = EditErrors();
    for (const CEdgeUV& e : edges) {
        const int a = int(e.origin), b = int(e.dest);
        if (e.tris.empty())
            errors.Add(CTopoError(CTopoError::IsolatedEdge, "The edge is not connected to any polygons", a, b,
                                  true));
        if (e.tris.size() >= 3)
            errors.Add(CTopoError(CTopoError::NonManifoldEdge, kMoreThanTwo, a, b, true));
        else if (OrientConflict(e))
            errors.Add(CTopoError(CTopoError::InconsistentOrientation, kOrientation, a, b, true));
        else if (e.tris.size() == 1 && !(e.flags & kEdgeFrontier))
            errors.Add(CTopoError(CTopoError::InconsistentTopology,
                                  "Something goes wrong with mesh topology (ERROR E1)", a, b, true));
    }
    for (const CTriUV& t : tris) {
        try {
            // Called for its exception: deriving the vertex ids fails if two consecutive edges
            // share no vertex. The report then names the origins of the three edges, as there are
            // no vertex ids to give.
            t.GetVertID(0);
        } catch (const CCodeEx&) {
            errors.Add(CTopoError(CTopoError::InconsistentTopology,
                                  "Something goes wrong with mesh topology (ERROR T1)",
                                  int(edges[t.edges[0]].origin), int(edges[t.edges[1]].origin),
                                  int(edges[t.edges[2]].origin), true));
        }
    }
    for (const CPolyUV& p : polys) {
        // Gathered over all sides first, so a polygon gets at most one report of each kind however
        // many sides are affected.
        bool open = false, unlinked = false;
        for (unsigned j = 0; j < p.GetVertNB(); ++j) {
            open = open || p.GetVertID(j) == kNoID;
            unlinked = unlinked || p.GetEdgeTriID(j) == kNoID;
        }
        if (open)
            errors.Add(CTopoError(CTopoError::InconsistentTopology,
                                  "Something goes wrong with mesh topology (ERROR P1) ", PRIM_POLYGON, true));
        if (unlinked)
            errors.Add(CTopoError(CTopoError::InconsistentTopology,
                                  "Something goes wrong with mesh topology (ERROR P2) ", PRIM_POLYGON, true));
    }
}

} // namespace NOMD
