/*
 * Checks that map channels, specified normals and render normals stay in step with a mesh's faces,
 * and that a mesh object converts and clones. The tests start from a two-triangle square whose
 * shared edge shows whether smoothing groups split or join normals. They change the mesh, then
 * read back counts and indices. Vertices written directly go round the normal cache, so the cache
 * has to be invalidated before normals are read again.
 */
#include "platform/ztrimesh/triobject.h"

#include <gtest/gtest.h>

namespace {

// Two triangles over a unit square in the z = 0 plane, sharing the edge 0-2.
Mesh Square(DWORD group0, DWORD group1) {
    Mesh m;
    m.setNumVerts(4);
    m.verts = {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0)};
    m.setNumFaces(2);
    // Both faces wind counter-clockwise seen from +z, so their normals agree: for face 1, (1, 1,
    // 0) x (0, 1, 0) = (0, 0, 1).
    m.faces[0].setVerts(0, 1, 2);
    m.faces[0].setSmGroup(group0);
    m.faces[1].setVerts(0, 2, 3);
    m.faces[1].setSmGroup(group1);
    return m;
}

} // namespace

TEST(Mesh, MapChannelsFollowTheFaces) {
    Mesh m = Square(1, 1);
    EXPECT_EQ(m.getNumMaps(), 2);
    EXPECT_FALSE(m.mapSupport(1));
    EXPECT_EQ(m.mapVerts(1), nullptr);
    // A new mesh has channels 0 and 1, so supporting 3 also adds 2, giving four channels.
    m.setMapSupport(3);
    EXPECT_EQ(m.getNumMaps(), 4);
    EXPECT_TRUE(m.mapSupport(3));
    EXPECT_EQ(m.Map(3).getNumFaces(), 2);
    m.setNumMapVerts(3, 4);
    m.mapVerts(3)[2] = UVVert(0.25f, 0.75f, 0);
    m.mapFaces(3)[1].setTVerts(0, 2, 3);
    m.setMapSupport(MAP_ALPHA);
    EXPECT_TRUE(m.mapSupport(-2));
    EXPECT_FALSE(m.mapSupport(-3));
    EXPECT_FALSE(m.mapSupport(4));

    m.setNumFaces(3, TRUE);
    EXPECT_EQ(m.Map(3).getNumFaces(), 3);
    EXPECT_EQ(m.mapFaces(3)[1].getTVert(1), 2u); // kept
    m.setMapSupport(3, FALSE);
    EXPECT_EQ(m.getNumMapVerts(3), 0);
    EXPECT_FALSE(m.setNumVerts(-1));

    EXPECT_EQ(m.getBoundingBox().pmax, Point3(1, 1, 0));
    const Matrix3 up = TransMatrix(Point3(0, 0, 5));
    EXPECT_EQ(m.getBoundingBox(&up).pmin, Point3(0, 0, 5));
    EXPECT_TRUE(Mesh().getBoundingBox().IsEmpty());

    // The id is stored above the low 16 bits: the flags become 0x70007, with the three edge bits
    // untouched.
    m.faces[2].setMatID(7);
    EXPECT_EQ(m.getFaceMtlIndex(2), 7);
    EXPECT_EQ(m.faces[2].flags & EDGE_ALL, EDGE_ALL);
}

TEST(Mesh, CleanUpsKeepChannelsAndNormalsInStep) {
    struct Case {
        const char* name;
        std::vector<std::array<DWORD, 3>> faces;
        bool degenerate; // what RemoveDegenerateFaces answers
        bool illegal;    // what RemoveIllegalFaces answers after it
        std::vector<MtlID> kept;
    };
    // The square has four vertices, so index 9 is missing. In the second case faces 0 and 2 repeat
    // a vertex, which leaves only the face with material id 1.
    const Case cases[] = {
        {"clean", {{0, 1, 2}, {0, 2, 3}}, false, false, {0, 1}},
        {"repeated vertex", {{0, 0, 2}, {0, 2, 3}, {1, 2, 2}}, true, false, {1}},
        {"missing vertex", {{0, 1, 9}, {0, 2, 3}}, false, true, {1}},
        {"all degenerate", {{1, 1, 1}, {2, 3, 2}}, true, false, {}},
    };
    for (const auto& c : cases) {
        Mesh m = Square(1, 1);
        m.setNumFaces(static_cast<int>(c.faces.size()));
        for (size_t f = 0; f < c.faces.size(); ++f) {
            m.faces[f].setVerts(c.faces[f][0], c.faces[f][1], c.faces[f][2]);
            m.faces[f].setMatID(static_cast<MtlID>(f));
        }
        m.setMapSupport(1);
        // Four map vertices cover every index used below. With none, RemoveIllegalFaces would add
        // one and answer true even for the clean case.
        m.setNumMapVerts(1, 4);
        for (size_t f = 0; f < c.faces.size(); ++f)
            m.mapFaces(1)[f].setTVerts(DWORD(f), 1, 2);
        m.SpecifyNormals();
        // SpecifyNormals only attaches an empty set; this call fills it, so that there are
        // per-face entries for the clean-ups to remove.
        m.GetSpecifiedNormals()->CheckNormals();

        EXPECT_EQ(m.RemoveDegenerateFaces(), c.degenerate) << c.name;
        EXPECT_EQ(m.RemoveIllegalFaces(), c.illegal) << c.name;
        ASSERT_EQ(m.getNumFaces(), static_cast<int>(c.kept.size())) << c.name;
        EXPECT_EQ(m.Map(1).getNumFaces(), m.getNumFaces()) << c.name;
        EXPECT_EQ(m.GetSpecifiedNormals()->GetNumFaces(), m.getNumFaces()) << c.name;
        for (size_t f = 0; f < c.kept.size(); ++f) {
            EXPECT_EQ(m.faces[f].getMatID(), c.kept[f]) << c.name;
            EXPECT_EQ(m.mapFaces(1)[f].getTVert(0), c.kept[f]) << c.name; // the face's own map face
        }
    }

    // Map indices outside their channel are pointed at a vertex that exists.
    Mesh m = Square(1, 1);
    // The channel now has two map faces but no vertices. The clean-up adds one and reports a
    // change, although no mesh face goes.
    m.setMapSupport(2);
    m.mapFaces(2)[0].setTVerts(0, 0, 0);
    EXPECT_TRUE(m.RemoveIllegalFaces());
    EXPECT_EQ(m.getNumMapVerts(2), 1);
}

TEST(Mesh, RenderNormalsFollowSmoothingGroups) {
    struct Case {
        DWORD g0, g1;
        int normalsAtShared; // render normals of vertex 0, which both faces use
    };
    // Faces share a normal when their groups have a bit in common: 3 & 2 = 2 gives one normal, 1 &
    // 2 = 0 gives two. Group 0 joins nothing, not even another 0.
    const Case cases[] = {{1, 1, 1}, {1, 2, 2}, {3, 2, 1}, {0, 0, 2}, {0, 1, 2}};
    for (const auto& c : cases) {
        Mesh m = Square(c.g0, c.g1);
        m.checkNormals(TRUE);
        EXPECT_EQ(m.getRVert(0).NumNormals(), c.normalsAtShared) << c.g0 << "/" << c.g1;
        EXPECT_EQ(m.getRVert(1).NumNormals(), 1);
        EXPECT_TRUE((m.getRVert(0).rn[0].getNormal() - Point3(0, 0, 1)).Length() < 1e-6f);
    }
    Mesh m = Square(1, 1);
    EXPECT_TRUE((m.getFaceNormal(1) - Point3(0, 0, 1)).Length() < 1e-6f);
    m.verts[3] = Point3(0, 1, 1); // bend the second face; normals follow after the change is marked
    m.InvalidateGeomCache();
    // The bent face's normal now points along (1, 0, 0) + (0, -1, 0) + (0, 0, 1), well away from
    // straight up.
    EXPECT_GT((m.getFaceNormal(1) - Point3(0, 0, 1)).Length(), 0.1f);
}

TEST(Mesh, SpecifiedNormalsAreBuiltOrKept) {
    Mesh m = Square(1, 2);
    EXPECT_EQ(m.GetSpecifiedNormals(), nullptr);
    m.SpecifyNormals();
    MeshNormalSpec* spec = m.GetSpecifiedNormals();
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->GetFaceArray(), nullptr);
    spec->CheckNormals();
    ASSERT_EQ(spec->GetNumFaces(), 2);
    // Vertices 0 and 2 need one normal per group, vertices 1 and 3 one each: 2 + 2 + 1 + 1 = 6.
    EXPECT_EQ(spec->GetNumNormals(), 6); // shared corners split by the two groups
    EXPECT_NE(spec->Face(0).GetNormalID(0), spec->Face(1).GetNormalID(0));

    // Explicit normals that fit the mesh stay as they are.
    spec->SetNumNormals(1);
    spec->Normal(0) = Point3(1, 0, 0);
    // Every corner must point at the one remaining normal, since an id of 1 or more would make
    // CheckNormals rebuild the set.
    for (int f = 0; f < 2; ++f) {
        for (int k = 0; k < 3; ++k)
            spec->Face(f).SetNormalID(k, 0);
    }
    spec->CheckNormals();
    EXPECT_EQ(spec->GetNumNormals(), 1);
    EXPECT_EQ(spec->GetNormal(1, 2), Point3(1, 0, 0));
    EXPECT_EQ(spec->GetNormal(5, 0), Point3());

    // A copy's normals belong to the copy.
    Mesh copy = m;
    // CheckNormals rebuilds from the parent mesh, so a copy that kept the old parent would read
    // the faces of m.
    EXPECT_EQ(copy.GetSpecifiedNormals()->GetParent(), &copy);
    spec->Face(0).SetNormalID(0, 9); // broken: rebuilt
    spec->CheckNormals();
    EXPECT_EQ(spec->GetNumNormals(), 6);
}

TEST(TriObject, ConvertsToItselfAndClones) {
    TriObject* tri = CreateNewTriObject();
    tri->mesh = Square(1, 1);
    EXPECT_TRUE(tri->CanConvertToType(triObjectClassID));
    EXPECT_FALSE(tri->CanConvertToType(polyObjectClassID));
    // Conversion to its own class hands back the same object, so there is no second one to delete.
    EXPECT_EQ(tri->ConvertToType(0, triObjectClassID), tri);
    TriObject* copy = CloneRefHierarchy(tri);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mesh.getNumFaces(), 2);
    WStr name;
    copy->GetClassName(name, false);
    EXPECT_EQ(name, WStr(u"Editable Mesh"));
    copy->DeleteMe();
    tri->DeleteMe();
}
