/*
 * Checks the mesh records that MeshDataFromZarnMesh appends to a list: faces grouped by material,
 * texture channels and normals. Strip builds a small flat mesh, AddChannel gives it texture
 * coordinates, and Record runs the conversion and returns the single record it expects. The
 * conversion takes the mesh by mutable reference and may drop faces from it, so a test that
 * converts twice works on copies.
 */
#include "export/sceneship/mesh_records.h"
#include "platform/ztrimesh/mesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A strip of triangles over 2 * count + 2 vertices, with the given material ids.
Mesh Strip(const std::vector<MtlID>& ids) {
    Mesh mesh;
    const int count = static_cast<int>(ids.size());
    // Each face after the first adds one vertex. Three ids give five vertices: (0,0), (0,1),
    // (1,0), (1,1) and (2,0).
    mesh.setNumVerts(count + 2);
    for (int v = 0; v < count + 2; ++v)
        mesh.setVert(v, Point3(float(v / 2), float(v % 2), 0.0f));
    mesh.setNumFaces(count);
    for (int f = 0; f < count; ++f) {
        // Neighbouring faces share two vertices and the winding alternates, so their normals point
        // to opposite sides of the plane.
        mesh.faces[size_t(f)].setVerts(DWORD(f), DWORD(f + 1), DWORD(f + 2));
        mesh.faces[size_t(f)].setMatID(ids[size_t(f)]);
        mesh.faces[size_t(f)].setSmGroup(0); // faceted: each corner takes its face normal
    }
    return mesh;
}

// Gives the channel one texture vertex per mesh vertex, (v, 0.75) for vertex v.
void AddChannel(Mesh& mesh, int channel) {
    // The channel has to be switched on and sized before its vertices and faces are filled in.
    mesh.setMapSupport(channel, TRUE);
    mesh.setNumMapVerts(channel, mesh.getNumVerts());
    for (int v = 0; v < mesh.getNumVerts(); ++v)
        mesh.mapVerts(channel)[v] = UVVert(float(v), 0.75f, 0.0f);
    for (int f = 0; f < mesh.getNumFaces(); ++f)
        mesh.mapFaces(channel)[f].setTVerts(DWORD(f), DWORD(f + 1), DWORD(f + 2));
}

// Returns null when the conversion added nothing, so callers assert on the result before reading
// it.
std::shared_ptr<FRW::ZarnMeshData> Record(Mesh& mesh, FRW::UVOriginEnum origin = FRW::kUVOriginTopLeft) {
    FRW::ZarnMeshList list;
    EXPECT_TRUE(MeshDataFromZarnMesh(mesh, u"Box", &list, origin));
    EXPECT_EQ(list.size(), 1u);
    return list.empty() ? nullptr : list.front();
}

TEST(MeshRecords, TrianglesAreGroupedByAscendingMaterialId) {
    // In the first case the ids are 5, 1, 5, 2: face 1 forms the group for material 1, face 3 the
    // one for 2, and faces 0 and 2 the one for 5. Material 0 is an ordinary id with its own group.
    const struct {
        std::vector<MtlID> ids;
        std::vector<FRW::MaterialFaceGroup> groups;
    } cases[] = {
        {{5, 1, 5, 2}, {{{1}, 1}, {{3}, 2}, {{0, 2}, 5}}},
        {{3, 3, 3}, {{{0, 1, 2}, 3}}},
        {{0}, {{{0}, 0}}},
    };
    for (const auto& c : cases) {
        Mesh mesh = Strip(c.ids);
        auto record = Record(mesh);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->name, u"Box");
        EXPECT_EQ(record->faceCount, c.ids.size());
        EXPECT_EQ(record->faceVertexIndices.size(), 3 * c.ids.size());
        EXPECT_EQ(std::vector<std::uint32_t>(record->faceVertexIndices.begin(),
                                             record->faceVertexIndices.begin() + 3),
                  (std::vector<std::uint32_t>{0, 1, 2}));
        EXPECT_EQ(record->vertices.size(), c.ids.size() + 2);
        EXPECT_EQ(record->materialFaceGroups, c.groups);
    }
}

TEST(MeshRecords, DegenerateFacesAreRemovedBeforeShipping) {
    Mesh mesh = Strip({0, 1});
    // Each of the two faces repeats a corner, so no face is left to export.
    mesh.faces[0].setVerts(0, 0, 1);
    mesh.faces[1].setVerts(2, 3, 3);
    AddChannel(mesh, 1);
    auto record = Record(mesh);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->faceCount, 0u);
    EXPECT_TRUE(record->faceVertexIndices.empty());
    EXPECT_TRUE(record->materialFaceGroups.empty());
    // The channel keeps its entry even though it has no faces left, so the channel lists still
    // match each other by position.
    ASSERT_EQ(record->mapFaceIndices.size(), 1u);
    EXPECT_TRUE(record->mapFaceIndices[0].empty());
}

TEST(MeshRecords, ChannelsWithDataShipInAscendingOrderWithVFlippedForATopLeftOrigin) {
    Mesh mesh = Strip({0, 0});
    AddChannel(mesh, 0);
    AddChannel(mesh, 1);
    // Leaves a gap in the channel numbers. The record lists channels 0, 1 and 3, so a position in
    // its arrays is not a channel number.
    mesh.setMapSupport(2, FALSE);
    AddChannel(mesh, 3);
    for (const auto& [origin, v] :
         {std::pair{FRW::kUVOriginTopLeft, 0.25f}, {FRW::kUVOriginBottomLeft, 0.75f}}) {
        // Gives each origin an unchanged mesh, since the conversion may alter the one it is given.
        Mesh copy = mesh;
        auto record = Record(copy, origin);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->mapChannels, (std::vector<std::int32_t>{0, 1, 3}));
        ASSERT_EQ(record->mapVertices.size(), 3u);
        ASSERT_EQ(record->mapFaceIndices.size(), 3u);
        // Vertex 2 of channel 1 was set to (2, 0.75). A top-left origin turns v into 1 - 0.75 =
        // 0.25; a bottom-left origin keeps it.
        EXPECT_EQ(record->mapVertices[1][2], (FRW::UVPair{2.0f, v}));
        // Position 2 is channel 3, with three texture indices for each of the two faces.
        EXPECT_EQ(record->mapFaceIndices[2], (std::vector<std::uint32_t>{0, 1, 2, 1, 2, 3}));
    }
}

TEST(MeshRecords, NormalsComeFromTheMeshsSpecifiedNormals) {
    Mesh mesh = Strip({0, 0, 0});
    auto record = Record(mesh);
    ASSERT_TRUE(record);
    // Normals are indexed per face corner: three faces with three corners each.
    ASSERT_EQ(record->faceNormalIndices.size(), 9u);
    ASSERT_FALSE(record->normals.empty());
    for (std::uint32_t index : record->faceNormalIndices)
        EXPECT_LT(index, record->normals.size());
    // The strip lies in the plane z = 0, so its normals run along z. The sign depends on the
    // winding and is left out of the check.
    EXPECT_NEAR(std::abs(record->normals[record->faceNormalIndices[0]].z), 1.0f, 1e-5f);
}

TEST(MeshRecords, WithoutAListNothingIsTouched) {
    Mesh mesh = Strip({0});
    // This face is degenerate and would be removed by a conversion. Its survival shows that a null
    // list is refused before the mesh is changed.
    mesh.faces[0].setVerts(0, 0, 0);
    EXPECT_FALSE(MeshDataFromZarnMesh(mesh, u"Box", nullptr, FRW::kUVOriginTopLeft));
    EXPECT_EQ(mesh.getNumFaces(), 1);
}

} // namespace
