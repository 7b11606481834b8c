// Statistics of the mesh with islands: values without islands, the floors, what recomputes them.

#include "IslandTestUtil.h"
#include "ormundlib/math/MathConst.h"

#include <gtest/gtest.h>

using namespace NOMD;
using namespace NOMD::test;

namespace {

// Replaces the island's computed member by a plain value.
void Fake(CSubMesh& island, const char* member, double value) {
    // The plain value takes the place of the island's computation, so the geometry no longer
    // matters and the mesh's totals combine exactly the numbers of the test case.
    CRef plain(value, none);
    plain->SetParent(&island);
    island.SetRef(member) = plain;
}

TEST(MeshStatistics, WithoutIslands) {
    CMultiMeshUV m;
    EXPECT_FALSE(m.GetBox3D("BBox3D").GetIsSet());
    EXPECT_FALSE(m.GetBox3D("BBoxUV").GetIsSet());
    EXPECT_EQ(m.GetDouble("Surf3D"), 0);
    EXPECT_EQ(m.GetDouble("SurfUV"), 0);
    EXPECT_EQ(m.GetDouble("SMax"), 1);
    // With no island to lower it, a minimum keeps its starting value, whereas SMax and SAvg fall
    // back to 1.
    EXPECT_EQ(m.GetDouble("SMin"), kLargestDouble);
    EXPECT_EQ(m.GetDouble("SAvg"), 1);
    EXPECT_EQ(m.GetDouble("SNormMax"), 0);
    EXPECT_EQ(m.GetDouble("SNormMin"), kLargestDouble);
    EXPECT_EQ(m.GetInt("NonFillInPolysNB"), 0);
    EXPECT_EQ(m.GetInt("SizeInMem"), 56);
}

TEST(MeshStatistics, FloorsOfIslandValues) {
    struct SCase {
        const char* name;
        // One entry per island. The capitalised fields below are the values expected of the whole
        // mesh.
        double smax[2], smin[2], savg[2], surfUV[2];
        double SMax, SMin, SAvg, SNormMax, SNormMin;
    };
    // The mean is weighted by UV surface: (1 * 1 + 3 * 3) / 4 = 2.5 in the last case, and the
    // normalised values divide by it, 4 / 2.5 = 1.6 and 0.5 / 2.5 = 0.2. Without any surface the
    // mean is 1. A negative maximum gives SMax 1 but SNormMax 0. A zero minimum gives SMin 1,
    // while SNormMin keeps the 0.
    const std::vector<SCase> cases = {
        {"every SMax negative", {-2, -1}, {1, 2}, {1, 1}, {1, 1}, 1, 1, 1, 0, 1},
        {"an SMin of zero", {1, 1}, {0, 2}, {1, 1}, {1, 1}, 1, 1, 1, 1, 0},
        {"no UV surface", {1, 3}, {1, 2}, {4, 2}, {0, 0}, 3, 1, 1, 3, 1},
        {"weighted mean", {2, 4}, {0.5, 3}, {1, 3}, {1, 3}, 4, 0.5, 2.5, 1.6, 0.2},
    };
    for (const SCase& c : cases) {
        CMultiMeshUV m;
        // The offset of 5 keeps the two quads apart, so the build makes two islands.
        Build(m, Join(QuadGrid(1, 1), QuadGrid(1, 1), CVector3(5, 0, 0)));
        for (unsigned i = 0; i < 2; ++i) {
            CSubMesh& island = Island(m, i);
            Fake(island, "SMax", c.smax[i]);
            Fake(island, "SMin", c.smin[i]);
            Fake(island, "SAvg", c.savg[i]);
            Fake(island, "SurfUV", c.surfUV[i]);
        }
        EXPECT_DOUBLE_EQ(m.GetDouble("SMax"), c.SMax) << c.name;
        EXPECT_DOUBLE_EQ(m.GetDouble("SMin"), c.SMin) << c.name;
        EXPECT_DOUBLE_EQ(m.GetDouble("SAvg"), c.SAvg) << c.name;
        EXPECT_DOUBLE_EQ(m.GetDouble("SNormMax"), c.SNormMax) << c.name;
        EXPECT_DOUBLE_EQ(m.GetDouble("SNormMin"), c.SNormMin) << c.name;
    }
}

TEST(MeshStatistics, WhatRecomputesThem) {
    CMultiMeshUV m;
    Build(m, QuadGrid(2, 2));
    // Brings the member up to date first and returns a query that does not refresh it. The name is
    // captured by value because the parameter is gone when the query runs.
    const auto upToDate = [&](const char* name) {
        m.Get(name).UpdateIfNeeded();
        return [&m, name] { return m.Get(name).IsUpToDate(); };
    };
    const auto polys = upToDate("NonFillInPolysNB"), size = upToDate("SizeInMem"), surf = upToDate("SurfUV"),
               box = upToDate("BBoxUV"), smax = upToDate("SMax"), normMin = upToDate("SNormMin");
    const double before = m.GetDouble("SurfUV");
    // Pulls a corner of the grid outwards in UV only. Surfaces, boxes and stretch go stale, but
    // the number of polygons and the memory do not depend on coordinates.
    m.GetVert(0).SetUVW(CVector3(-1, -1, 0));
    EXPECT_FALSE(surf());
    EXPECT_FALSE(box());
    EXPECT_FALSE(smax());
    EXPECT_FALSE(normMin());
    EXPECT_TRUE(polys());
    EXPECT_TRUE(size());
    EXPECT_GT(m.GetDouble("SurfUV"), before);

    CMVector<2, unsigned> tris;
    CMVector<6, unsigned> edges;
    // A regular polygon, not a fill-in, so it counts: 4 + 1 = 5.
    m.InsertPolygon(Loop({0, 1, 4}), false, false, tris, edges);
    EXPECT_FALSE(polys());
    EXPECT_FALSE(size());
    EXPECT_EQ(m.GetInt("NonFillInPolysNB"), 5);

    // "Quality" is recomputed on every read, even when nothing told the mesh.
    EXPECT_EQ(m.GetInt("Quality.NumSelectedVert"), 0);
    // The flag is written directly and sends no notification.
    m.GetVert(3).flags |= MeshFlags::kSelected;
    EXPECT_EQ(m.GetInt("Quality.NumSelectedVert"), 1);
}

TEST(MeshStatistics, FollowTheIslandsAcrossARebuild) {
    // An open tube with one rim filled; cutting it along a side leaves a strip without a hole, one
    // island as before, and the filled rim's area must leave the surface.
    CMultiMeshUV m;
    Build(m, SquareTube());
    // Four sides of area sqrt(2) each; the filled rim adds 2 until the cut.
    const double sides = 4 * std::sqrt(2.0);
    EXPECT_DOUBLE_EQ(m.GetDouble("Surf3D"), sides + 2);
    CProgress progress;
    m.CutOrWeldEdges(progress, {m.GetEdgeID(0, 4)}, true);
    ASSERT_EQ(m.GetIslandNB(), 1u);
    EXPECT_EQ(m.GetPolyNB(), 4u);
    EXPECT_DOUBLE_EQ(m.GetDouble("Surf3D"), sides);
}

TEST(MeshStatistics, ABadIslandValueRaisesAndIsRetried) {
    CMultiMeshUV m;
    Build(m, QuadGrid(1, 1));
    CSubMesh& island = Island(m, 0);
    CRef text(std::string("wide"), none);
    // Text where a number is expected: reading the mesh's SMax must fail and name the member and
    // the wanted type.
    island.SetRef("SMax") = text;
    try {
        m.GetDouble("SMax");
        FAIL();
    } catch (const CVal::CExBadType& e) {
        EXPECT_EQ(e.path, "SMax");
        EXPECT_EQ(e.expected, VT_DOUBLE);
    }
    // The failed read must not count as a finished computation, or this valid value would never be
    // picked up.
    Fake(island, "SMax", 3);
    EXPECT_DOUBLE_EQ(m.GetDouble("SMax"), 3);
}

} // namespace
