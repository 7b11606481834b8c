#include "ormundlib/selection/ConeCuts.h"

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/CutSides.h"
#include "ormundlib/selection/IslandStop.h"
#include "ormundlib/sparse/CFVector.h"
#include "ormundlib/sparse/CSMatrix.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace NOMD {

namespace {

// A side's weight is kept positive, so that the system stays positive definite on meshes with
// obtuse triangles.
constexpr double kLeastWeight = 1e-3;
// Each round's solve costs as much as a factorisation of the island's Laplacian: a round cuts out to
// many peaks at once, down to this share of the largest one.
constexpr unsigned kConesPerRound = 32;
constexpr double kPeakShare = 0.25;

double Cot(double angle) {
    const double s = std::sin(angle);
    return std::fabs(s) > 1e-12 ? std::cos(angle) / s : 1e12;
}

// What the flattening of the pieces needs that the cut does not change: the angle defect of each
// vertex and the cotangent weight of each side.
struct SFlatteningTerms {
    std::vector<double> defect; // per vertex
    std::vector<double> weight; // per side, 0 where it has no two triangles
    std::vector<std::array<unsigned, 2>> ends;

    SFlatteningTerms(const CSubMesh& island, const SCutSides& sides) {
        const unsigned ne = island.GetEdgeNB();
        defect = AngleDefects(island, sides);
        weight.assign(ne, 0);
        ends.assign(ne, {kNoID, kNoID});
        for (unsigned e = 0; e < ne; ++e) {
            if (sides.kind[e] != ESide::kInterior && sides.kind[e] != ESide::kInside)
                continue;
            const CEdgeUV& edge = island.GetEdge(e);
            ends[e] = {island.GetVertSubID(edge.origin), island.GetVertSubID(edge.dest)};
            double w = 0;
            for (const unsigned t : sides.tris[e]) {
                const CTriUV& tri = island.GetTri(t);
                for (unsigned k = 0; k < 3; ++k)
                    if (tri.GetEdgeID(k) == edge.GetID())
                        w += 0.5 * Cot(tri.GetAngle((k + 2) % 3, true));
            }
            weight[e] = std::max(w, kLeastWeight);
        }
    }
};

// The log scale factors u of the pieces' flattening with the held vertices at 0, held by a stiff
// spring each, so that every round solves a matrix of the same pattern (its analysis is kept); false
// when the solve fails.
class CScaleFactors {
public:
    explicit CScaleFactors(const SFlatteningTerms& terms_) : terms(terms_) {}

    bool Solve(const std::vector<char>& held, std::vector<double>& u) {
        const unsigned n = unsigned(held.size());
        if (A.GetColumnCount() != n)
            A.Init(n, n, 8);
        else
            A.ZeroValues();
        CFVector b;
        b.Reset(n);
        std::vector<double> diagonal(n, 0);
        for (unsigned e = 0; e < terms.ends.size(); ++e) {
            const auto [a, c] = terms.ends[e];
            if (a == kNoID || c == kNoID)
                continue;
            const double w = terms.weight[e];
            diagonal[a] += w, diagonal[c] += w;
            A.AccumulateCoeff(a, c, -w);
            A.AccumulateCoeff(c, a, -w);
        }
        double stiff = 0;
        for (const double d : diagonal)
            stiff = std::max(stiff, d);
        stiff = 1e8 * std::max(stiff, 1.0);
        for (unsigned v = 0; v < n; ++v) {
            A.AccumulateCoeff(v, v, diagonal[v] + (held[v] ? stiff : 0));
            if (!held[v])
                b.Set(v, terms.defect[v]);
        }
        CFVector x;
        if (A.Solve(x, b, true) != CSMatrix::kSolved || x.HasNaN())
            return false;
        u.assign(n, 0);
        for (unsigned v = 0; v < n; ++v)
            if (!held[v])
                u[v] = x[v];
        return true;
    }

private:
    const SFlatteningTerms& terms;
    CSMatrix A;
};

// Vertices on a border or on the cut are held.
std::vector<char> HeldVerts(const CSubMesh& island, const SCutSides& sides) {
    const unsigned nv = island.GetVertNB(), ne = island.GetEdgeNB();
    std::vector<char> held(nv, 1);
    const auto mark = [&](unsigned e, char value) {
        const CEdgeUV& edge = island.GetEdge(e);
        for (const unsigned v : {edge.origin, edge.dest})
            if (const unsigned sub = island.GetVertSubID(v); sub != kNoID)
                held[sub] = value;
    };
    for (unsigned e = 0; e < ne; ++e)
        if (sides.kind[e] == ESide::kInterior && !sides.cut[e])
            mark(e, 0);
    for (unsigned e = 0; e < ne; ++e)
        if (sides.kind[e] == ESide::kBorder || sides.cut[e])
            mark(e, 1);
    return held;
}

// Cuts the shortest path from the inner vertex to what is held in its piece, whose vertices are
// held from then on. False when nothing held is reached.
bool CutToHeld(CSidePaths& paths, SCutSides& sides, std::vector<char>& held, unsigned v,
               CSubMesh::IDs& cuts) {
    if (held[v] || paths.SidesBegin(v) == paths.SidesEnd(v))
        return false;
    paths.Reset();
    paths.AddSource(v);
    const unsigned reached = paths.Grow(sides.piece[sides.polys[*paths.SidesBegin(v)][0]], &held);
    if (reached == kNoID)
        return false;
    CSubMesh::IDs path;
    paths.PathBack(reached, path);
    for (const unsigned e : path) {
        cuts.push_back(e);
        sides.cut[e] = 1;
        held[paths.End(e, 0)] = held[paths.End(e, 1)] = 1;
    }
    return true;
}

} // namespace

void CutToCones(const CSubMesh& island, CProgress& progress, CSubMesh::IDs& cuts, double limit,
                unsigned rounds) {
    progress.SetProgress(0);
    const unsigned nv = island.GetVertNB();
    SCutSides sides = MapCutSides(island, cuts);
    // A path from a vertex to the border of its piece leaves the pieces as they were.
    const SFlatteningTerms terms(island, sides);
    std::vector<char> held = HeldVerts(island, sides);
    CSidePaths paths(island, sides);
    CScaleFactors solver(terms);
    std::vector<double> u;
    for (unsigned round = 0; round < rounds; ++round) {
        if (IslandStopAsked(island) || !solver.Solve(held, u))
            break;
        // Only where the flattening grows (u > 0) around a cone (a positive defect): a cut's tip at a
        // saddle would have more than a full turn round it, and its two sides would overlap.
        double largest = 0;
        for (unsigned v = 0; v < nv; ++v)
            largest = std::max(largest, u[v]);
        progress.SetProgress(double(round + 1) / rounds);
        if (largest < limit)
            break;
        // The peaks: vertices whose u no neighbour passes, the highest first.
        std::vector<std::pair<double, unsigned>> peaks;
        for (unsigned v = 0; v < nv; ++v) {
            const double h = u[v];
            if (held[v] || h < std::max(limit, kPeakShare * largest) || terms.defect[v] <= 0)
                continue;
            bool peak = true;
            for (const unsigned* e = paths.SidesBegin(v); e != paths.SidesEnd(v) && peak; ++e) {
                const unsigned w = paths.End(*e, 0) == v ? paths.End(*e, 1) : paths.End(*e, 0);
                peak = u[w] < h || (u[w] == h && w > v);
            }
            if (peak)
                peaks.push_back({h, v});
        }
        std::sort(peaks.rbegin(), peaks.rend());
        if (peaks.size() > kConesPerRound)
            peaks.resize(kConesPerRound);
        for (const auto& [h, v] : peaks)
            CutToHeld(paths, sides, held, v, cuts);
    }
    progress.SetProgress(1);
}

} // namespace NOMD
