// What the guarded solves promise, through the entry object: the same layout at any unit, no flip and
// no crossing on a ring whose flattening runs over itself, no new defect from existing UVs (a
// mirrored island stays mirrored), and hostile coordinates refused by name or unfolded soundly.
#include "UnfoldEngineUtil.h"
#include "ormundlib/quality/ExactPredicates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace NOMD::test {
namespace {

CRef OptimizeParams(int iterations) {
    CRef p(VT_TABLE, none);
    p->Add("TriangleFlips", CRef(true, none));
    p->Add("BorderIntersection", CRef(true, none));
    p->Add("Iterations", CRef(iterations, none));
    return p;
}

// Per non-fill-in triangle of the mesh, the sign of its UV orientation.
std::vector<int> Orientations(CMultiMeshUV& mesh) {
    std::vector<int> out;
    for (unsigned t = 0; t < mesh.GetTriNB(); ++t) {
        const CTriUV& tri = mesh.GetTri(t);
        if (tri.HasFlags(MeshFlags::kTriFillIn))
            continue;
        CVector2 p[3];
        for (unsigned k = 0; k < 3; ++k)
            p[k] = CVector2(tri.GetVert(k).GetU(), tri.GetVert(k).GetV());
        out.push_back(Orient2D(p[0], p[1], p[2]));
    }
    return out;
}

TEST(UnfoldGuards, SameLayoutUpToScaleAtAnyUnit) {
    // A ring whose guards work hard, and a hemisphere that flattens soundly at once.
    for (const SCutMesh& m : {SaddleRing(), PolarDisk(8, 24, true)}) {
        std::vector<CVector2> reference;
        for (const double scale : {1.0, 1e-3, 1e4}) {
            SCOPED_TRACE(scale);
            SEngine s(Scaled(m, scale));
            s.Run("Unfold", UnfoldParams(1));
            const SLayoutMeasures q = Measure(s.mesh());
            EXPECT_EQ(q.flips + q.crossings, 0u);
            std::vector<CVector2> uv;
            for (const CVector3& p : s.UVW())
                uv.push_back(CVector2(p.x, p.y) * (1 / scale));
            if (reference.empty()) {
                reference = uv;
                continue;
            }
            double size = 0, apart = 0;
            for (std::size_t i = 0; i < uv.size(); ++i) {
                size = std::max(size, (reference[i] - reference[0]).Norm());
                apart = std::max(apart, (uv[i] - reference[i]).Norm());
            }
            EXPECT_LT(apart, 1e-6 * size);
        }
    }
}

TEST(UnfoldGuards, RingRunningOverItselfUnfoldsWithoutCrossing) {
    SEngine free(SaddleRing());
    free.Run("Unfold", UnfoldParams(-1, false));
    const SLayoutMeasures flat = Measure(free.mesh());
    ASSERT_GT(flat.crossings, 0u); // the flattening itself runs over itself
    SEngine guarded(SaddleRing());
    guarded.Run("Unfold", UnfoldParams(1));
    const SLayoutMeasures m = Measure(guarded.mesh());
    EXPECT_EQ(m.flips, 0u);
    EXPECT_EQ(m.crossings, 0u);
    EXPECT_EQ(m.degenerate, 0u);
    // Relaxed from where the straight move from the round start stopped, toward the flattening's
    // triangles: a single step of it leaves some 6 degrees, the relaxation about 4.
    EXPECT_LT(m.angleMean, 0.09);
}

TEST(OptimizeGuards, ExistingUVsGainNoFlipAndNoCrossing) {
    // Three islands side by side: a flat grid with a vertex pushed over its neighbours (two flipped
    // triangles), a mirrored hemisphere layout, and the saddle ring flattened as it is (its border
    // runs over itself).
    SCutMesh grid = PolarDisk(4, 12, false);
    SCutMesh mirrored = PolarDisk(5, 16, true);
    SCutMesh ring = SaddleRing();
    for (SCutMesh* m : {&grid, &mirrored, &ring})
        for (std::size_t i = 0; i < m->uvw.size(); i += 3)
            m->uvw[i + 2] = 0;
    grid.uvw[3 * 2] += 0.5; // a vertex of the first ring past the pole
    for (std::size_t i = 0; i < mirrored.uvw.size(); i += 3)
        mirrored.uvw[i] = -mirrored.uvw[i] + 4;
    {
        SEngine flatten(ring);
        flatten.Run("Unfold", UnfoldParams(-1, false));
        CRef query(VT_TABLE, none);
        query->Add("Data.UseImportedUVWPolygons", CRef(true, none));
        ring.uvw = flatten.Run("Export", query)->GetDoubles("Data.CoordsUVW");
        for (std::size_t i = 0; i < ring.uvw.size(); i += 3)
            ring.uvw[i] += 10;
    }
    SCutMesh all;
    for (const SCutMesh* m : {&grid, &mirrored, &ring}) {
        const int positions = int(all.xyz.size() / 3), texs = int(all.uvw.size() / 3);
        all.xyz.insert(all.xyz.end(), m->xyz.begin(), m->xyz.end());
        all.uvw.insert(all.uvw.end(), m->uvw.begin(), m->uvw.end());
        for (const int t : m->tris)
            all.tris.push_back(t + positions);
        for (const int t : m->texIDs)
            all.texIDs.push_back(t + texs);
    }
    SEngine s(all);
    const SLayoutMeasures before = Measure(s.mesh());
    const std::vector<int> was = Orientations(s.mesh());
    ASSERT_GT(before.crossings, 0u);
    ASSERT_GT(std::count(was.begin(), was.begin() + std::ptrdiff_t(grid.tris.size() / 3), -1), 0);
    s.Run("Optimize", OptimizeParams(5));
    const SLayoutMeasures after = Measure(s.mesh());
    const std::vector<int> now = Orientations(s.mesh());
    ASSERT_EQ(now.size(), was.size());
    // Each island keeps its handedness: a triangle only turns from against its island to with it.
    const std::size_t gridTris = grid.tris.size() / 3, mirroredTris = mirrored.tris.size() / 3;
    for (std::size_t t = 0; t < now.size(); ++t) {
        const int island = t < gridTris ? 1 : t < gridTris + mirroredTris ? -1 : 1;
        if (now[t] != was[t]) {
            EXPECT_EQ(now[t], island) << t;
        }
        if (t >= gridTris && t < gridTris + mirroredTris) {
            EXPECT_EQ(now[t], -1) << t;
        }
    }
    EXPECT_LE(after.crossings, before.crossings);
    EXPECT_LT(IsometricEnergyOf(s.mesh()), IsometricEnergyOf(SEngine(all).mesh()));
}

TEST(UnfoldGuards, HostileCoordinatesAreNamedOrUnfoldedSoundly) {
    SCutMesh tri;
    tri.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    tri.tris = tri.texIDs = {0, 1, 2};
    tri.UVWFromPositions();
    struct SCase {
        const char* name;
        double value;
        const char* named;
    } refused[] = {
        {"1e80", 1e80, "position 1 has the coordinate 1e+80, beyond the 1e70 the engine computes with"},
        {"1e160", 1e160, "position 1 has the coordinate 1e+160"},
        {"NaN", std::numeric_limits<double>::quiet_NaN(),
         "position 1 has the coordinate nan, not a finite number"},
    };
    for (const SCase& c : refused) {
        SCOPED_TRACE(c.name);
        SCutMesh m = tri;
        m.xyz[3] = c.value;
        SEngine s(m);
        EXPECT_EQ(COrmundAPI::GetErrorCode(s.imported), 2);
        EXPECT_NE(COrmundAPI::GetErrorString(s.imported).find(c.named), std::string::npos)
            << COrmundAPI::GetErrorString(s.imported);
    }
    // A unit triangle 1e30 away from another unfolds as the near one does: no collapse, no NaN.
    SCutMesh far = tri;
    for (const double c : {1e30, 0.0, 0.0, 1e30, 1.0, 0.0, 1e30, 0.0, 1.0})
        far.xyz.push_back(c);
    far.tris = far.texIDs = {0, 1, 2, 3, 4, 5};
    far.UVWFromPositions();
    SEngine s(far);
    ASSERT_FALSE(COrmundAPI::HasError(s.imported));
    s.Run("Unfold", UnfoldParams(1));
    const SLayoutMeasures m = Measure(s.mesh());
    EXPECT_EQ(m.islands, 2u);
    EXPECT_EQ(m.degenerate, 0u);
    EXPECT_EQ(m.flips, 0u);
    EXPECT_LT(m.angleMean, 1e-9);
    EXPECT_LT(m.areaMean, 1e-9);
}

} // namespace
} // namespace NOMD::test
