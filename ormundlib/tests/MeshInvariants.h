/*
 * Walks the vertices, edges, triangles and polygons of a mesh in turn and checks each record
 * against the records it names. Links are tested from both sides: a vertex's edge list against the
 * edge's ends, an edge's triangle list against the triangle's three edge slots. Ids are tested for
 * range before they are used for a lookup, and a bad one skips the checks that need it. Faults are
 * gathered as lines of text instead of stopping at the first, so one failed assertion shows all
 * that was found.
 */
#pragma once
// Consistency of every record of a compact mesh, for the tests to run after each edit.

#include "ormundlib/mesh/CMeshUV.h"

#include <gtest/gtest.h>

#include <sstream>

namespace NOMD::test {

// Counts entries instead of testing for presence, because an edge with both ends at one vertex has
// to be listed there twice.
inline unsigned Occurrences(const CMVector<6, unsigned>& list, unsigned id) {
    unsigned n = 0;
    for (unsigned i = 0; i < list.size(); ++i)
        n += list[i] == id;
    return n;
}

struct SInvariantOptions {
    bool sortedFans = false; // the vertices' triangle lists were rebuilt and must name their triangles
    bool allowDead = false;  // records with id -1 (left by edge collapses) are skipped, and polygons
};

// Every record of the mesh, or every live record with allowDead; a live record never names a dead one.
inline ::testing::AssertionResult MeshInvariants(const CMeshUV& m, SInvariantOptions o = {}) {
    const bool sortedFans = o.sortedFans;
    // Without allowDead nothing is skipped, so a record with id kNoID goes on to the id check and
    // is reported there.
    const auto dead = [&](unsigned id) { return o.allowDead && id == kNoID; };
    std::ostringstream err;
    const unsigned V = m.GetVertNB(), E = m.GetEdgeNB(), T = m.GetTriNB(), P = m.GetPolyNB();
    for (unsigned v = 0; v < V; ++v) {
        const CVertexUV& x = m.GetVert(v);
        if (dead(x.id))
            continue;
        if (x.id != v || x.mesh != &m)
            err << "vertex " << v << " has id " << x.id << " or a foreign mesh\n";
        for (unsigned i = 0; i < x.edges.size(); ++i) {
            const unsigned e = x.edges[i];
            if (e >= E) {
                err << "vertex " << v << " lists edge " << e << " out of range\n";
                continue;
            }
            const CEdgeUV& edge = m.GetEdge(e);
            if (edge.id == kNoID)
                err << "vertex " << v << " lists the dead edge " << e << "\n";
            if (edge.origin != v && edge.dest != v)
                err << "vertex " << v << " lists edge " << e << " that does not end at it\n";
            // One entry per end at v: an edge from 2 to 7 is expected once at vertex 2, a loop
            // from 2 to 2 twice. A listed edge that does not touch v expects 0 and so gives a
            // second message.
            const unsigned expected = (edge.origin == v) + (edge.dest == v);
            if (Occurrences(x.edges, e) != expected)
                err << "vertex " << v << " lists edge " << e << " " << Occurrences(x.edges, e) << " times\n";
        }
        // The triangle lists are looked at only on request, since they need to name the right
        // triangles only after a rebuild.
        if (sortedFans)
            for (unsigned i = 0; i < x.tris.size(); ++i)
                if (x.tris[i] >= T || m.GetTri(x.tris[i]).GetVertCtdID(v) == kNoID)
                    err << "vertex " << v << " lists triangle " << x.tris[i] << " not at it\n";
    }
    for (unsigned e = 0; e < E; ++e) {
        const CEdgeUV& x = m.GetEdge(e);
        if (dead(x.id))
            continue;
        if (x.id != e || x.mesh != &m)
            err << "edge " << e << " has id " << x.id << " or a foreign mesh\n";
        if (x.origin >= V || x.dest >= V) {
            err << "edge " << e << " names a vertex out of range\n";
            continue;
        }
        if (m.GetVert(x.origin).id == kNoID || m.GetVert(x.dest).id == kNoID)
            err << "edge " << e << " names a dead vertex\n";
        // The other half of the vertex loop's check: that one shows that listed edges end at the
        // vertex, this one that an edge is missing from neither of its ends.
        if (Occurrences(m.GetVert(x.origin).edges, e) == 0 || Occurrences(m.GetVert(x.dest).edges, e) == 0)
            err << "edge " << e << " is not listed by both its ends\n";
        // Counts list entries whose triangle is flagged as fill-in, for the opening flag check
        // after the loop.
        unsigned fillIn = 0;
        for (unsigned k = 0; k < x.tris.size(); ++k) {
            const unsigned t = x.tris[k];
            if (t >= T) {
                err << "edge " << e << " lists triangle " << t << " out of range\n";
                continue;
            }
            const CTriUV& tri = m.GetTri(t);
            if (tri.id == kNoID)
                err << "edge " << e << " lists the dead triangle " << t << "\n";
            fillIn += (tri.flags & MeshFlags::kTriFillIn) != 0;
            // A triangle must appear in the edge's list as often as the edge appears in its slots.
            // With edges {4, 4, 9}, edge 4 has to list the triangle twice and edge 9 once.
            const unsigned slots = (tri.edges[0] == e) + (tri.edges[1] == e) + (tri.edges[2] == e);
            unsigned listed = 0;
            for (unsigned j = 0; j < x.tris.size(); ++j)
                listed += x.tris[j] == t;
            if (slots != listed)
                err << "edge " << e << " lists triangle " << t << " " << listed
                    << " times, it holds the edge " << slots << " times\n";
        }
        // The flag must be set for 0 or 1 list entries and clear from 2 up. Entries are counted,
        // not distinct triangles, so one triangle listed twice makes the edge an inner one.
        if (bool(x.flags & MeshFlags::kEdgeFrontier) != (x.tris.size() <= 1))
            err << "edge " << e << " frontier flag disagrees with its " << x.tris.size() << " triangles\n";
        // Set exactly when one entry is a fill-in triangle: an edge between two fill-ins, or with
        // none, must not carry it.
        if (bool(x.flags & MeshFlags::kEdgeOpening) != (fillIn == 1))
            err << "edge " << e << " opening flag disagrees with its fill-in triangles\n";
        // Twins must name each other: if edge 4 names 9, edge 9 has to name 4. The range test
        // comes first because it guards the lookup.
        if (x.twinEdgeID != kNoID && (x.twinEdgeID >= E || m.GetEdge(x.twinEdgeID).twinEdgeID != e))
            err << "edge " << e << " has a one-sided twin " << x.twinEdgeID << "\n";
        // The weld mark must be gone by the time the mesh is checked, whatever the options are.
        if (x.flags & MeshFlags::kEdgeWeldMark)
            err << "edge " << e << " keeps the weld mark\n";
    }
    for (unsigned t = 0; t < T; ++t) {
        const CTriUV& x = m.GetTri(t);
        if (dead(x.id))
            continue;
        if (x.id != t || x.mesh != &m)
            err << "triangle " << t << " has id " << x.id << " or a foreign mesh\n";
        // A triangle without a polygon, polyID kNoID, is accepted; any other id must be in range.
        if (x.polyID != kNoID && x.polyID >= P)
            err << "triangle " << t << " names polygon " << x.polyID << " out of range\n";
        bool inRange = true;
        for (const unsigned e : x.edges)
            if (e >= E) {
                err << "triangle " << t << " names edge " << e << " out of range\n";
                inRange = false;
            } else if (m.GetEdge(e).id == kNoID) {
                err << "triangle " << t << " names the dead edge " << e << "\n";
            } else if (!m.GetEdge(e).tris.Contains(t)) {
                // Catches a triangle that its edge has forgotten, which the edge loop cannot see
                // because it starts from the edge's own list.
                err << "triangle " << t << " is not listed by its edge " << e << "\n";
            }
        // The corner check below looks up all three edges, so one id out of range rules it out for
        // this triangle.
        if (!inRange)
            continue;
        // A CEx thrown while the corners are worked out becomes one more message, so the remaining
        // triangles and the polygons are still checked.
        try {
            // Edge slot k joins corners k and k + 1, wrapping round: slot 2 joins corners 2 and 0.
            for (unsigned k = 0; k < 3; ++k)
                if (!m.GetEdge(x.edges[k]).HasVerts(x.GetVertID(k), x.GetVertID((k + 1) % 3)))
                    err << "triangle " << t << " edge " << k << " does not join its corners\n";
        } catch (const CEx& ex) {
            err << "triangle " << t << ": " << ex.what() << "\n";
        }
    }
    // With allowDead the bound is 0, so no polygon is visited, not even a live one.
    for (unsigned p = 0; p < (o.allowDead ? 0 : P); ++p) {
        const CPolyUV& x = m.GetPoly(p);
        if (x.id != p || x.mesh != &m)
            err << "polygon " << p << " has id " << x.id << " or a foreign mesh\n";
        for (unsigned i = 0; i < x.edges.size(); ++i) {
            if (x.edges[i] >= E) {
                err << "polygon " << p << " names edge " << x.edges[i] << " out of range\n";
                continue;
            }
            // Diagonals lie inside a polygon, between its triangles, so none may appear among its
            // sides.
            if (m.GetEdge(x.edges[i]).flags & MeshFlags::kEdgeDiagonal)
                err << "polygon " << p << " has the diagonal " << x.edges[i] << " as a side\n";
            // Each side must have a triangle belonging to this polygon, and a corner must be found
            // for each side; kNoID from either lookup is reported.
            if (x.GetEdgeTriID(i) == kNoID)
                err << "polygon " << p << " side " << i << " has no triangle of the polygon\n";
            if (x.GetVertID(i) == kNoID)
                err << "polygon " << p << " is not closed at " << i << "\n";
        }
    }
    const std::string text = err.str();
    if (text.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text;
}

} // namespace NOMD::test
