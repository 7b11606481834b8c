/*
 * Keeps a triangle's edges and derived corner ids consistent, and measures the triangle in 3D or
 * in UV space. Code that changes an edge resets the corner cache, and the next query derives the
 * corners again through DeriveVerts. The measures read positions through those corners, with the
 * xyz argument choosing the space, so they depend on three edges that close into a loop.
 */
#include "ormundlib/mesh/CTriUV.h"

#include "ormundlib/math/MathConst.h"
#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/util/TextSplit.h"

#include <cmath>
#include <sstream>

namespace NOMD {

void CTriUV::SetEdgeID(unsigned i, unsigned edgeID) {
    if (edgeID >= mesh->GetEdgeNB())
        NOMD_THROW_CODE("Bad edgeID");
    ResetVertCache();
    edges[i] = edgeID;
}

// Goes on after the first match, since a degenerate triangle can list one edge twice. CutEdges
// treats false as an unrepairable error.
bool CTriUV::ReplaceEdgeID(unsigned oldID, unsigned newID) {
    bool replaced = false;
    for (unsigned& e : edges)
        if (e == oldID) {
            ResetVertCache();
            e = newID;
            replaced = true;
        }
    return replaced;
}

void CTriUV::Flip() {
    // Edge 0 stays in place but is now run the other way: corners (v0, v1, v2) become (v1, v0,
    // v2).
    std::swap(edges[1], edges[2]);
    ResetVertCache();
}

// Corner i is the vertex shared by edges i - 1 and i. Edges (4,7), (7,9), (9,4) give 4, 7, 9: for
// i = 0 the previous edge is (9,4), and its dest 4 is the origin of (4,7).
void CTriUV::DeriveVerts() const {
    const std::vector<CEdgeUV>& all = mesh->GetEdges();
    unsigned v[3];
    for (unsigned i = 0; i < 3; ++i) {
        const CEdgeUV& p = all[edges[(i + 2) % 3]];
        const CEdgeUV& c = all[edges[i]];
        if (p.origin == c.origin)
            v[i] = p.origin;
        else if (c.origin == p.dest)
            v[i] = p.dest;
        else if (p.origin == c.dest)
            v[i] = p.origin;
        else if (p.dest == c.dest)
            v[i] = p.dest;
        else
            NOMD_THROW_CODE("Misformed triangle : edges doesn't make a closed loop on triangle");
    }
    // Written once all three are known, because verts[0] marks the cache as filled. A throw above
    // thus leaves the cache not derived.
    for (unsigned i = 0; i < 3; ++i)
        verts[i] = v[i];
}

// Positions are ignored, so a rotated or flipped triangle still matches.
bool CTriUV::HasSameEdges(const CTriUV& other) const {
    for (const unsigned e : edges)
        if (other.GetEdgeCtdID(e) == kNoID)
            return false;
    return true;
}

unsigned CTriUV::GetNeighbourTriID(unsigned i) const {
    const CEdgeUV& e = GetEdge(i);
    for (unsigned k = 0; k < e.tris.size(); ++k)
        if (e.tris[k] != id)
            return e.tris[k];
    return kNoID;
}

const CTriUV* CTriUV::GetNeighbourTri(unsigned i) const {
    const unsigned t = GetNeighbourTriID(i);
    return t == kNoID ? nullptr : &mesh->GetTri(t);
}

// Measures -------------------------------------------------------------------------------------------------

void CTriUV::Corners(bool xyz, CVector3& p0, CVector3& p1, CVector3& p2) const {
    p0 = GetVert(0).GetPos(xyz);
    p1 = GetVert(1).GetPos(xyz);
    p2 = GetVert(2).GetPos(xyz);
}

CVector3 CTriUV::GetNormal(bool xyz, bool keepZero) const {
    CVector3 p0, p1, p2;
    Corners(xyz, p0, p1, p2);
    CVector3 n = (p1 - p0).Cross(p2 - p0);
    n.NormalizeInPlace(keepZero);
    return n;
}

double CTriUV::GetArea(bool xyz) const {
    CVector3 p0, p1, p2;
    Corners(xyz, p0, p1, p2);
    // The norm drops the sign, so a triangle mirrored in UV has a positive area too.
    return 0.5 * (p1 - p0).Cross(p2 - p0).Norm();
}

double CTriUV::GetAngle(unsigned k, bool xyz) const {
    if (k > 2)
        return kPi / 3;
    const CVector3& p = GetVert(k).GetPos(xyz);
    const CVector3 a = GetVert((k + 1) % 3).GetPos(xyz) - p;
    const CVector3 b = GetVert((k + 2) % 3).GetPos(xyz) - p;
    const double na = a.Norm(), nb = b.Norm();
    // These values keep the angle sum at pi for collapsed triangles. If two corners coincide, they
    // get pi / 2 each and the third gets 0; if all three coincide, each gets pi / 3.
    if (na == 0 || nb == 0)
        return (b - a).Norm() != 0 ? kPi / 2 : kPi / 3;
    const double cosine = a.Dot(b) / (na * nb);
    // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN.
    if (cosine <= -1)
        return kPi;
    if (cosine >= 1)
        return 0;
    return std::acos(cosine);
}

CVector3 CTriUV::GetCenter(bool xyz) const {
    CVector3 p0, p1, p2;
    Corners(xyz, p0, p1, p2);
    return (p0 + p1 + p2) / 3.0;
}

double CTriUV::GetLocalFrame(CVector3& X, CVector3& Y, CVector3& Z, bool xyz) const {
    CVector3 p0, p1, p2;
    Corners(xyz, p0, p1, p2);
    X = p1 - p0;
    Z = X.Cross(p2 - p0);
    const double length = X.NormalizeInPlace(false);
    Z.NormalizeInPlace(false);
    // Needs no normalising, as Z and X are perpendicular unit vectors for a triangle with area.
    Y = Z.Cross(X);
    return length;
}

double CTriUV::GetLocalCoords(double& a, double& b, double& c, bool xyz) const {
    CVector3 X, Y, Z;
    a = GetLocalFrame(X, Y, Z, xyz);
    const CVector3 d = GetVert(2).GetPos(xyz) - GetVert(0).GetPos(xyz);
    b = X.Dot(d);
    // Y points to the side of p0p1 on which p2 lies, so c is the height over that edge and not
    // negative. Corners (0,0,0), (4,0,0), (1,3,0) give a = 4, b = 1, c = 3.
    c = Y.Dot(d);
    return c;
}

double CTriUV::GetNormalSolidAngle(bool fallback) const {
    const CVector3 n0 = GetVert(0).GetNormal(true), n1 = GetVert(1).GetNormal(true),
                   n2 = GetVert(2).GetNormal(true);
    double a = n0.Angle(n1), b = n1.Angle(n2), c = n2.Angle(n0);
    // One zero side is enough to rescale the others from the first non-zero side. With a = 0.2 and
    // edge lengths 2, 3, 4, b becomes 0.3 and c becomes 0.4. If all sides are zero, the lengths
    // themselves stand in for the angles.
    if (fallback && (a == 0 || b == 0 || c == 0)) {
        CVector3 p0, p1, p2;
        Corners(true, p0, p1, p2);
        const double l01 = (p0 - p1).Norm(), l12 = (p1 - p2).Norm(), l20 = (p2 - p0).Norm();
        if (a != 0) {
            b = a * l12 / l01;
            c = a * l20 / l01;
        } else if (b != 0) {
            a = b * l01 / l12;
            c = b * l20 / l12;
        } else if (c != 0) {
            a = c * l01 / l20;
            b = c * l12 / l20;
        } else {
            a = l01;
            b = l12;
            c = l20;
        }
    }
    const double s = (a + b + c) / 2;
    // L'Huilier's formula for the area on the unit sphere. Three sides of pi / 2 give pi / 2, an
    // eighth of the sphere. The fabs keeps a product that rounds below zero from turning the
    // square root into NaN.
    return 4 * std::atan(std::sqrt(std::fabs(std::tan(s / 2) * std::tan((s - a) / 2) * std::tan((s - b) / 2) *
                                             std::tan((s - c) / 2))));
}

std::string CTriUV::ToString(int level) const {
    std::ostringstream os;
    os << 'T' << id;
    if (level > 1)
        os << " Properties [" << BitMaskToString(flags) << ']';
    if (id != kNoID) {
        if (level > 0)
            os << " Eab " << edges[0] << " Ebc " << edges[1] << " Eca " << edges[2];
        // Derives the corners if needed, so this level can throw for a triangle whose edges do not
        // close.
        if (level > 1)
            os << " Va " << GetVertID(0) << " Vb " << GetVertID(1) << " Vc " << GetVertID(2);
    }
    return os.str();
}

} // namespace NOMD
