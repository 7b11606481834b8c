/*
 * Supplies the pieces of an iterative solve in which each triangle picks the linear map it wants
 * and one linear system then fits the UVs to all of them. BuildLaplacian does not read the UV
 * vector, so one matrix can serve every iteration, while ComputeLs has to run for each new uv
 * before ComputeRhs, which reads its maps. Matrix and right-hand side take their weights from the
 * same helpers and need the same minAngle; ComputeLs and ComputeRhs need the same scale. The area
 * and its gradient can be used apart from these.
 */
#include "ormundlib/solvers/CIsomap.h"

#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/mesh/CEdgeUV.h"
#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/mesh/CTriUV.h"
#include "ormundlib/mesh/CVertexUV.h"
#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/util/CEx.h"
#include "ormundlib/util/ParallelFor.h"

#include <cmath>

namespace NOMD {

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTiny = 1.1754943508222875e-38;
const char* const kUnit = "ormundlib/CIsoMap";
const char* const kNotOwned = "Vertex not owned by subMesh";

// The island vertex SubID of a mesh vertex, raising the ownership error at that line.
unsigned Owned(const CSubMesh& island, unsigned vertID, int line, const char* function) {
    const unsigned k = island.GetVertSubID(vertID);
    if (k == kNoID)
        throw CCodeEx(kUnit, line, function, kNotOwned);
    return k;
}

CVector2 UV(const CFVector& uv, unsigned k) {
    return {uv[2 * k], uv[2 * k + 1]};
}

} // namespace

template <class Visit>
void CIsomap::ForFan(const CSubMesh& island, unsigned vertSubID, Visit visit) {
    const CVertexUV& v = island.GetVert(vertSubID);
    unsigned n = v.GetEdgeNB();
    // When the last edge has the same two ends as the first, visiting it as well would count that
    // side's weights twice.
    if (n > 1) {
        const CEdgeUV& first = v.GetEdge(0);
        const CEdgeUV& last = v.GetEdge(n - 1);
        if (last.HasVerts(first.origin, first.dest))
            --n;
    }
    for (unsigned i = 0; i < n; ++i)
        visit(v.GetEdge(i));
}

bool CIsomap::CotWeight(const CSubMesh& island, unsigned triSubID, unsigned side, double minAngle,
                        double& w) {
    const double theta = island.GetTri(triSubID).GetAngle((side + 2) % 3, true);
    if (!(theta > kTiny && kPi - theta > kTiny))
        return false;
    // The clamp bounds the weight to plus or minus cot(minAngle), about 9.97 for 0.1. Within the
    // bounds 60 degrees gives 0.577, 90 gives 0 and 120 gives -0.577, so an obtuse angle weighs
    // negatively.
    const double t = theta < minAngle ? minAngle : theta > kPi - minAngle ? kPi - minAngle : theta;
    w = std::tan(kHalfPi - t);
    return true;
}

namespace {

// Calls visit(triangle SubID, weight) for the edge's first two triangles in the island that have a
// weight. Fill-ins, which close holes and no texture shows, have none: a hole is free to take the
// shape its border gives it.
template <class Visit>
void ForEdgeWeights(const CSubMesh& island, const CEdgeUV& edge, double minAngle, Visit visit) {
    const unsigned n = std::min(2u, edge.GetTriNB());
    for (unsigned i = 0; i < n; ++i) {
        const unsigned t = island.GetTriSubID(edge.GetTriID(i));
        if (t == kNoID || island.GetTri(t).HasFlags(MeshFlags::kTriFillIn))
            continue;
        double w = 0;
        if (CIsomap::CotWeight(island, t, island.GetTri(t).GetEdgeCtdID(edge.GetID()), minAngle, w))
            visit(t, w);
    }
}

} // namespace

bool CIsomap::BuildGeoTris(const CSubMesh& island, std::vector<CGeoTri2>& geo, bool fromXYZ,
                           bool useDensity) {
    std::vector<double> density;
    bool covered = true;
    if (useDensity && island.Enabled("Density")) {
        density = island.GetDoubles("Density");
        if (density.size() < island.GetPolyNB()) {
            covered = false;
            density.clear();
        }
    }
    const unsigned T = island.GetTriNB();
    geo.resize(T);
    ParallelFor(T, kParallelFrom, [&](long long tl) {
        const unsigned t = unsigned(tl);
        const CTriUV& tri = island.GetTri(t);
        double x1 = 0, x2 = 0, y2 = 0;
        tri.GetLocalCoords(x1, x2, y2, fromXYZ);
        if (!density.empty()) {
            const unsigned p = island.GetPolySubID(tri.polyID);
            // A polygon without an entry keeps its size. The factor scales lengths, so a density
            // of 2 makes the area 4 times as large.
            const double f = p < density.size() ? density[p] : 1.0;
            x1 *= f, x2 *= f, y2 *= f;
        }
        // Corner 0 sits at the origin and corner 1 on the x axis; ComputeLs relies on this when it
        // inverts the layout.
        geo[t] = {{CVector2(0, 0), CVector2(x1, 0), CVector2(x2, y2)}};
    });
    return covered;
}

// Each vertex gets the same row twice, for u and for v: its summed weights on the diagonal, their
// negatives at its neighbours. Such a row sums to zero, so the matrix cannot tell a shifted island
// from the original and a solve needs some vertex held fixed.
void CIsomap::BuildLaplacian(const CSubMesh& island, CSMatrix& L, double minAngle) {
    const unsigned V = island.GetVertNB();
    L.ClearColumns();
    L.Init(2 * V, 2 * V, 7);
    for (unsigned j = 0; j < V; ++j) {
        double diag = 0;
        bool anyWeight = false, anyEdge = false;
        const unsigned vid = island.GetVertIDs()[j];
        ForFan(island, j, [&](const CEdgeUV& e) {
            anyEdge = true;
            const unsigned f = island.GetVertSubID(e.GetOtherVertID(vid));
            if (f == kNoID)
                return;
            double s = 0;
            ForEdgeWeights(island, e, minAngle, [&](unsigned, double w) {
                s += w;
                anyWeight = true;
            });
            diag += s;
            if (s != 0) {
                L.AddCoeff(2 * j, 2 * f, -s);
                L.AddCoeff(2 * j + 1, 2 * f + 1, -s);
            }
        });
        // A vertex without weights, such as one whose triangles are all fill-ins, would leave a
        // zero row and a singular matrix. With -1 its equations read -u = 0 and -v = 0, as
        // ComputeRhs adds nothing for it.
        if (!anyWeight || !anyEdge)
            diag = -1;
        L.AddCoeff(2 * j, 2 * j, diag);
        L.AddCoeff(2 * j + 1, 2 * j + 1, diag);
    }
}

void CIsomap::ComputeLs(const CSubMesh& island, const CFVector& uv, std::vector<CMatrix2>& Ls,
                        const std::vector<CGeoTri2>& geo, double mix, double scale) {
    const unsigned T = island.GetTriNB();
    Ls.resize(T);
    ParallelFor(T, kParallelFrom, [&](long long tl) {
        const unsigned t = unsigned(tl);
        const CGeoTri2& g = geo[t];
        const double c = scale * g.P[1].x, d = scale * g.P[2].y;
        // A triangle without a height against its base (whatever the unit) has no map to aim at.
        if (!(std::fabs(c) > 0) || !(std::fabs(d) > 1e-12 * std::fabs(c))) {
            Ls[t].Identity();
            return;
        }
        CMatrix2 Gi;
        // Inverse of the matrix whose columns are the scaled layout's two sides from corner 0. For
        // c = 2, d = 4 and a scaled P[2].x of 1 it is 0.5, -0.125, 0, 0.25. U * Gi then maps the
        // layout onto the current UVs.
        Gi.m[0] = 1 / c, Gi.m[1] = -(scale * g.P[2].x) / (c * d), Gi.m[2] = 0, Gi.m[3] = 1 / d;
        const CTriUV& tri = island.GetTri(t);
        static const char* const function =
            "static void NOMD::CIsomap::ComputeLs(const NOMD::CSubMesh&, const NOMD::CFVector&, "
            "std::vector<NOMD::CMatrix2>&, const std::vector<NOMD::CIsomap::CGeoTri2>&, double, double)";
        const unsigned k0 = Owned(island, tri.GetVertID(0), 155, function);
        const unsigned k1 = Owned(island, tri.GetVertID(1), 155, function);
        const unsigned k2 = Owned(island, tri.GetVertID(2), 155, function);
        const CMatrix2 U(UV(uv, k1) - UV(uv, k0), UV(uv, k2) - UV(uv, k0));
        const CMatrix2 J = U * Gi;
        // A mix of 0 takes the first fit alone, 1 the second alone.
        Ls[t] = J.ApproxRot(false) * (1 - mix) + J.ApproxRot(true) * mix;
    });
}

void CIsomap::ComputeRhs(const CSubMesh& island, const std::vector<CMatrix2>& Ls,
                         const std::vector<CGeoTri2>& geo, CFVector& rhs, double minAngle, double scale) {
    const unsigned V = island.GetVertNB();
    rhs.Reset(2 * V);
    // The choice goes by the triangle count although the loop is over vertices: a bound of 0 is
    // met by any V, V + 1 by none. Each iteration writes only its own vertex's two entries.
    ParallelFor(V, island.GetTriNB() >= kParallelFrom ? 0 : V + 1, [&](long long il) {
        const unsigned i = unsigned(il);
        const unsigned vid = island.GetVertIDs()[i];
        double A = 0, B = 0;
        ForFan(island, i, [&](const CEdgeUV& e) {
            const unsigned jid = e.GetOtherVertID(vid);
            if (island.GetVertSubID(jid) == kNoID)
                return;
            ForEdgeWeights(island, e, minAngle, [&](unsigned t, double w) {
                const CTriUV& tri = island.GetTri(t);
                // The side from vertex jid to vertex vid as the triangle's target map would draw
                // it. The same side is added with the opposite sign when the loop reaches the
                // other vertex.
                const CVector2 q =
                    Ls[t] * (geo[t].P[tri.GetVertCtdID(vid)] - geo[t].P[tri.GetVertCtdID(jid)]);
                B += w * q.x;
                A += w * q.y;
            });
        });
        rhs.AddAt(2 * i, scale * B);
        rhs.AddAt(2 * i + 1, scale * A);
    });
}

// Flattens the fans into one list, with the same tests and order as the ComputeRhs that walks the
// edges, so both sum the same terms. Vertices with 3, 0 and 2 entries give starts 0, 3, 3, 5. The
// list fits this island and minAngle only and has to be made again when either changes.
CIsomap::SFanWeights CIsomap::BuildFanWeights(const CSubMesh& island, double minAngle) {
    SFanWeights f;
    const unsigned V = island.GetVertNB();
    f.starts.reserve(V + 1);
    for (unsigned i = 0; i < V; ++i) {
        f.starts.push_back(unsigned(f.entries.size()));
        const unsigned vid = island.GetVertIDs()[i];
        ForFan(island, i, [&](const CEdgeUV& e) {
            const unsigned jid = e.GetOtherVertID(vid);
            const unsigned j = island.GetVertSubID(jid);
            if (j == kNoID)
                return;
            ForEdgeWeights(island, e, minAngle, [&](unsigned t, double w) {
                const CTriUV& tri = island.GetTri(t);
                f.entries.push_back({j, t, tri.GetVertCtdID(vid), tri.GetVertCtdID(jid), w});
            });
        });
    }
    f.starts.push_back(unsigned(f.entries.size()));
    return f;
}

// Gives the other overload's result without looking up edges, angles or corners again. weights has
// to come from the same island, as its indices are used unchecked.
void CIsomap::ComputeRhs(const CSubMesh& island, const std::vector<CMatrix2>& Ls,
                         const std::vector<CGeoTri2>& geo, CFVector& rhs, const SFanWeights& weights,
                         double scale) {
    const unsigned V = island.GetVertNB();
    rhs.Reset(2 * V);
    ParallelFor(V, island.GetTriNB() >= kParallelFrom ? 0 : V + 1, [&](long long il) {
        const unsigned i = unsigned(il);
        double A = 0, B = 0;
        for (unsigned k = weights.starts[i]; k < weights.starts[i + 1]; ++k) {
            const SFanWeights::SEntry& e = weights.entries[k];
            const CVector2 q = Ls[e.tri] * (geo[e.tri].P[e.cornerI] - geo[e.tri].P[e.cornerJ]);
            B += e.w * q.x;
            A += e.w * q.y;
        }
        rhs.AddAt(2 * i, scale * B);
        rhs.AddAt(2 * i + 1, scale * A);
    });
}

// Areas are added without their sign, so a flipped triangle counts in full instead of cancelling
// another.
double CIsomap::ComputeSurf(const CSubMesh& island, const CFVector& uv) {
    const unsigned T = island.GetTriNB();
    static const char* const function =
        "static double NOMD::CIsomap::ComputeSurf(const NOMD::CSubMesh&, const NOMD::CFVector&)";
    // Threads share this sum, hence the critical section. The order of the additions can vary
    // between parallel runs, and with it the last digits.
    double area = 0;
    ParallelFor(T, kParallelFrom, [&](long long tl) {
        const CTriUV& tri = island.GetTri(unsigned(tl));
        const CVector2 p0 = UV(uv, Owned(island, tri.GetVertID(0), 333, function));
        const CVector2 p1 = UV(uv, Owned(island, tri.GetVertID(1), 333, function));
        const CVector2 p2 = UV(uv, Owned(island, tri.GetVertID(2), 333, function));
        const double a = std::fabs((p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y)) * 0.5;
#pragma omp critical
        area += a;
    });
    return area;
}

CFVector CIsomap::ComputeSurfGrad(const CSubMesh& island, const CFVector& uv) {
    const unsigned V = island.GetVertNB();
    CFVector g(2 * V);
    static const char* const function =
        "static NOMD::CFVector NOMD::CIsomap::ComputeSurfGrad(const NOMD::CSubMesh&, const NOMD::CFVector&)";
    ParallelFor(V, island.GetTriNB() >= kParallelFrom ? 0 : V + 1, [&](long long il) {
        const unsigned i = unsigned(il);
        const CVertexUV& v = island.GetVert(i);
        double gu = 0, gv = 0;
        for (unsigned n = 0; n < v.GetTriNB(); ++n) {
            const CTriUV& tri = v.GetTri(n);
            // The vertex belongs to the mesh, and triangles outside the island are not part of the
            // area being differentiated.
            if (island.GetTriSubID(tri.GetID()) == kNoID)
                continue;
            const CVector2 p0 = UV(uv, Owned(island, tri.GetVertID(0), 388, function));
            const CVector2 p1 = UV(uv, Owned(island, tri.GetVertID(1), 388, function));
            const CVector2 p2 = UV(uv, Owned(island, tri.GetVertID(2), 388, function));
            // The formulas below are minus the derivative of the signed area, so sigma is -1 for a
            // positive triangle and 1 for a flipped one. For (0,0), (1,0), (0,1), corner 1 gets gu
            // = -(0 - 1) / 2 = 0.5: moving it right by 1 lifts the area from 0.5 to 1.
            const double sigma =
                (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y) > 0 ? -1.0 : 1.0;
            const unsigned c = tri.GetVertCtdID(v.GetID());
            if (c == 0)
                gu += sigma * (p2.y - p1.y) / 2, gv += sigma * (p1.x - p2.x) / 2;
            else if (c == 1)
                gu += sigma * (p0.y - p2.y) / 2, gv += sigma * (p2.x - p0.x) / 2;
            else
                gu += sigma * (p1.y - p0.y) / 2, gv += sigma * (p0.x - p1.x) / 2;
        }
        g.Set(2 * i, gu);
        g.Set(2 * i + 1, gv);
    });
    return g;
}

} // namespace NOMD
