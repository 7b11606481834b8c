#include "platform/zpolymath/edge_table.h"
#include "platform/zpolymath/polyobject.h"
#include "platform/ztrimesh/triobject.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// A quad and a triangle, with channel 1 mapped.
MNMesh QuadAndTriangle() {
    MNMesh mm;
    for (const auto& p :
         {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0), Point3(2, 0, 0)})
        mm.NewVert(p);
    mm.InitMap(1);
    mm.NewFace({0, 1, 2, 3}, 1, 4);
    mm.NewFace({1, 4, 2}, 2, 5);
    MNMap* map = mm.M(1);
    map->v = {UVVert(0, 0, 0), UVVert(1, 0, 0), UVVert(1, 1, 0), UVVert(0, 1, 0), UVVert(2, 0, 0)};
    map->f[0].tv = {0, 1, 2, 3};
    map->f[1].tv = {1, 4, 2};
    return mm;
}

} // namespace

TEST(MNMesh, ConvertsToTrianglesAndBack) {
    MNMesh mm = QuadAndTriangle();
    EXPECT_EQ(mm.M(0), nullptr);
    EXPECT_EQ(mm.M(5), nullptr);
    Mesh mesh;
    mm.OutToTri(mesh);
    ASSERT_EQ(mesh.getNumFaces(), 3);
    EXPECT_EQ(mesh.faces[1].getVert(2), 3u);
    EXPECT_EQ(mesh.faces[1].getMatID(), 4);
    EXPECT_EQ(mesh.faces[2].getSmGroup(), 2u);
    ASSERT_TRUE(mesh.mapSupport(1));
    EXPECT_EQ(mesh.mapFaces(1)[2].getTVert(1), 4u);
    EXPECT_FALSE(mesh.mapSupport(0));

    MNMesh back;
    back.SetFromTri(mesh);
    EXPECT_EQ(back.FNum(), 3);
    EXPECT_EQ(back.F(2)->material, 5);
    ASSERT_NE(back.M(1), nullptr);
    EXPECT_EQ(back.M(1)->F(2)->tv[1], 4);
}

TEST(MNMesh, CleanUpsDropNullEdgesAndDeadParts) {
    MNMesh mm = QuadAndTriangle();
    mm.NewVert(Point3(9, 9, 9));    // used by no face
    mm.NewFace({0, 0, 1, 1}, 0, 0); // collapses to an edge
    mm.NewFace({4, 4, 2, 1}, 0, 0); // loses one repeated corner
    mm.EliminateNullEdges();
    EXPECT_TRUE(mm.F(2)->GetFlag(MN_DEAD));
    EXPECT_EQ(mm.F(3)->deg, 3);
    EXPECT_EQ(mm.M(1)->F(3)->deg, 3);
    mm.CollapseDeadStructs();
    EXPECT_EQ(mm.FNum(), 3);
    EXPECT_EQ(mm.VNum(), 5);
    EXPECT_EQ(mm.M(1)->FNum(), 3);

    const Point3 n = mm.ComputeNormal(0);
    EXPECT_NEAR(n.z, 1.0f, 1e-6f);
    EXPECT_EQ(mm.ComputeNormal(42), Point3());
}

TEST(PolyObject, ConvertsToATriangleObjectOfItsOwn) {
    PolyObject* poly = CreateEditablePolyObject();
    poly->mm = QuadAndTriangle();
    EXPECT_TRUE(poly->CanConvertToType(triObjectClassID));
    EXPECT_EQ(poly->ConvertToType(0, polyObjectClassID), poly);
    EXPECT_EQ(poly->ConvertToType(0, Class_ID(1, 2)), nullptr);
    Object* tri = poly->ConvertToType(0, triObjectClassID);
    ASSERT_NE(tri, nullptr);
    ASSERT_NE(tri, poly);
    EXPECT_EQ(static_cast<TriObject*>(tri)->mesh.getNumFaces(), 3);
    tri->DeleteMe();
    poly->DeleteMe();
}

TEST(MNMesh, FillsInEdgesInTheOrderTheFacesFirstUseThem) {
    MNMesh mm;
    for (int i = 0; i < 7; ++i)
        mm.NewVert(Point3(float(i), float(i % 3), 0));
    mm.NewFace({0, 1, 2, 3});
    mm.NewFace({1, 4, 5, 2});
    mm.NewFace({2, 1, 6}); // a third face on edge 1-2
    mm.NewFace({0, 3, 6});
    mm.f[3].SetFlag(MN_DEAD);
    mm.NewFace({0, 9, 1}); // names a vertex the mesh does not have
    // An edge made before keeps its flags, whichever way round it was made.
    MNEdge before;
    before.v1 = 5;
    before.v2 = 4;
    before.flags = MN_SEL;
    mm.e = {before};
    mm.FillInMesh();

    ASSERT_EQ(mm.ENum(), 9);
    const int expected[9][4] = {{0, 1, 0, -1}, {1, 2, 0, 1},  {2, 3, 0, -1}, {3, 0, 0, -1}, {1, 4, 1, -1},
                                {4, 5, 1, -1}, {5, 2, 1, -1}, {1, 6, 2, -1}, {6, 2, 2, -1}};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const MNEdge& e = mm.e[size_t(i)];
        EXPECT_EQ((std::vector<int>{e.v1, e.v2, e.f1, e.f2}),
                  (std::vector<int>(expected[i], expected[i] + 4)));
        EXPECT_EQ(e.GetFlag(MN_SEL), i == 5);
    }
    EXPECT_EQ(mm.f[2].edg, (std::vector<int>{1, 7, 8}));
    EXPECT_TRUE(mm.f[3].edg.empty());
    EXPECT_TRUE(mm.f[4].GetFlag(MN_DEAD));
    EXPECT_TRUE(mm.f[4].edg.empty());
    const auto edgesOf = [&](int v) {
        return std::vector<int>(mm.vedg[size_t(v)].begin(), mm.vedg[size_t(v)].end());
    };
    EXPECT_EQ(edgesOf(1), (std::vector<int>{0, 1, 4, 7}));
    EXPECT_EQ(edgesOf(2), (std::vector<int>{1, 2, 6, 8}));
    EXPECT_EQ(edgesOf(3), (std::vector<int>{2, 3}));
    EXPECT_EQ(mm.vedg.size(), size_t(7));
}

TEST(MNMesh, OrderVertsRunsEachVertexsEdgesRoundIt) {
    // A 3 x 3 grid of quads seen from +z, its faces listed out of order so that the edges' numbers do
    // not follow the turn round any vertex; and a bow-tie of two triangles at vertex 16.
    MNMesh mm;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            mm.NewVert(Point3(float(i), float(j), 0));
    const auto quad = [&](int i, int j) {
        const int a = j * 4 + i;
        mm.NewFace({a, a + 1, a + 5, a + 4});
    };
    for (const auto& [i, j] :
         {std::pair{2, 2}, {0, 0}, {1, 1}, {2, 0}, {0, 2}, {1, 0}, {2, 1}, {0, 1}, {1, 2}})
        quad(i, j);
    for (const auto& p :
         {Point3(5, 0, 0), Point3(6, -1, 0), Point3(6, 1, 0), Point3(4, 1, 0), Point3(4, -1, 0)})
        mm.NewVert(p);
    mm.NewFace({16, 17, 18});
    mm.NewFace({16, 19, 20});
    mm.OrderVerts(); // no edges yet: nothing to order
    EXPECT_FALSE(mm.GetFlag(MN_MESH_VERTS_ORDERED));
    mm.FillInMesh();
    const MNMesh before = mm;
    const auto edgesOf = [&](int v) {
        return std::vector<int>(mm.vedg[size_t(v)].begin(), mm.vedg[size_t(v)].end());
    };
    const std::vector<int> inner = edgesOf(5);
    mm.OrderVerts();
    EXPECT_TRUE(mm.GetFlag(MN_MESH_VERTS_ORDERED));
    EXPECT_TRUE(mm.SameAs(before));
    for (int i = 0; i < mm.FNum(); ++i)
        EXPECT_EQ(mm.f[size_t(i)].edg, before.f[size_t(i)].edg);
    EXPECT_NE(edgesOf(5), inner); // the test orders something
    // The far ends of the edges, in the order the vertex lists them.
    const auto ends = [&](int v) {
        std::vector<int> out;
        for (const int e : edgesOf(v))
            out.push_back(mm.e[size_t(e)].OtherVert(v));
        return out;
    };
    // Inner vertex 5: a full turn counterclockwise, from whichever edge.
    std::vector<int> turn = ends(5);
    std::rotate(turn.begin(), std::find(turn.begin(), turn.end(), 6), turn.end());
    EXPECT_EQ(turn, (std::vector<int>{6, 9, 4, 1}));
    // Border vertices start at the border edge with a face after it.
    EXPECT_EQ(ends(1), (std::vector<int>{2, 5, 0}));
    EXPECT_EQ(ends(0), (std::vector<int>{1, 4}));
    EXPECT_EQ(ends(7), (std::vector<int>{11, 6, 3}));
    // Two fans, one after the other, each from its border edge.
    EXPECT_EQ(ends(16), (std::vector<int>{17, 18, 19, 20}));
    // Between edges i and i + 1 of a vertex lies a face that leaves the vertex along edge i.
    for (int v = 0; v < 16; ++v) {
        const std::vector<int> e = edgesOf(v);
        for (size_t i = 0; i + 1 < e.size(); ++i) {
            bool found = false;
            for (const MNFace& face : mm.f)
                for (int c = 0; c < face.deg; ++c)
                    found = found || (face.vtx[size_t(c)] == v && face.edg[size_t(c)] == e[i] &&
                                      face.edg[size_t((c + face.deg - 1) % face.deg)] == e[i + 1]);
            EXPECT_TRUE(found) << "vertex " << v << ", edges " << i << " and " << i + 1;
        }
    }
    // Building the edges again forgets the order.
    mm.FillInMesh();
    EXPECT_FALSE(mm.GetFlag(MN_MESH_VERTS_ORDERED));
}

TEST(EdgeTable, IsTheSameBuiltOnSeveralCores) {
    // A grid of quads with its vertices numbered out of order, a fan of many triangles round one vertex,
    // triangles on edges the grid already has twice, and a corner that repeats.
    const int n = 120;
    std::vector<int> shuffled(size_t((n + 1) * (n + 1)));
    for (size_t i = 0; i < shuffled.size(); ++i)
        shuffled[i] = int((i * 7919) % shuffled.size());
    std::vector<int> start{0}, corners;
    auto face = [&](std::initializer_list<int> vs) {
        corners.insert(corners.end(), vs);
        start.push_back(int(corners.size()));
    };
    auto at = [&](int i, int j) { return shuffled[size_t(j * (n + 1) + i)]; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            face({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
    const int hub = at(n / 2, n / 2);
    for (int i = 0; i < n; ++i)
        face({hub, at(i, 0), at(i + 1, 0)});
    for (int i = 0; i < n; i += 3)
        face({at(i, 5), at(i + 1, 5), at(i, 9)});
    face({at(3, 3), at(3, 3), at(4, 4)});
    face({}); // a face left out
    const int verts = int(shuffled.size());
    std::vector<MNEdge> previous(3);
    previous[1].v1 = at(7, 7);
    previous[1].v2 = at(8, 7);
    previous[1].flags = MN_SEL;

    std::vector<MNEdge> one, many;
    std::vector<int> oneFaces, manyFaces;
    EdgeTableScratch space;
    BuildEdgeTable(verts, start, corners, previous, one, oneFaces, space, 1);
    BuildEdgeTable(verts, start, corners, previous, many, manyFaces, space, 4);
    ASSERT_EQ(one.size(), many.size());
    for (size_t i = 0; i < one.size(); ++i) {
        const MNEdge &a = one[i], &b = many[i];
        ASSERT_TRUE(a.v1 == b.v1 && a.v2 == b.v2 && a.f1 == b.f1 && a.f2 == b.f2 && a.flags == b.flags)
            << "edge " << i;
    }
    EXPECT_EQ(oneFaces, manyFaces);
    EXPECT_EQ(std::count_if(many.begin(), many.end(), [](const MNEdge& e) { return e.GetFlag(MN_SEL); }), 1);
}

// A face's numbers behave as the list they replace, whether they sit in the face (up to four) or grew
// onto the heap: copies and moves are their own, growing and shrinking keep what stays.
TEST(MNIndexList, InTheFaceAndOnTheHeapAlike) {
    for (const std::vector<int>& values :
         {std::vector<int>{}, {3, 1, 2}, {5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7}}) {
        MNIndexList list = values;
        EXPECT_EQ(list, values);
        EXPECT_EQ(std::vector<int>(list), values);
        MNIndexList copy = list;
        if (!copy.empty())
            copy[0] = -1;
        EXPECT_EQ(list, values) << "a copy shares nothing";
        MNIndexList moved = std::move(copy);
        EXPECT_TRUE(copy.empty());
        moved = list;
        EXPECT_EQ(moved, values);
        const MNIndexList& same = moved;
        moved = same;
        EXPECT_EQ(moved, values);
        moved.push_back(9);
        moved.resize(moved.size() + 2);
        std::vector<int> grown = values;
        grown.insert(grown.end(), {9, 0, 0});
        EXPECT_EQ(moved, grown);
        moved.resize(1);
        EXPECT_EQ(moved.size(), 1u);
        EXPECT_EQ(moved[0], grown[0]);
    }
    MNMesh mm;
    for (int i = 0; i < 6; ++i)
        mm.NewVert(Point3(float(i), float(i * i), 0));
    mm.NewFace({0, 1, 2, 3, 4, 5});
    mm.f[0].SetDeg(3);
    EXPECT_EQ(mm.f[0].vtx, (std::vector<int>{0, 1, 2}));
}
