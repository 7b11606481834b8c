// Step safety, defect clusters, the unfold constraint set, the brush and the selection geometry.
#include "IslandTestUtil.h"
#include "ormundlib/kernels/SelectionGeometry.h"
#include "ormundlib/params/CBrush.h"
#include "ormundlib/params/CTaskOptimizeParams.h"
#include "ormundlib/params/CTaskUnfoldParams.h"
#include "ormundlib/solvers/CSymDirichlet.h"
#include "ormundlib/solvers/SUVConstraints.h"
#include "ormundlib/solvers/StepSafety.h"
#include "ormundlib/transform/CTransform2.h"

#include <gtest/gtest.h>

#include <cmath>

namespace NOMD::test {
namespace {

std::vector<CVector2> Points(std::initializer_list<std::pair<double, double>> p) {
    std::vector<CVector2> out;
    for (const auto& [x, y] : p)
        out.emplace_back(x, y);
    return out;
}

TEST(StepSafety, PolylineSelfIntersections) {
    struct SCase {
        const char* name;
        std::vector<CVector2> points;
        double tolerance;
        SegmentPairs expected;
    };
    const SCase cases[] = {
        {"square", Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 0.001, {}},
        {"figure eight", Points({{0, 0}, {1, 1}, {1, 0}, {0, 1}}), 0, {{0, 2}}},
        // Only the closing segment (4 -> 0) crosses another one, segment 1.
        {"closing segment", Points({{0, 0}, {1, 0}, {1, 1}, {3, 1}, {3, 0.25}}), 0, {{1, 4}}},
        // Segments 0 and 2 are 0.0005 apart: a pair within the tolerance, none without.
        {"near within tolerance",
         Points({{0, 0}, {1, 0}, {1, 0.2}, {0.5, 0.0005}, {0, 0.5}}),
         0.001,
         {{0, 2}, {0, 3}}},
        {"near without tolerance", Points({{0, 0}, {1, 0}, {1, 0.2}, {0.5, 0.0005}, {0, 0.5}}), 0, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentPairs pairs;
        EXPECT_EQ(FindPolylineSelfIntersections(c.points, pairs, c.tolerance), !c.expected.empty());
        EXPECT_EQ(pairs, c.expected);
    }
}

TEST(StepSafety, GridFindsWhatThePairTestFinds) {
    // A long zig-zag that folds back over itself.
    std::vector<CVector2> points;
    for (int i = 0; i < 400; ++i)
        points.emplace_back(std::cos(i * 0.05) * (1 + 0.3 * std::sin(i * 0.7)), std::sin(i * 0.11) * 0.8);
    SegmentPairs grid;
    FindPolylineSelfIntersections(points, grid, 0.01);
    SegmentPairs brute;
    const unsigned n = unsigned(points.size());
    for (unsigned b = 0; b < n; ++b)
        for (unsigned i = b + 2; i < n; ++i) {
            if (b == 0 && i == n - 1)
                continue;
            CVector2 at;
            const CVector2 &p0 = points[b], &p1 = points[(b + 1) % n], &q0 = points[i],
                           &q1 = points[(i + 1) % n];
            if (IntersectSegments2D(p0, p1, q0, q1, at) >= 0 || SegmentsDistance2D(p0, p1, q0, q1) < 0.01)
                brute.insert({b, i});
        }
    EXPECT_FALSE(brute.empty());
    EXPECT_EQ(grid, brute);
}

// Two triangles of a unit square sharing the diagonal 0-2.
struct SSquare {
    CMultiMeshUV mesh;
    SSquare() { Build(mesh, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, Loops({{0, 1, 2}, {0, 2, 3}})}); }
    CSubMesh& island() { return Island(mesh, 0); }
    CFVector UV() {
        CFVector uv(8);
        for (unsigned k = 0; k < 4; ++k)
            uv[2 * k] = island().GetVert(k).GetU(), uv[2 * k + 1] = island().GetVert(k).GetV();
        return uv;
    }
    // Island index of a mesh vertex.
    unsigned Sub(unsigned v) { return island().GetVertSubID(v); }
};

TEST(StepSafety, SearchSafeStepTrials) {
    SSquare s;
    const CFVector start = s.UV();
    CFVector out;
    std::vector<DefectCluster> clusters;
    // A target without defects is taken whole.
    CFVector moved = start;
    moved[2 * s.Sub(2)] += 0.2;
    EXPECT_EQ(SearchSafeStep(s.island(), out, moved, start, clusters, {}, {}, 0, kCheckFlips), 1.0);
    // Vertex 2 moved to (-1, -1) flips both triangles at full step; from 0.5 on... the trials go 1,
    // 0.5, 0.75 and the last good one stands.
    CFVector far = start;
    far[2 * s.Sub(2)] = -3, far[2 * s.Sub(2) + 1] = -3;
    const double t =
        SearchSafeStep(s.island(), out, far, start, clusters, {}, {}, 0, kCheckFlips | kGatherClusters);
    EXPECT_GT(t, 0.0);
    EXPECT_LT(t, 0.5);
    FlipSet flips;
    EXPECT_EQ(FindFlippedTriangles(s.island(), out, flips), 0u);
    EXPECT_FALSE(clusters.empty());
    // A flip present at the start and at every trial does not reduce the step.
    FlipSet known;
    FindFlippedTriangles(s.island(), far, known);
    EXPECT_EQ(SearchSafeStep(s.island(), out, far, far, clusters, {}, known, 0, kCheckFlips), 1.0);
}

TEST(SymDirichlet, DescendsWithoutFlipping) {
    SSquare s;
    const CFVector rest = s.UV();
    std::vector<CIsomap::CGeoTri2> shapes(s.island().GetTriNB());
    for (unsigned k = 0; k < shapes.size(); ++k)
        for (unsigned c = 0; c < 3; ++c) {
            const unsigned v = s.island().GetVertSubID(s.island().GetTri(k).GetVertID(c));
            shapes[k].P[c] = CVector2(rest[2 * v], rest[2 * v + 1]);
        }
    const CSymDirichlet energy(s.island(), shapes);
    EXPECT_NEAR(energy.Energy(rest), energy.Least(), 1e-12);
    // Vertex 2 pulled toward (-3, -3): the step stops exactly where the first triangle loses its area.
    CFVector dir(8);
    dir[2 * s.Sub(2)] = -4, dir[2 * s.Sub(2) + 1] = -4;
    const double longest = energy.MaxStep(rest, dir);
    ASSERT_GT(longest, 0.0);
    ASSERT_LT(longest, 1.0);
    CFVector at(8);
    FlipSet flips;
    for (const auto& [step, flipped] : {std::pair{0.999, false}, std::pair{1.001, true}}) {
        for (unsigned j = 0; j < 8; ++j)
            at[j] = rest[j] + step * longest * dir[j];
        EXPECT_EQ(FindFlippedTriangles(s.island(), at, flips) > 0, flipped) << step;
        EXPECT_EQ(std::isinf(energy.Energy(at)), flipped) << step;
    }
    // From a sheared layout the global steps, held at vertex 0 and kept short of flips, go down to the
    // rest shape without ever flipping.
    CFVector uv = rest, x, b;
    for (unsigned k = 0; k < 4; ++k)
        uv[2 * k] += 0.9 * uv[2 * k + 1];
    double e = energy.Energy(uv);
    for (int step = 0; step < 30; ++step) {
        CSMatrix M;
        energy.BuildSystem(uv, M, b);
        const unsigned a = s.Sub(0);
        M.AddCoeff(2 * a, 2 * a, 1e4), M.AddCoeff(2 * a + 1, 2 * a + 1, 1e4);
        b[2 * a] += 1e4 * uv[2 * a], b[2 * a + 1] += 1e4 * uv[2 * a + 1];
        ASSERT_EQ(M.Solve(x, b, true), CSMatrix::kSolved);
        for (unsigned j = 0; j < 8; ++j)
            dir[j] = x[j] - uv[j];
        const double t = std::min(1.0, 0.9 * energy.MaxStep(uv, dir));
        for (unsigned j = 0; j < 8; ++j)
            uv[j] += t * dir[j];
        ASSERT_EQ(FindFlippedTriangles(s.island(), uv, flips), 0u) << step;
        const double next = energy.Energy(uv);
        EXPECT_LE(next, e + 1e-12) << step;
        e = next;
    }
    EXPECT_NEAR(e, energy.Least(), 1e-6 * energy.Least());
}

TEST(StepSafety, ANarrowTargetStopsAStepOnlyWhereItMeets) {
    // A strip 1 long and 0.05 wide: its long sides lie nearer than the margin (0.1 of a side) in the
    // target itself, the island's own shape rather than a defect a step makes.
    CMultiMeshUV mesh;
    Build(mesh, {{{0, 0, 0}, {1, 0, 0}, {1, 0.05, 0}, {0, 0.05, 0}}, Loops({{0, 1, 2}, {0, 2, 3}})});
    CSubMesh& island = Island(mesh, 0);
    CFVector start(8), strip(8), bowTie(8);
    for (unsigned k = 0; k < 4; ++k) {
        const CVertexUV& v = island.GetVert(k);
        start[2 * k] = 2 * v.GetU(), start[2 * k + 1] = 10 * v.GetV(); // 2 by 0.5: no pair
        strip[2 * k] = v.GetU(), strip[2 * k + 1] = v.GetV();
    }
    // The same strip with one short side's ends swapped: the other sides cross.
    bowTie = strip;
    const unsigned a = island.GetVertSubID(2), b = island.GetVertSubID(3);
    std::swap(bowTie[2 * a], bowTie[2 * b]);
    const SegmentPairs none;
    CFVector out;
    std::vector<DefectCluster> clusters;
    EXPECT_EQ(SearchSafeStep(island, out, strip, start, clusters, none, {}, 0.1, kCheckBorder), 1.0);
    EXPECT_LT(SearchSafeStep(island, out, bowTie, start, clusters, none, {}, 0.1, kCheckBorder), 1.0);
    SegmentPairs meeting;
    EXPECT_EQ(FindBorderIntersections(island, out, meeting, 0), 0u);
    // From the strip, its long sides a pair known at the start: a target that makes them cross (one
    // end let down through the other side) is stopped all the same.
    SegmentPairs known;
    FindBorderIntersections(island, strip, known, 0.1 * 1.01);
    ASSERT_FALSE(known.empty());
    CFVector tilted = strip;
    tilted[2 * a + 1] = -0.05;
    EXPECT_LT(SearchSafeStep(island, out, tilted, strip, clusters, known, {}, 0.1, kCheckBorder), 1.0);
    EXPECT_EQ(FindBorderIntersections(island, out, meeting, 0), 0u);
}

TEST(StepSafety, MergeDefectClustersAndChains) {
    std::vector<DefectCluster> clusters{{9}};
    MergeDefectClusters({{1, 2, 3}, {3, 4, 5}}, clusters);
    ASSERT_EQ(clusters.size(), 2u);
    EXPECT_EQ(clusters[0], (DefectCluster{1, 2, 3, 4, 5}));
    EXPECT_EQ(clusters[1], (DefectCluster{9}));

    CMultiMeshUV mesh;
    Build(mesh, QuadGrid(3, 1));
    // Two runs of the bottom row's edges: 0-1-2 joined, and the far top edge alone.
    std::unordered_set<unsigned> ids;
    auto edge = [&](unsigned a, unsigned b) { return mesh.GetVert(a).GetEdgeIDTo(b); };
    ids = {edge(0, 1), edge(1, 2), edge(6, 7)};
    std::vector<std::vector<unsigned>> chains;
    GroupConnectedEdges(mesh, ids, chains);
    EXPECT_TRUE(ids.empty());
    ASSERT_EQ(chains.size(), 2u);
    EXPECT_EQ(chains[0].size() + chains[1].size(), 3u);
}

TEST(Constraints, AnchorsOfAFreeIsland) {
    CMultiMeshUV mesh;
    Build(mesh, QuadGrid(3, 3));
    CSubMesh& island = Island(mesh, 0);
    const unsigned n = island.GetVertNB();
    SUVConstraints strict;
    strict.Init(island, 1, "");
    strict.AddAnchors(1e-6, false);
    ASSERT_EQ(strict.constraints.size(), 4u);
    const int second = int(1 + n / 2);
    const int expectedVars[] = {0, 1, 2 * second, 2 * second + 1};
    for (int k = 0; k < 4; ++k) {
        const SUVConstraint& c = strict.constraints[std::size_t(k)];
        EXPECT_EQ(c.first, expectedVars[k]);
        const double t = strict.targets[std::size_t(c.first)];
        EXPECT_LE(std::fabs(c.value - t), t == 0 ? 1e-6 : 1e-6 * std::fabs(t));
    }
    EXPECT_EQ(strict.anchor, 0);

    SUVConstraints relaxed;
    relaxed.Init(island, 1, "");
    relaxed.AddAnchors(1e-30, true);
    ASSERT_EQ(relaxed.constraints.size(), 2u);
    EXPECT_EQ(relaxed.constraints[0].first / 2, relaxed.constraints[1].first / 2);

    // Two fully pinned vertices: no anchor pins, the anchor the last of them.
    island.GetVert(2).flags |= MeshFlags::kVertPinned;
    island.GetVert(5).flags |= MeshFlags::kVertPinned;
    SUVConstraints pinned;
    pinned.Init(island, 1, "");
    pinned.AddAnchors(1e-6, false);
    EXPECT_TRUE(pinned.constraints.empty());
    EXPECT_EQ(pinned.fullyPinned, 2);
    EXPECT_EQ(pinned.anchor, 5);
}

TEST(Constraints, BlendAndPinMap) {
    SSquare s;
    SUVConstraints c;
    c.Init(s.island(), 1, "");
    c.weights = {1, 0, 0.5, 0, 0, 0, 0, 0};
    CSMatrix M;
    M.Init(8, 8, 0);
    for (unsigned j = 0; j < 8; ++j)
        M.AddCoeff(j, j, 2.0), M.AddCoeff(j, (j + 1) % 8, 1.0);
    c.BlendMatrix(M);
    CFVector b(8);
    b[0] = 5, b[2] = 4;
    c.BlendRhs(b);
    EXPECT_EQ(M.GetColumn(0)[0].value, 1.0); // x0 = target
    EXPECT_EQ(M.GetColumn(1)[0].value, 0.0); // (0, 1) scaled by 1 - 1
    EXPECT_EQ(b[0], c.targets[0]);
    EXPECT_EQ(M.GetColumn(2)[1].value, 1.5); // halved, plus 0.5 on the diagonal
    EXPECT_EQ(b[2], 2 + 0.5 * c.targets[2]);

    // A pin map of the wrong length is not used.
    s.island().Add("Pins", CRef(std::vector<double>{1, 1}, none));
    SUVConstraints mapped;
    mapped.Init(s.island(), 1, "Pins");
    EXPECT_TRUE(mapped.pinMapRefused);
    EXPECT_EQ(mapped.fullyPinned, 0);
}

TEST(Constraints, RotationEstimateWrapsRoundPi) {
    SSquare s;
    SUVConstraints c;
    c.Init(s.island(), 1, "");
    c.anchor = 0;
    c.SavePlacement(s.island());
    // Turning the island by 0.3 is undone by the estimate.
    const std::vector<double> before = c.savedAngles;
    s.island().Transform(CRot2(0.3, 0, 0));
    c.savedCentre = CVector2(0.5, 0.5);
    c.savedSurface = s.island().GetDouble("SurfUV");
    c.RestorePlacement(s.island(), false, true, false);
    SUVConstraints again;
    again.Init(s.island(), 1, "");
    again.anchor = 0;
    again.SavePlacement(s.island());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(std::remainder(again.savedAngles[i] - before[i], 2 * M_PI), 0, 1e-12);
}

TEST(Brush, FallOffInsideAndStrokes) {
    struct SCase {
        double d, r;
        int type;
        double expected;
    };
    const SCase cases[] = {
        {0.5, 1, CBrush::Linear, 0.5},         {1, 1, CBrush::Constant, 1},
        {1.5, 1, CBrush::Spherical, 0},        {0, 1, CBrush::Gaussian, 1},
        {1, 1, CBrush::Gaussian, 0},           {2, 1, CBrush::Gaussian, std::exp(-16.0) - 2 * std::exp(-4.0)},
        {std::nan(""), 1, CBrush::Constant, 0}};
    for (const SCase& c : cases)
        EXPECT_NEAR(CBrush::FallOff(c.d, c.r, c.type), c.expected, 1e-15) << c.type << " " << c.d;
    for (const int bad : {6, -1})
        EXPECT_THROW(CBrush::FallOff(0.5, 1, bad), CEx);

    const CBrush plain;
    EXPECT_EQ(plain.GetRadius(), 1.0);
    EXPECT_EQ(plain.GetPressure(), 1.0);
    EXPECT_EQ(plain.GetInt("ProfileType"), CBrush::Gaussian);
    EXPECT_FALSE(plain.Exists("Value"));
    double d = 0;
    EXPECT_FALSE(plain.IsInside(CVector3(1, 0, 0), d)); // on the sphere: not inside
    EXPECT_EQ(d, 1.0);

    CBrush pyramid;
    pyramid.Add("PyramidalFrustum.Apex", CRef(CVector3(0, 0, 10), none));
    EXPECT_TRUE(pyramid.IsInside(CVector3(0.5, 0, 100), d));
    EXPECT_DOUBLE_EQ(d, 0.5);
    EXPECT_FALSE(pyramid.IsInside(CVector3(2, 0, 0), d));

    CVal params(VT_TABLE, none);
    CTaskUnfoldParams::AddBrushTouch(params, plain);
    CTaskUnfoldParams::AddBrushTouch(params, pyramid);
    EXPECT_TRUE(params.Exists("BrushStroke.Brush0"));
    EXPECT_TRUE(params.Exists("BrushStroke.Brush1.PyramidalFrustum"));
    CVal off(VT_TABLE, none);
    off.Add("BrushStroke", CRef(false, none));
    CTaskUnfoldParams::AddBrushTouch(off, plain);
    EXPECT_TRUE(off.Exists("BrushStroke.Brush0"));
    CVal offOptimize(VT_TABLE, none);
    offOptimize.Add("BrushStroke", CRef(false, none));
    EXPECT_THROW(CTaskOptimizeParams::AddBrushTouch(offOptimize, plain), CVal::CExBadType);
}

TEST(SelectionGeometry, SegmentsAxisAndFrustum) {
    CVector2 at;
    double t = 0, u = 0;
    EXPECT_EQ(SegmentIntersection2D({0, 0}, {2, 0}, {1, 0}, {3, 0}, at, t, u), kSegParallel);
    EXPECT_EQ(at, CVector2(0, 0));
    EXPECT_EQ(SegmentIntersection2D({0, 0}, {1, 1}, {0, 0}, {1, -1}, at, t, u), kSegAtA);
    EXPECT_EQ(SegmentIntersection2D({-1, 0}, {1, 0}, {0, 0}, {0, 1}, at, t, u), kSegAtC);
    EXPECT_EQ(SegmentsDistance2D({0, 0}, {1, 0}, {2, 1}, {3, 1}), 3.4028234663852886e38);
    bool outside = true;
    EXPECT_EQ(ProjectOnAxis({1, 2, 3}, {1, 2, 3}, {5, 5, 5}, outside), CVector3(1, 2, 3));
    EXPECT_FALSE(outside);
    CVector3 perp;
    CVector3(0, 0, 1).GetPerpendicular(perp);
    EXPECT_EQ(perp, CVector3(1, 0, 0));
    CVector3(1, 0, 0).GetPerpendicular(perp);
    EXPECT_EQ(perp, CVector3(0, 1, 0));
    CVector3(0, 0, 0).GetPerpendicular(perp);
    EXPECT_EQ(perp, CVector3(0, 1, 0));

    const SPyramidalFrustum f({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {0, 0, 1}, {0, 0, 4}, 2);
    EXPECT_TRUE(f.Contains({0.2, 0.2, 0}, true));     // on the section plane
    EXPECT_FALSE(f.Contains({0.2, 0.2, -0.1}, true)); // behind it
    EXPECT_TRUE(f.Contains({0.5, 0, 1}, true));
    EXPECT_FALSE(f.Contains({0.9, 0, 1.5}, true)); // outside the narrowing sides
}

} // namespace
} // namespace NOMD::test
