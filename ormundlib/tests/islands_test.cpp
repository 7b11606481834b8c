// Islands of the mesh with islands: partition, frontier loops, fill-in polygons, measures, island
// access, notifications and copies.

#include "IslandTestUtil.h"
#include "ormundlib/islands/CSubMeshGroup.h"
#include "ormundlib/math/MathConst.h"
#include "ormundlib/transform/CTransform2.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NOMD;
using namespace NOMD::test;

namespace {

// Built without the repair pass, so that edge sharing stays as given.
void BuildRaw(CMultiMeshUV& m, const SSoup& s) {
    CProgress progress;
    m.CMeshUV::Build(progress, s.positions, s.polygons);
}

TEST(Islands, GridWithHoleHasOneIslandOneOpeningAndAFillInPolygon) {
    CMultiMeshUV m;
    Build(m, GridWithHole(4, 4, 1, 3, 1, 3));
    ASSERT_TRUE(IslandInvariants(m));
    ASSERT_EQ(m.GetIslandNB(), 1u);
    CSubMesh& island = Island(m, 0);
    EXPECT_EQ(island.GetLoopStarts().size(), 2u);
    EXPECT_EQ(island.GetVertsOnOpening().size(), 16u); // the outer border is the longer loop
    EXPECT_TRUE(island.HasFrontier());
    ASSERT_EQ(m.GetPolyNB(), 13u);
    const CPolyUV& fill = m.GetPoly(12);
    EXPECT_TRUE(fill.HasFlags(MeshFlags::kPolyFillIn));
    EXPECT_EQ(fill.GetVertNB(), 8u);
    EXPECT_EQ(island.GetPolyNB(), 13u);
    EXPECT_EQ(m.GetIslandTriNB(0), 24u + 6u);
    for (unsigned e = 0; e < fill.GetVertNB(); ++e)
        EXPECT_TRUE(fill.GetEdge(e).HasFlags(MeshFlags::kEdgeOpening));

    // The fill-in triangles count into the surfaces.
    EXPECT_DOUBLE_EQ(island.GetDouble("Surf3D"), 16);
    EXPECT_DOUBLE_EQ(island.GetDouble("SurfUV"), 16);
    EXPECT_DOUBLE_EQ(island.GetDouble("SAvg"), 1);
    EXPECT_EQ(island.GetBox3D("BBox3D"), CBox3D(0, 4, 0, 4, 0, 0));
    std::vector<CVector2> outline;
    island.GetOutline(outline);
    EXPECT_EQ(outline.size(), 16u);

    EXPECT_EQ(m.GetInt("NonFillInPolysNB"), 12);
    EXPECT_DOUBLE_EQ(m.GetDouble("Surf3D"), 16);
    EXPECT_DOUBLE_EQ(m.GetDouble("Quality.TotalBorderL3D"), 16); // the filled hole is no border
    EXPECT_DOUBLE_EQ(m.GetDouble("Quality.SPlus"), 1);
    EXPECT_DOUBLE_EQ(m.GetDouble("Quality.SMinus"), 0);

    // Doubling the UVs doubles every scale; the relative ones stay.
    m.TransformIslands(CScale2(2, 0, 0));
    EXPECT_DOUBLE_EQ(island.GetDouble("SurfUV"), 64);
    for (const char* s : {"SAvg", "SMax", "SMin"}) {
        EXPECT_DOUBLE_EQ(island.GetDouble(s), 2) << s;
        EXPECT_DOUBLE_EQ(m.GetDouble(s), 2) << s;
    }
    EXPECT_DOUBLE_EQ(m.GetDouble("SNormMax"), 1);
    EXPECT_DOUBLE_EQ(m.GetDouble("SNormMin"), 1);
    EXPECT_DOUBLE_EQ(m.GetDouble("Quality.TotalBorderLUV"), 32);
    EXPECT_EQ(m.GetBox3D("BBoxUV"), CBox3D(0, 8, 0, 8, 0, 0));
}

TEST(Islands, PartitionCases) {
    struct SCase {
        const char* name;
        SSoup soup;
        std::vector<std::vector<unsigned>> islandTris;
    };
    const std::vector<CVector3> seven = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5, 0, 0},
                                         {6, 0, 0}, {6, 1, 0}, {0, 1, 0}};
    const std::vector<SCase> cases = {
        {"vertex only", {seven, Loops({{0, 1, 2}, {2, 6, 3}})}, {{0}, {1}}},
        {"numbered by smallest triangle", {seven, Loops({{0, 1, 2}, {3, 4, 5}, {0, 2, 6}})}, {{0, 2}, {1}}},
        {"third triangle on the joining edge",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}}, Loops({{0, 1, 2}, {1, 0, 3}, {0, 1, 4}})},
         {{0}, {1}, {2}}},
    };
    for (const SCase& c : cases) {
        CMultiMeshUV m;
        BuildRaw(m, c.soup);
        m.PartitionTriangles();
        EXPECT_EQ(m.GetIslandTris(), c.islandTris) << c.name;
    }
    // The shared vertex is listed by the island of the smaller first triangle only. The fans of a
    // vertex shared this way cannot be ordered, which ends the rebuild after the islands are made.
    CMultiMeshUV m;
    BuildRaw(m, cases[0].soup);
    EXPECT_THROW(m.RebuildIslands(), CCodeEx);
    ASSERT_EQ(m.GetIslandNB(), 2u);
    EXPECT_TRUE(IslandInvariants(m));
    EXPECT_EQ(m.GetVertIslandMap()[2].island, 0u);
    EXPECT_EQ(Island(m, 1).GetVertNB(), 2u);
}

TEST(Islands, EmptyMeshAndEdgelessPolygons) {
    CMultiMeshUV empty;
    empty.RebuildIslands();
    EXPECT_EQ(empty.GetIslandNB(), 0u);
    EXPECT_TRUE(empty.GetInts("RootGroup.IslandIDs").empty());

    CMultiMeshUV m;
    CProgress progress;
    m.CMeshUV::Build(progress, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, Loops({{0, 1, 2}}));
    CMVector<2, unsigned> tris;
    CMVector<6, unsigned> edges;
    const unsigned bare = m.InsertPolygon(CMeshUV::VertIDs(), false, false, tris, edges);
    m.RebuildIslands();
    ASSERT_EQ(m.GetIslandNB(), 2u);
    const CSubMesh& last = Island(m, 1);
    EXPECT_EQ(last.GetVertNB() + last.GetEdgeNB() + last.GetTriNB(), 0u);
    EXPECT_EQ(last.GetPolyIDs(), std::vector<unsigned>{bare});
    EXPECT_TRUE(IslandInvariants(m));
}

TEST(Islands, ClosedIslandAndEqualLoops) {
    CMultiMeshUV sphere;
    Build(sphere, QuadSphere(3));
    ASSERT_EQ(sphere.GetIslandNB(), 1u);
    CSubMesh& closed = Island(sphere, 0);
    EXPECT_FALSE(closed.HasFrontier());
    EXPECT_TRUE(closed.GetVertsOnOpening().empty());
    std::vector<CVector2> outline;
    closed.GetOutline(outline);
    const CBox3D uv = closed.GetBox3D("BBoxUV");
    EXPECT_EQ(outline, (std::vector<CVector2>{
                           {uv.xmin, uv.ymin}, {uv.xmax, uv.ymin}, {uv.xmax, uv.ymax}, {uv.xmin, uv.ymax}}));
    EXPECT_EQ(closed.CompFrontierBBox(), uv);

    // An open tube: both rims have the same length, the lower start SubID is the opening.
    CMultiMeshUV m;
    Build(m, SquareTube());
    CSubMesh& island = Island(m, 0);
    ASSERT_EQ(island.GetLoopStarts().size(), 2u);
    EXPECT_EQ(island.FindOpeningEdgeSubID(island.GetLoopStarts()), island.GetLoopStarts()[0]);
    EXPECT_EQ(m.GetPolyNB(), 5u); // the other rim is filled
}

TEST(Islands, ScaleOfDegenerateAndStretchedPolygons) {
    // A quad of zero 3D area next to a regular one: its triangles get -1, which the statistics skip.
    CMultiMeshUV m;
    Build(m, QuadGrid(2, 1));
    CSubMesh& island = Island(m, 0);
    for (unsigned v = 0; v < m.GetVertNB(); ++v)
        if (m.GetVert(v).XYZ.x > 1.5)
            m.GetVert(v).SetXYZ(CVector3(1, m.GetVert(v).XYZ.y, 0));
    std::vector<double> s = island.GetDoubles("TrisS");
    EXPECT_EQ(std::count(s.begin(), s.end(), -1.0), 2);
    EXPECT_DOUBLE_EQ(island.GetDouble("SMin"), 1);
    EXPECT_DOUBLE_EQ(island.GetDouble("SAvg"), 1);

    // Every polygon degenerate: nothing positive.
    for (unsigned v = 0; v < m.GetVertNB(); ++v)
        m.GetVert(v).SetXYZ(CVector3());
    EXPECT_DOUBLE_EQ(island.GetDouble("SAvg"), 0);
    EXPECT_DOUBLE_EQ(island.GetDouble("SMax"), 0);
    EXPECT_DOUBLE_EQ(island.GetDouble("SMin"), kLargestDouble);

    // A scale above three times the island's overall scale counts as that: the last of ten quads
    // stretched 400 times in UV.
    CMultiMeshUV g;
    Build(g, QuadGrid(10, 1));
    for (unsigned v = 0; v < g.GetVertNB(); ++v)
        if (g.GetVert(v).UVW.x > 9.5)
            g.GetVert(v).SetUVW(CVector3(409, g.GetVert(v).UVW.y, 0));
    CSubMesh& stretched = Island(g, 0);
    const double c = std::sqrt(stretched.GetDouble("SurfUV") / stretched.GetDouble("Surf3D"));
    ASSERT_LT(3 * c, 20);
    EXPECT_DOUBLE_EQ(stretched.GetDouble("SMax"), 20);
    EXPECT_DOUBLE_EQ(stretched.GetDouble("SAvg"), (18 + 2 * 3 * c) / 20);
}

TEST(Islands, NotificationsStepOnlyTheIslandThatMoved) {
    CMultiMeshUV m;
    Build(m, Join(QuadGrid(1, 1), QuadGrid(1, 1), CVector3(5, 0, 0)));
    ASSERT_EQ(m.GetIslandNB(), 2u);
    const double before0 = Island(m, 0).GetDouble("SurfUV"), before1 = Island(m, 1).GetDouble("SurfUV");
    const CVersion stamp1 = Island(m, 1).Get("UVCoords").GetVersion();
    m.GetVert(Island(m, 0).GetVertIDs()[0]).SetUVW(CVector3(-1, -1, 0));
    EXPECT_NE(Island(m, 0).GetDouble("SurfUV"), before0);
    EXPECT_EQ(Island(m, 1).Get("UVCoords").GetVersion(), stamp1);
    EXPECT_DOUBLE_EQ(Island(m, 1).GetDouble("SurfUV"), before1);

    // Setting the current value again steps nothing.
    const CVersion stamp0 = Island(m, 0).Get("UVCoords").GetVersion();
    m.GetVert(Island(m, 0).GetVertIDs()[0]).SetUVW(CVector3(-1, -1, 0));
    EXPECT_EQ(Island(m, 0).Get("UVCoords").GetVersion(), stamp0);

    // A vertex added after the rebuild has no island to tell.
    const unsigned late = m.AddVert(CVector3(9, 9, 9));
    EXPECT_NO_THROW(m.GetVert(late).SetUVW(CVector3(1, 2, 3)));
    EXPECT_NO_THROW(m.GetVert(late).SetXYZ(CVector3(1, 2, 3)));
    EXPECT_THROW(m.GetIsland(2), CVal::CExBadArrayIndex);
}

TEST(Islands, CopyHasTheSameIslandsAndItsOwnNotifications) {
    CMultiMeshUV m;
    Build(m, Join(QuadGrid(2, 1), QuadGrid(1, 1), CVector3(5, 0, 0)));
    Island(m, 1).SetFlags(CSubMesh::kSelected);
    CMultiMeshUV copy(m);
    ASSERT_EQ(copy.GetIslandNB(), 2u);
    EXPECT_TRUE(IslandInvariants(copy));
    EXPECT_EQ(copy.GetIslandTris(), m.GetIslandTris());
    EXPECT_EQ(Island(copy, 1).GetFlags(), CSubMesh::kSelected);
    EXPECT_EQ(&Island(copy, 0).GetMesh(), &copy);

    const double surf = Island(m, 0).GetDouble("SurfUV");
    copy.GetVert(0).SetUVW(CVector3(-3, -3, 0));
    EXPECT_NE(Island(copy, 0).GetDouble("SurfUV"), surf);
    EXPECT_DOUBLE_EQ(Island(m, 0).GetDouble("SurfUV"), surf);

    // Assignment through the base class keeps the island tables in step.
    CMultiMeshUV other;
    static_cast<CMeshUV&>(other) = static_cast<const CMeshUV&>(m);
    EXPECT_TRUE(IslandInvariants(other));
    CMeshUV plain;
    EXPECT_THROW(other.CopyFrom(plain), CEx);
}

TEST(Islands, IslandIndicesAndMemory) {
    CMultiMeshUV fresh;
    EXPECT_EQ(fresh.GetMemSize(), 56u);

    CMultiMeshUV m;
    Build(m,
          Join(Join(QuadGrid(1, 1), QuadGrid(1, 1), CVector3(5, 0, 0)), QuadGrid(1, 1), CVector3(9, 0, 0)));
    ASSERT_EQ(m.GetIslandNB(), 3u);
    // The memory as the allocator holds it: more than the records themselves, and an island's members
    // count once they are made.
    const std::uint64_t records = m.GetVertNB() * sizeof(CVertexUV) + m.GetTriNB() * sizeof(CTriUV) +
                                  m.GetEdgeNB() * sizeof(CEdgeUV) + m.GetPolyNB() * sizeof(CPolyUV);
    const std::uint64_t before = m.GetMemSize();
    EXPECT_GT(before, 56 + records + 3 * sizeof(CSubMesh));
    EXPECT_EQ(m.GetSizeInMem(), int(m.GetMemSize()));
    Island(m, 0).GetDouble("Surf3D");
    EXPECT_GT(m.GetMemSize(), before + 13 * sizeof(CVal));
    Island(m, 1).SetFlags(0); // hidden
    struct SCase {
        bool selectedOnly, shownOnly, fallBack;
        std::vector<unsigned> expected;
        bool result;
    };
    std::vector<unsigned> out;
    const std::vector<SCase> none = {{true, true, true, {0, 2}, false},
                                     {true, true, false, {}, false},
                                     {false, true, false, {0, 2}, false},
                                     {false, false, false, {0, 1, 2}, false}};
    for (const SCase& c : none) {
        EXPECT_EQ(m.GetIslandIndices(out, c.selectedOnly, c.shownOnly, c.fallBack), c.result);
        EXPECT_EQ(out, c.expected);
    }
    Island(m, 2).SetFlags(CSubMesh::kShown | CSubMesh::kSelected);
    EXPECT_TRUE(m.HasSelectedIsland());
    EXPECT_TRUE(m.GetIslandIndices(out, true, true, true));
    EXPECT_EQ(out, std::vector<unsigned>{2});
}

TEST(Islands, ExpandTrisToPolys) {
    CMultiMeshUV m;
    Build(m, QuadGrid(2, 1));
    std::vector<unsigned> tris = {0, 99};
    m.ExpandTrisToPolys(tris);
    std::sort(tris.begin(), tris.end());
    EXPECT_EQ(tris, (std::vector<unsigned>{0, 1}));
}

TEST(Islands, TrianglesThatDoNotCoverTheirPolygonLeaveTheMeshAsItWas) {
    // As an import hands them over: a triangle reaching past its polygon, a quad given one triangle twice.
    const std::vector<CVector3> positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    struct SCase {
        std::vector<CMeshUV::VertIDs> polygons;
        std::vector<int> tris;
    } cases[] = {{Loops({{0, 1, 2}}), {0, 1, 3}}, {Loops({{0, 1, 2, 3}}), {0, 1, 2, 0, 1, 2}}};
    for (const SCase& c : cases) {
        CMultiMeshUV m;
        Build(m, QuadGrid(2, 1));
        CProgress progress;
        EXPECT_THROW(m.BuildFromTriangles(progress, positions, c.polygons, c.tris), CEx);
        EXPECT_EQ(m.GetPolyNB(), 2u);
        EXPECT_EQ(m.GetIslandNB(), 1u);
        EXPECT_TRUE(MeshInvariants(m));
        EXPECT_TRUE(IslandInvariants(m));
    }
}

} // namespace
