/*
 * Shrinks an island towards a thin skeleton by repeated least-squares solves that weigh Laplacian
 * smoothing against a pull to the current positions. Contract drives it: Start fills Positions and
 * the weights, then Iterate solves, raises the weights and measures the volume left, until that
 * falls to a ten-thousandth of the start or the iteration limit is met. Positions is the shared
 * state: areas, edge weights and volumes are read from it, so it must be filled before the helpers
 * run. The result stays in Positions, relative to the centre of the island's bounding box.
 */
#include "ormundlib/selection/MeshContraction.h"

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/math/CBox3D.h"
#include "ormundlib/math/CMatrix3.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/IslandStop.h"
#include "ormundlib/sparse/CFVector.h"
#include "ormundlib/sparse/CSMatrix.h"

#include <algorithm>
#include <cmath>

namespace NOMD {

namespace {

// The island's local triangle corners as vertex SubIDs.
bool TriCorners(const CSubMesh& island, unsigned t, unsigned c[3]) {
    const CTriUV& tri = island.GetTri(t);
    for (unsigned k = 0; k < 3; ++k)
        if ((c[k] = island.GetVertSubID(tri.GetVertID(k))) == kNoID)
            return false;
    return true;
}

// Six times the signed volume of the tetrahedron from the origin to the three points.
double Det3(const CVector3& a, const CVector3& b, const CVector3& c) { return CMatrix3(a, b, c).Det(); }

// Positions from the array when it fits the island, else the vertices' XYZ.
std::vector<CVector3> FittingPositions(const CSubMesh& island, const std::vector<CVector3>& positions) {
    // An array of any other size, an empty one included, falls back to the mesh's own coordinates.
    if (positions.size() == island.GetVertNB())
        return positions;
    std::vector<CVector3> xyz(island.GetVertNB());
    for (unsigned i = 0; i < island.GetVertNB(); ++i)
        xyz[i] = island.GetVert(i).GetXYZ();
    return xyz;
}

// The frontier edges (one triangle) in loops, each in walking order.
std::vector<CSubMesh::IDs> FrontierLoops(const CSubMesh& island) {
    std::vector<char> grouped(island.GetEdgeNB(), 0);
    std::vector<CSubMesh::IDs> loops;
    CSubMesh::IDs loop;
    for (unsigned e = 0; e < island.GetEdgeNB(); ++e) {
        if (grouped[e] || !island.IsFrontierEdge(e))
            continue;
        island.GetFrontierLoop(e, loop);
        CSubMesh::IDs kept;
        // Edges already grouped are filtered out, so no edge enters two loops. If nothing is left,
        // the starting edge becomes a loop of its own, which is too short to be capped.
        for (const unsigned l : loop)
            if (l < grouped.size() && !grouped[l] && island.IsFrontierEdge(l)) {
                grouped[l] = 1;
                kept.push_back(l);
            }
        if (kept.empty()) {
            grouped[e] = 1;
            kept.push_back(e);
        }
        loops.push_back(std::move(kept));
    }
    return loops;
}

} // namespace

// Signed: the sum follows the winding of the triangles, so a surface turned inside out gives a
// negative volume. Triangles with a corner outside the island are left out.
double ComputeIslandVolume(const CSubMesh& island, const std::vector<CVector3>& given) {
    const std::vector<CVector3> p = FittingPositions(island, given);
    double s = 0;
    unsigned c[3];
    for (unsigned t = 0; t < island.GetTriNB(); ++t)
        if (TriCorners(island, t, c))
            s += Det3(p[c[0]], p[c[1]], p[c[2]]);
    // Each hole capped by a fan over the chain of its loop's vertices. The chain starts at the vertex
    // the first edge shares with the last, whichever way the two are stored.
    for (const CSubMesh::IDs& loop : FrontierLoops(island)) {
        const std::size_t n = loop.size();
        if (n < 3)
            continue;
        const auto ends = [&](unsigned e, unsigned& a, unsigned& b) {
            const CEdgeUV& edge = island.GetEdge(e);
            a = island.GetVertSubID(edge.origin);
            b = island.GetVertSubID(edge.dest);
        };
        unsigned a0, b0, al, bl;
        ends(loop[0], a0, b0);
        ends(loop[n - 1], al, bl);
        std::vector<unsigned> chain;
        unsigned open = kNoID;
        // For the edges 1-2, 2-3, 3-4, 4-1 the first and last share 1, so the chain starts at 1
        // with 2 open. The middle edges add 2 and 3, and the open end 4 closes it: 1, 2, 3, 4. If
        // the two share no vertex, the chain stays empty and the hole gets no cap.
        if (a0 == al || a0 == bl) {
            chain.push_back(a0);
            open = b0;
        } else if (b0 == al || b0 == bl) {
            chain.push_back(b0);
            open = a0;
        }
        for (std::size_t i = 1; i + 1 < n && open != kNoID; ++i) {
            unsigned a, b;
            ends(loop[i], a, b);
            if (a == open) {
                chain.push_back(a);
                open = b;
            } else if (b == open) {
                chain.push_back(b);
                open = a;
            }
        }
        // The vertex where the last edge starts closes the chain; without it the cap misses a corner.
        if (open != kNoID && !chain.empty() && open != chain[0])
            chain.push_back(open);
        // The fan is wound against the chain, so where the chain runs with its border triangles
        // the cap agrees with the surface's orientation.
        for (std::size_t i = 1; i + 1 < chain.size(); ++i)
            if (chain[0] != kNoID && chain[i] != kNoID && chain[i + 1] != kNoID)
                s += Det3(p[chain[0]], p[chain[i + 1]], p[chain[i]]);
    }
    return s / 6;
}

// Logarithmic, as the volume falls by factors: a ratio of 1 gives 0, 0.01 gives 0.5 and 0.0001,
// where Contract stops, gives 1. Zero, negative and NaN ratios count as finished.
double ContractionProgress(double ratio) {
    return ratio > 0 ? std::clamp(-0.25 * std::log10(ratio), 0.0, 1.0) : 1.0;
}

double SMeshContraction::GetMeanTriangleArea(const CSubMesh& island) const {
    const unsigned n = island.GetTriNB();
    if (n == 0)
        return 0;
    double s = 0;
    for (unsigned t = 0; t < n; ++t)
        s += island.GetTriArea(Positions, t);
    return s / n;
}

// Each corner receives the whole triangle area, not a third. The factor cancels because these sums
// are used as ratios of now to the start.
void SMeshContraction::GetVertexAreas(const CSubMesh& island, const std::vector<CVector3>& positions,
                                      std::vector<double>& areas) const {
    areas.assign(island.GetVertNB(), 0.0);
    unsigned c[3];
    for (unsigned t = 0; t < island.GetTriNB(); ++t) {
        if (!TriCorners(island, t, c))
            continue;
        const double a = std::fabs(island.GetTriArea(positions, t));
        for (const unsigned v : c)
            areas[v] += a;
    }
}

// Sums the cotangents of the angles opposite the edge. Two equilateral triangles give 0.577 each,
// 1.155 together; right angles add nothing and obtuse ones count negative, so the sum can be below
// zero.
double SMeshContraction::GetCotanWeight(const CSubMesh& island, unsigned e) const {
    static constexpr unsigned kOthers[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    const CEdgeUV& edge = island.GetEdge(e);
    double sum = 0;
    for (unsigned t = 0; t < edge.GetTriNB(); ++t) {
        const CTriUV& tri = edge.GetTri(t);
        const unsigned p = tri.GetEdgeCtdID(edge.GetID());
        if (p == kNoID)
            continue;
        CVector3 v[2];
        bool inside = true;
        for (unsigned k = 0; k < 2 && inside; ++k) {
            const unsigned other = island.GetEdgeSubID(tri.GetEdgeID(kOthers[p][k]));
            if (other == kNoID) {
                inside = false;
                break;
            }
            island.GetEdgeVector(v[k], Positions, other);
            const unsigned dest = island.GetEdge(other).dest;
            // An edge whose dest is not on this edge ends at the opposite corner. Flipping it
            // makes both vectors run the same way relative to that corner, or the cosine would
            // have the wrong sign.
            if (dest != edge.origin && dest != edge.dest)
                v[k] = -v[k];
            v[k] = v[k].Normalize();
        }
        if (!inside)
            continue;
        const double c = v[0].Dot(v[1]);
        // The floor under the squared sine bounds the cotangent of a sliver: with Epsilon 1e-6 it
        // cannot pass 1000 in size.
        sum += c / std::sqrt(std::max(1 - c * c, Epsilon));
    }
    if (edge.flags & MeshFlags::kEdgeOpening)
        sum *= 2;
    return std::fabs(sum) < Epsilon ? 0 : sum;
}

void SMeshContraction::BuildLaplacian(const CSubMesh& island, const std::vector<double>& w, double WL,
                                      CSMatrix& L) const {
    const unsigned n = island.GetVertNB();
    L.Init(n, n, 8);
    for (unsigned e = 0; e < island.GetEdgeNB(); ++e) {
        const CEdgeUV& edge = island.GetEdge(e);
        const unsigned a = island.GetVertSubID(edge.origin), b = island.GetVertSubID(edge.dest);
        if (a == kNoID || b == kNoID)
            continue;
        L.AccumulateCoeff(a, b, WL * w[e]);
        L.AccumulateCoeff(b, a, WL * w[e]);
    }
    for (unsigned i = 0; i < n; ++i) {
        double sum = 0;
        const CVertexUV& v = island.GetVert(i);
        for (unsigned k = 0; k < v.GetEdgeNB(); ++k)
            if (const unsigned sub = island.GetEdgeSubID(v.edges[k]); sub != kNoID)
                sum += w[sub];
        // The diagonal balances the row: with WL 0.5 and edge weights 1 and 2 the entries are 0.5,
        // 1 and -1.5. Equal positions then cost nothing, which is what draws neighbours together.
        L.AccumulateCoeff(i, i, -WL * sum);
    }
}

bool SMeshContraction::Start(const CSubMesh& island, SState& state) {
    const unsigned n = island.GetVertNB();
    const CVector3 centre = island.CompBBox3D().GetCenter();
    Positions.resize(n);
    for (unsigned i = 0; i < n; ++i)
        Positions[i] = island.GetVert(i).GetXYZ() - centre;
    // Positions must be set by now, as the mean area, the edge weights and the vertex areas are
    // taken from it. The edge weights are computed here once and kept for all iterations.
    state.WL = 0.1 * std::sqrt(GetMeanTriangleArea(island));
    state.edgeWeights.resize(island.GetEdgeNB());
    for (unsigned e = 0; e < island.GetEdgeNB(); ++e)
        state.edgeWeights[e] = GetCotanWeight(island, e);
    GetVertexAreas(island, Positions, state.startAreas);
    state.WH.assign(n, 0.01);
    // The start volume in the frame of the later ones (the caps depend on placement); an island
    // that encloses next to nothing has no volume ratio to reach.
    state.V0 = ComputeIslandVolume(island, Positions);
    const double size = island.CompBBox3D().GetDims().Norm();
    // The threshold scales with the cube of the box diagonal, so it does not depend on the
    // island's units. It also keeps V0 away from zero, by which Iterate divides.
    return n >= 4 && std::isfinite(state.V0) && std::fabs(state.V0) > 1e-9 * size * size * size;
}

// Leaves the scaled Laplacian in state.laplacian and fills M and three right-hand sides, one per
// coordinate. The pull is towards Positions as they are now, not as they were at the start.
void SMeshContraction::BuildNormalEquations(const CSubMesh& island, SState& state, CSMatrix& M,
                                            std::vector<CFVector>& r) const {
    // The system stacks the Laplacian over diag(WH) with right-hand sides 0 and WH p: its normal
    // equations are L^T L + diag(WH^2) and WH^2 p, built without the stacked matrix or a transpose.
    CSMatrix& L = state.laplacian;
    BuildLaplacian(island, state.edgeWeights, state.WL, L);
    L.Times(L, M); // L is symmetric
    const unsigned n = island.GetVertNB();
    r.assign(3, CFVector());
    for (CFVector& v : r)
        v.Reset(n);
    for (unsigned i = 0; i < n; ++i) {
        const double h = state.WH[i] * state.WH[i];
        M.AccumulateCoeff(i, i, h);
        r[0].Set(i, h * Positions[i].x);
        r[1].Set(i, h * Positions[i].y);
        r[2].Set(i, h * Positions[i].z);
    }
}

// One solve and one update of the weights. A failed solve or a NaN returns before Positions is
// written, so the last good shape stays.
bool SMeshContraction::Iterate(const CSubMesh& island, SState& state, double& volumeRatio) {
    const unsigned n = island.GetVertNB();
    std::vector<CFVector> r, x;
    BuildNormalEquations(island, state, state.normal, r);
    // One factorisation for the three coordinates.
    if (state.normal.SolveSeveral(x, r, true) != CSMatrix::kSolved)
        return false;
    for (const CFVector& s : x)
        if (s.HasNaN())
            return false;
    for (unsigned j = 0; j < n; ++j)
        Positions[j] = CVector3(x[0][j], x[1][j], x[2][j]);
    state.WL *= 10;
    std::vector<double> At;
    GetVertexAreas(island, Positions, At);
    for (unsigned j = 0; j < n; ++j) {
        const double A0 = state.startAreas[j];
        if (!(A0 > 0))
            continue; // a vertex without area keeps its pull
        const double ratio = At[j] / A0;
        // The pull grows as a vertex's area shrinks, holding what has already collapsed: a quarter
        // of the start area gives 0.02, a hundredth gives 0.1. Below Epsilon a fixed value is
        // used, which also avoids dividing by a zero area.
        state.WH[j] = Epsilon > ratio ? 0.01 / Epsilon : 0.01 * std::sqrt(A0 / At[j]);
    }
    volumeRatio = ComputeIslandVolume(island, Positions) / state.V0;
    return true;
}

// False means an unsuitable island, a failed solve or a requested stop, and Positions may then be
// partly contracted. Reaching the iteration limit still counts as success, whatever the ratio.
bool SMeshContraction::Contract(const CSubMesh& island, CProgress& progress, int iterationLimit) {
    progress.SetProgress(0);
    SState state;
    if (!Start(island, state))
        return false;
    // A negative limit wraps to a huge unsigned value, so -1 means kMaxIterations.
    const unsigned limit = std::min(unsigned(iterationLimit), kMaxIterations);
    for (unsigned count = 0;;) {
        if (IslandStopAsked(island))
            return false;
        double ratio = 0;
        if (!Iterate(island, state, ratio))
            return false;
        progress.SetProgress(ContractionProgress(ratio));
        ++count;
        // Tested after the step, so at least one iteration runs even with a limit of 0. A negative
        // or NaN ratio fails the comparison and ends the loop too.
        if (!(count < limit && ratio > 1e-4))
            break;
    }
    progress.SetProgress(1);
    return true;
}

} // namespace NOMD
