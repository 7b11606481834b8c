// Polygon mesh intake: welding, computed normals, style groups and the vertex streams it yields.

#include "export/meshsink/mesh_intake.h"
#include "export/meshsink/tests/test_model.h"
#include "export/meshsink/transform_values.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace meshsink_test;

namespace {

std::vector<std::string> Messages(const EventManager& events) {
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < events.EventCount(); ++i)
        messages.push_back(events.EventAt(i)->Message().ToUTF8Std());
    return messages;
}

std::vector<float> NormalOf(const PrimitiveStreams& s, uint32_t vertex) {
    return {s.normals.begin() + vertex * 3, s.normals.begin() + vertex * 3 + 3};
}

TEST(MeshIntake, MeshesWithoutTwoTrianglesWorthOfDataMakeNoRecord) {
    TestMesh twoVertices("m");
    twoVertices.vertices = {{0, 0, 0}, {1, 0, 0}};
    twoVertices.Add({0, 1, 1});
    TestMesh noPolygons("m");
    noPolygons.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_EQ(ReadPolygonMesh(twoVertices, nullptr), nullptr);
    EXPECT_EQ(ReadPolygonMesh(noPolygons, nullptr), nullptr);
}

// Two triangles share source vertex 0; whether its second use welds onto the first depends on the
// normal and texture coordinates the corner brings.
TEST(MeshIntake, CornersWeldOnEqualNormalAndTextureCoordinates) {
    struct Case {
        const char* name;
        std::vector<Normal> normals;
        std::vector<uint32_t> secondNormals;
        std::vector<MeshTextureVertex2D> uvs;
        std::vector<uint32_t> secondUvs;
        std::size_t vertices; // output vertex count; 4 means vertex 0 was welded
    };
    const Case cases[] = {
        {"same references", {{0, 0, 1}}, {0, 0, 0}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 2, 3}, 4},
        {"other normal index, equal vector",
         {{0, 0, 1}, {0, 0, 2}},
         {1, 0, 0},
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
         {0, 2, 3},
         4},
        {"other normal vector",
         {{0, 0, 1}, {0, 1, 0}},
         {1, 0, 0},
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
         {0, 2, 3},
         5},
        {"other uv index, equal value",
         {{0, 0, 1}},
         {0, 0, 0},
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
         {4, 2, 3},
         4},
        {"other uv value", {{0, 0, 1}}, {0, 0, 0}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0}}, {4, 2, 3}, 5},
    };
    for (const Case& c : cases) {
        TestMesh mesh("m");
        mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh.normals = c.normals;
        mesh.AddUvSet(c.uvs);
        mesh.Add({0, 1, 2}, {0, 0, 0}, {0, 1, 2}, 1);
        mesh.Add({0, 2, 3}, c.secondNormals, c.secondUvs, 1);
        const auto record = ReadPolygonMesh(mesh, nullptr);
        ASSERT_NE(record, nullptr) << c.name;
        const PrimitiveStreams& s = record->wholeStreams;
        EXPECT_EQ(s.VertexCount(), c.vertices) << c.name;
        // A split vertex takes the next free index, after the mesh's own vertices.
        const uint32_t first = c.vertices == 4 ? 0 : 4;
        EXPECT_EQ(s.indices, (std::vector<uint32_t>{0, 1, 2, first, 2, 3})) << c.name;
    }
}

TEST(MeshIntake, SplitVerticesAreNumberedAfterTheMeshVertices) {
    TestMesh mesh("m");
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.normals = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    mesh.Add({0, 1, 2}, {0, 0, 0});
    mesh.Add({0, 2, 1}, {1, 0, 0});
    mesh.Add({0, 1, 2}, {2, 0, 0});
    mesh.Add({0, 2, 1}, {1, 0, 0}); // welds onto the first split
    const auto record = ReadPolygonMesh(mesh, nullptr);
    EXPECT_EQ(record->wholeStreams.indices, (std::vector<uint32_t>{0, 1, 2, 3, 2, 1, 4, 1, 2, 3, 2, 1}));
}

TEST(MeshIntake, WithAnEmptyFirstTextureSetOnlyReferencesAreCompared) {
    TestMesh mesh("m");
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.normals = {{0, 0, 1}};
    mesh.AddUvSet({});
    mesh.AddUvSet({{0, 0}, {1, 1}});
    mesh.Add({0, 1, 2}, {0, 0, 0}, {0, 0, 0, 0, 0, 0}, 2);
    mesh.Add({0, 2, 3}, {0, 0, 0}, {0, 1, 0, 0, 0, 0}, 2); // other set-1 value for vertex 0
    const auto record = ReadPolygonMesh(mesh, nullptr);
    EXPECT_EQ(record->wholeStreams.VertexCount(), 4u);
    EXPECT_TRUE(record->wholeStreams.texcoords.empty());
}

TEST(MeshIntake, TrianglesWithoutUsableNormalsGetOneFlatNormalPerPlane) {
    EventManager events;
    TestMesh mesh("m");
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh.normals = {{0, 0, 0}, {0, 0, 1}};
    mesh.Add({0, 1, 2});            // no normal indices
    mesh.Add({0, 2, 3});            // coplanar, same winding: the same computed normal
    mesh.Add({0, 1, 4}, {1, 0, 1}); // one zero normal among three: computed for all corners
    mesh.Add({1, 1, 2});            // degenerate: still a unit normal
    const auto record = ReadPolygonMesh(mesh, &events);
    const PrimitiveStreams& s = record->wholeStreams;
    EXPECT_EQ(NormalOf(s, 0), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(NormalOf(s, 3), (std::vector<float>{0, 0, 1}));
    // Vertex 0 again, now with the normal of the x-z plane: a split vertex.
    ASSERT_EQ(s.indices.size(), 9u); // the degenerate triangle is dropped from the ungrouped indices
    EXPECT_EQ(NormalOf(s, s.indices[6]), (std::vector<float>{0, -1, 0}));
    for (std::size_t i = 0; i < s.normals.size(); i += 3)
        EXPECT_NEAR(std::hypot(s.normals[i], s.normals[i + 1], s.normals[i + 2]), 1.0, 1e-6);
    EXPECT_EQ(Messages(events),
              (std::vector<std::string>{"Warning: Vertex normals are calculated in glTFConsumer!"}));
}

TEST(MeshIntake, WindingOrderDecidesTheComputedNormal) {
    for (int orientation : {0, 1}) {
        TestMesh mesh("m");
        mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh.orientation = orientation;
        mesh.Add({0, 1, 2});
        const auto record = ReadPolygonMesh(mesh, nullptr);
        EXPECT_EQ(NormalOf(record->wholeStreams, 0),
                  (std::vector<float>{0, 0, orientation == 0 ? 1.0f : -1.0f}));
    }
}

TEST(MeshIntake, OwnNormalsPostNoWarning) {
    EventManager events;
    TestMesh mesh("m");
    MakeSquare(mesh);
    ASSERT_NE(ReadPolygonMesh(mesh, &events), nullptr);
    EXPECT_EQ(events.EventCount(), 0u);
}

TEST(MeshIntake, PolygonsBecomeFansAndBrokenOnesAreLeftOut) {
    EventManager events;
    TestMesh mesh("m");
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.Add({0, 1, 2, 3}); // a quadrilateral: two triangles with a computed normal
    mesh.Add({0, 1});       // too few corners
    mesh.Add({0, 1, 9});    // a vertex the mesh does not have
    const auto record = ReadPolygonMesh(mesh, &events);
    EXPECT_EQ(record->wholeStreams.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(Messages(events), (std::vector<std::string>{
                                    "Warning: Polygons with vertex indices outside their mesh were left out.",
                                    "Warning: Vertex normals are calculated in glTFConsumer!"}));
}

TEST(MeshIntake, CoordinatesThatAreNotFiniteLeaveTheMeshOut) {
    for (const char* what : {"position", "uv"}) {
        EventManager events;
        TestMesh mesh("bad");
        MakeSquare(mesh);
        if (std::string(what) == "position")
            mesh.vertices[1].y = std::nan("");
        else
            mesh.AddUvSet({{0, 0}, {INFINITY, 0}});
        EXPECT_EQ(ReadPolygonMesh(mesh, &events), nullptr) << what;
        ASSERT_EQ(events.EventCount(), 1u) << what;
        const auto event = events.EventAt(0);
        EXPECT_EQ(dynamic_cast<const ObjectProcessEvent&>(*event).ObjectId(), UTF8String("bad"));
    }
}

TEST(MeshIntake, StyleGroupsFollowKeyOrderAndNumberTheirOwnVertices) {
    TestMesh mesh("m");
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.normals = {{0, 0, 1}};
    mesh.styleSets.AddWithUniquenessCheck({"S_b"});
    mesh.styleSets.AddWithUniquenessCheck({"S_a"});
    mesh.styles = {"S_a"};
    mesh.Add({0, 1, 2}, {0, 0, 0});
    mesh.Add({0, 2, 3}, {0, 0, 0});
    mesh.Add({1, 1, 2}, {0, 0, 0}); // degenerate: kept in a group
    mesh.polygonStyle = {0, -1, 1}; // the unstyled polygon takes the mesh's style set {S_a}
    const auto record = ReadPolygonMesh(mesh, nullptr);
    ASSERT_EQ(record->groupStreams.size(), 2u);
    const PrimitiveStreams& a = record->groupStreams[0];
    const PrimitiveStreams& b = record->groupStreams[1];
    EXPECT_EQ(a.styleId, UTF8String("S_a"));
    EXPECT_EQ(a.indices, (std::vector<uint32_t>{0, 1, 2, 3, 3, 1}));
    EXPECT_EQ(a.positions, (std::vector<float>{0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(b.styleId, UTF8String("S_b"));
    EXPECT_EQ(b.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(b.positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0}));
    // The whole mesh holds each shared vertex once and has no style of its own.
    EXPECT_EQ(record->wholeStreams.VertexCount(), 4u);
    EXPECT_EQ(record->wholeStreams.indices.size(), 9u);
    EXPECT_TRUE(record->wholeStreams.styleId.IsEmpty());
}

TEST(MeshIntake, UngroupedStreamsKeepEveryVertexAndBoundTheStoredFloats) {
    TestMesh mesh("m");
    mesh.vertices = {{0.1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-5, 7, 3}}; // vertex 3 is used by no corner
    mesh.normals = {{0, 0, 1}};
    mesh.styles = {"S"};
    mesh.AddUvSet({{0, 0}, {1, 0}});
    mesh.AddUvSet({{0.25, 0.75}});
    mesh.Add({0, 1, 2}, {0, 0, 0}, {0, 0, 1, 0, 0, 0}, 2);
    mesh.Add({0, 2, 0}, {0, 0, 0}, {0, 0, 0, 0, 0, 0}, 2); // corners 0 and 2 alike: dropped
    const auto record = ReadPolygonMesh(mesh, nullptr);
    const PrimitiveStreams& s = record->wholeStreams;
    EXPECT_EQ(s.styleId, UTF8String("S"));
    EXPECT_EQ(s.VertexCount(), 4u);
    EXPECT_EQ(s.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(s.lowerBounds, (std::array<double, 3>{-5, 0, 0}));
    EXPECT_EQ(s.upperBounds, (std::array<double, 3>{1, 7, 3}));
    EXPECT_EQ(s.positions[0], 0.1f);
    // Set 0 then set 1 for every vertex.
    EXPECT_EQ(s.TexcoordsPerVertex(), 4u);
    EXPECT_EQ(std::vector<float>(s.texcoords.begin() + 4, s.texcoords.begin() + 8),
              (std::vector<float>{1, 0, 0.25f, 0.75f}));

    mesh.vertices[1].x = 0.1; // the largest x is now the float nearest 0.1, as stored
    EXPECT_EQ(ReadPolygonMesh(mesh, nullptr)->wholeStreams.upperBounds[0], double(0.1f));
}

TEST(MeshIntake, NameSidesAndTransformComeFromTheMesh) {
    EventManager events;
    TestMesh mesh("m", u"Cube \U0001F600");
    MakeSquare(mesh);
    EXPECT_TRUE(ReadPolygonMesh(mesh, &events)->doubleSided);
    mesh.singleSided = true;
    mesh.transform = Matrix3d();
    const auto record = ReadPolygonMesh(mesh, &events);
    EXPECT_EQ(record->name, "Cube \xF0\x9F\x98\x80");
    EXPECT_FALSE(record->doubleSided);
    EXPECT_TRUE(record->transformValues.empty()); // the identity
    mesh.singleSided = false;
    mesh.transform->SetElement(0, 3, 5);
    mesh.transform->SetElement(2, 1, -1);
    const auto moved = ReadPolygonMesh(mesh, &events);
    EXPECT_TRUE(moved->doubleSided);
    EXPECT_EQ(moved->transformValues, (std::vector<double>{1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 1, 0, 5, 0, 0, 1}));
    EXPECT_EQ(events.EventCount(), 0u);
    mesh.transform->SetElement(1, 3, INFINITY);
    EXPECT_TRUE(ReadPolygonMesh(mesh, &events)->transformValues.empty());
    EXPECT_EQ(Messages(events),
              (std::vector<std::string>{UTF16String(kNotFiniteTransformWarning).ToUTF8Std()}));
}

} // namespace
