// Extremity vertices of a contracted island: its tips by the angle defect of the contracted shape,
// with the smart fallbacks for islands that show too few.

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/selection/MeshContraction.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace NOMD {

// Absolute components are averaged because edge directions are arbitrary: (2,0,0) and (-2,0,0)
// would cancel to zero, but here give (2,0,0). An empty list returns the default vector and avoids
// the division by zero.
CVector3 GetMeanAbsEdgeVector(const CSubMesh& island, const std::vector<unsigned>& edges, bool xyz) {
    CVector3 sum;
    for (const unsigned e : edges) {
        const CVector3 v = island.GetEdge(e).GetVector(xyz);
        sum += CVector3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
    }
    return edges.empty() ? CVector3() : sum * (1.0 / double(edges.size()));
}

// Projects the vertices on the mean absolute edge vector and keeps the two ends as SubIDs. Both
// stay kNoID for an island without vertices, both are the same for a single vertex, and the first
// of equal values wins.
void GetExtremeVerts(const CSubMesh& island, unsigned& lowest, unsigned& highest, bool xyz) {
    std::vector<unsigned> all(island.GetEdgeNB());
    for (unsigned e = 0; e < all.size(); ++e)
        all[e] = e;
    const CVector3 d = GetMeanAbsEdgeVector(island, all, xyz);
    lowest = highest = kNoID;
    double lo = 0, hi = 0;
    for (unsigned i = 0; i < island.GetVertNB(); ++i) {
        const double s = island.GetVert(i).GetPos(xyz).Dot(d);
        if (lowest == kNoID || s < lo)
            lowest = i, lo = s;
        if (highest == kNoID || s > hi)
            highest = i, hi = s;
    }
}

// Maps the angle between the two normals to 1 for flat, 0.5 for a right angle and 0 for a full
// fold. An edge with fewer than two triangles counts as flat, so it does not win a search for the
// smallest value.
double GetEdgeFlatness(const CEdgeUV& edge, bool xyz) {
    if (edge.GetTriNB() < 2)
        return 1.0;
    const double a = edge.GetTri(0).GetNormal(xyz, true).Angle(edge.GetTri(1).GetNormal(xyz, true));
    return 1 - a / std::numbers::pi;
}

namespace {

double TriangleArea3D(const CMultiMeshUV& mesh, unsigned a, unsigned b, unsigned c) {
    const CVector3 p0 = mesh.GetVert(a).GetXYZ();
    return (mesh.GetVert(b).GetXYZ() - p0).Cross(mesh.GetVert(c).GetXYZ() - p0).Norm() / 2;
}

} // namespace

// Appends mesh vertex ids to the output without clearing it. The defects are worked out for the
// whole island first, since both the range test and the fallback for a single opening read them.
void SMeshContraction::FindExtremities(const CSubMesh& island, double low, double high, std::vector<unsigned>& out,
                                       bool smart) const {
    const unsigned nv = island.GetVertNB();
    std::vector<CVector3> xyz;
    if (Positions.size() != nv) // not contracted: the island's own shape
        for (unsigned i = 0; i < nv; ++i)
            xyz.push_back(island.GetVert(i).GetXYZ());
    const std::vector<CVector3>& p = Positions.size() == nv ? Positions : xyz;

    std::vector<double> d(nv, 1.0);
    for (unsigned i = 0; i < nv; ++i) {
        const CVertexUV& v = island.GetVert(i);
        const unsigned ne = v.GetEdgeNB();
        if (ne == 0)
            continue;
        // Gives the edge vector pointing away from the vertex, whichever way the edge is stored,
        // and fails for an edge outside this island. Its own parameter hides the method's output
        // list.
        const auto away = [&](unsigned k, CVector3& out) {
            const unsigned sub = island.GetEdgeSubID(v.edges[k]);
            if (sub == kNoID)
                return false;
            island.GetEdgeVector(out, p, sub);
            if (island.GetEdge(sub).origin != v.GetID())
                out = -out;
            return true;
        };
        double s = 0;
        for (unsigned j = 0; j < ne; ++j) {
            CVector3 a, b;
            if (away(j, a) && away((j + 1) % ne, b))
                s += a.Angle(b);
        }
        // The share of a full turn missing round the vertex, which relies on its edges being
        // listed in order round it. Flat gives 0, a cube corner 1 - 270/360 = 0.25, a sharp spike
        // comes near 1 and a saddle is negative.
        d[i] = 1 - s / (2 * std::numbers::pi);
    }

    const CMultiMeshUV& mesh = island.GetMesh();
    unsigned count = 0;
    for (unsigned i = 0; i < nv; ++i) {
        if (!island.GetVert(i).IsInterior())
            continue;
        // Bounds in reverse order select the outside of the range: low 0.5 and high -0.5 take
        // defects from 0.5 up and from -0.5 down. Equal bounds take nothing.
        const bool take = low < high ? (low <= d[i] && d[i] <= high) : low > high ? (d[i] <= high || d[i] >= low) : false;
        if (take) {
            out.push_back(island.GetVertIDs()[i]);
            ++count;
        }
    }
    if (!smart)
        return;
    const std::size_t openings = island.GetLoopStarts().size();
    // A closed island with fewer than two tips gets the two ends along its main direction. A tip
    // found above may be one of them, so an id can appear twice.
    if (count < 2 && openings == 0) {
        unsigned lo, hi;
        GetExtremeVerts(island, lo, hi, true);
        if (lo != kNoID) {
            out.push_back(island.GetVertIDs()[lo]);
            out.push_back(island.GetVertIDs()[hi]);
        }
        count += 2;
    }
    if (count == 0 && openings == 1) {
        CMeshUV::VertIDs hole;
        for (const unsigned sub : island.GetVertsOnOpening())
            hole.push_back(island.GetVertIDs()[sub]);
        std::vector<CMeshUV::STriangulation> tris;
        double holeArea = 0, area = 0;
        // If the opening cannot be triangulated its area stays 0, and an island with any area
        // passes the test below.
        if (mesh.TriangulatePolygon(hole, tris))
            for (const auto& t : tris)
                holeArea += TriangleArea3D(mesh, t.verts[0], t.verts[1], t.verts[2]);
        for (unsigned t = 0; t < island.GetTriNB(); ++t)
            area += island.GetTri(t).GetArea(true);
        // Only an island clearly deeper than its opening gets a tip. A tube of radius 2 and height
        // 3 with one closed end has area 4π + 12π = 16π, more than twice the opening's 4π, so it
        // qualifies; a flat sheet does not.
        if (area > 2 * holeArea) {
            unsigned best = kNoID;
            for (unsigned i = 0; i < nv; ++i)
                if (island.GetVert(i).IsInterior() && (best == kNoID || d[i] > d[best]))
                    best = i;
            if (best != kNoID) {
                out.push_back(island.GetVertIDs()[best]);
                // Lets the next step pair this tip with a vertex on the opening, just as it does
                // for a single tip found by the range test.
                count = 1;
            }
        }
    }
    if (count == 1 && openings == 1) {
        CSubMesh::IDs loop;
        island.GetFrontierLoop(island.GetLoopStarts()[0], loop);
        std::vector<unsigned> verts;
        // The loop holds edge SubIDs, but an edge's ends are mesh vertex ids, which is why they
        // are looked up in the mesh and added to the output untranslated. Neighbouring edges share
        // a vertex, so repeats are dropped.
        for (const unsigned e : loop)
            for (const unsigned v : {island.GetEdge(e).origin, island.GetEdge(e).dest})
                if (std::find(verts.begin(), verts.end(), v) == verts.end())
                    verts.push_back(v);
        unsigned owner = kNoID;
        double flattest = 0;
        for (const unsigned v : verts) {
            const CVertexUV& vert = mesh.GetVert(v);
            for (unsigned k = 0; k < vert.GetEdgeNB(); ++k) {
                const double f = GetEdgeFlatness(vert.GetEdge(k), true);
                // The smallest flatness wins, so the vertex chosen is the one on the sharpest fold
                // met round the opening.
                if (owner == kNoID || f < flattest)
                    owner = v, flattest = f;
            }
        }
        if (owner != kNoID)
            out.push_back(owner);
    }
}

void SMeshContraction::FindExtremityVerts(const CSubMesh& island, double low, double high,
                                          std::vector<unsigned>& out, bool smart) const {
    // Collects mesh ids in a separate list, so that whatever the caller's list already holds is
    // not translated as well.
    std::vector<unsigned> ids;
    FindExtremities(island, low, high, ids, smart);
    for (const unsigned id : ids)
        if (const unsigned sub = island.GetVertSubID(id); sub != kNoID)
            out.push_back(sub);
}

} // namespace NOMD
