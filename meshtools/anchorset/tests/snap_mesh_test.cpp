// The world-space copy builds the edges a mesh without them would get, and takes over those a mesh has.

#include "meshtools/anchorset/snap_mesh.h"
#include "meshtools/anchorset/tests/anchorset_fixture.h"

#include <gtest/gtest.h>

namespace anchorset {
namespace {

TEST(SnapMesh, BuildsTheEdgesTheMeshWouldFillIn) {
    MNMesh filled = testing::ReadOff(ANCHORSET_MESH_DIR "/fandisk.off");
    ASSERT_GT(filled.FNum(), 10000);
    filled.f[7].SetFlag(MN_DEAD);
    filled.e[3].SetFlag(MN_SEL);
    filled.FillInMesh();
    MNMesh bare = filled;
    bare.SetFlag(MN_MESH_FILLED_IN, false);
    for (MNFace& f : bare.f)
        f.edg.clear();

    Matrix3 tm;
    tm.SetTrans(Point3(1, 2, 3));
    SnapMesh built, lent;
    built.Assign(bare, tm);
    lent.Assign(filled, tm);
    ASSERT_EQ(built.ENum(), filled.ENum());
    ASSERT_EQ(lent.ENum(), filled.ENum());
    for (int i = 0; i < filled.ENum(); ++i) {
        const MNEdge &a = built.e[size_t(i)], &b = filled.e[size_t(i)];
        ASSERT_TRUE(a.v1 == b.v1 && a.v2 == b.v2 && a.f1 == b.f1 && a.f2 == b.f2 && a.flags == b.flags)
            << "edge " << i;
    }
    EXPECT_EQ(built.f.edges, lent.f.edges);
    EXPECT_EQ(built.f.corners, lent.f.corners);
    EXPECT_TRUE(built.e[3].GetFlag(MN_SEL));
    EXPECT_TRUE(built.f[7].vtx.empty() && !built.f.live[7]);
    EXPECT_EQ(built.P(5), filled.P(5) + Point3(1, 2, 3));
    // Each vertex's edges come in the order of their indices.
    for (int v : {0, 100, 5000}) {
        const auto edges = built.VertEdges()[size_t(v)];
        EXPECT_TRUE(std::is_sorted(edges.begin(), edges.end()));
        EXPECT_EQ(std::vector<int>(edges.begin(), edges.end()),
                  std::vector<int>(filled.vedg[size_t(v)].begin(), filled.vedg[size_t(v)].end()));
    }
}

} // namespace
} // namespace anchorset
