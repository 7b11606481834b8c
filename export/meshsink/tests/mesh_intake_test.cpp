// Polygon mesh intake: welding, computed normals, style groups and the vertex streams it yields.

#include "export/meshsink/binary_buffer.h"
#include "export/meshsink/mesh_intake.h"
#include "export/meshsink/tests/test_model.h"
#include "export/meshsink/transform_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace meshsink_test;

namespace {

// Gives the messages in the order they were posted. Tests compare the whole list, so a missing,
// repeated or additional event fails as well.
std::vector<std::string> Messages(const EventManager& events) {
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < events.EventCount(); ++i)
        messages.push_back(events.EventAt(i)->Message().ToUTF8Std());
    return messages;
}

// `vertex` is an index into the output streams, not a source vertex, and must be below
// VertexCount(), as nothing checks it here.
std::vector<float> NormalOf(const PrimitiveStreams& s, uint32_t vertex) {
    return {s.normals.begin() + vertex * 3, s.normals.begin() + vertex * 3 + 3};
}

TEST(MeshIntake, MeshesWithoutTwoTrianglesWorthOfDataMakeNoRecord) {
    TestMesh twoVertices("m");
    twoVertices.vertices = {{0, 0, 0}, {1, 0, 0}};
    // Gives the mesh a polygon, so that it fails for having two vertices and not for having no
    // polygons. The mesh below is the opposite case.
    twoVertices.Add({0, 1, 1});
    TestMesh noPolygons("m");
    noPolygons.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The event manager may be null, in which case the mesh is read without any messages being
    // posted.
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
    // Equality is judged on values and not on indices. {0,0,1} and {0,0,2} weld because they are
    // the same once brought to unit length, and texture index 4 welds with index 0 when both hold
    // (0,0). A different direction, or a u of 0.5 instead of 0, splits the vertex.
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
        // Fixes what vertex 0 holds first: normal 0 and texture coordinate 0. The next triangle
        // brings vertex 0 again with the case's own references.
        mesh.Add({0, 1, 2}, {0, 0, 0}, {0, 1, 2}, 1);
        mesh.Add({0, 2, 3}, c.secondNormals, c.secondUvs, 1);
        const auto record = ReadPolygonMesh(mesh, nullptr);
        ASSERT_NE(record, nullptr) << c.name;
        const PrimitiveStreams& s = record->wholeStreams;
        EXPECT_EQ(s.VertexCount(), c.vertices) << c.name;
        // A split vertex takes the next free index, after the mesh's own vertices.
        const uint32_t first = c.vertices == 4 ? 0 : 4;
        // A welded corner gives {0,1,2,0,2,3} and a split one {0,1,2,4,2,3}. Vertices 1, 2 and 3
        // keep their source numbers either way.
        EXPECT_EQ(s.indices, (std::vector<uint32_t>{0, 1, 2, first, 2, 3})) << c.name;
    }
}

// Vertex 0 comes with normals 0, 1, 2 and 1 in turn. The first use keeps number 0, the next two
// become 3 and 4, and the last has to find 3 again. Comparing with the newest split alone would
// miss it and make a sixth vertex.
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
    // With two sets the indices come in pairs per corner, set 0 before set 1. Corner 0 thus has
    // (0,0) here and (0,1) in the next triangle: equal references into the empty set 0, but
    // different values in set 1.
    mesh.Add({0, 1, 2}, {0, 0, 0}, {0, 0, 0, 0, 0, 0}, 2);
    mesh.Add({0, 2, 3}, {0, 0, 0}, {0, 1, 0, 0, 0, 0}, 2); // other set-1 value for vertex 0
    const auto record = ReadPolygonMesh(mesh, nullptr);
    // Set 1 has no say in welding, so vertex 0 is not split although its values there differ, and
    // no texture coordinates are put out.
    EXPECT_EQ(record->wholeStreams.VertexCount(), 4u);
    EXPECT_TRUE(record->wholeStreams.texcoords.empty());
}

TEST(MeshIntake, TrianglesWithoutUsableNormalsGetOneFlatNormalPerPlane) {
    EventManager events;
    TestMesh mesh("m");
    // The first four vertices lie in the plane z = 0. Vertex 4 stands above the origin, so the
    // triangle {0, 1, 4} lies in the x-z plane.
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh.normals = {{0, 0, 0}, {0, 0, 1}};
    mesh.Add({0, 1, 2});            // no normal indices
    mesh.Add({0, 2, 3});            // coplanar, same winding: the same computed normal
    // Corner 1 refers to the zero vector. Replacing that one alone would mix own and computed
    // normals in a flat triangle, so the two usable normals are given up too.
    mesh.Add({0, 1, 4}, {1, 0, 1}); // one zero normal among three: computed for all corners
    mesh.Add({1, 1, 2});            // degenerate: still a unit normal
    const auto record = ReadPolygonMesh(mesh, &events);
    const PrimitiveStreams& s = record->wholeStreams;
    // Vertex 0 belongs to both coplanar triangles. It keeps its number because their computed
    // normals are equal and weld.
    EXPECT_EQ(NormalOf(s, 0), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(NormalOf(s, 3), (std::vector<float>{0, 0, 1}));
    // Vertex 0 again, now with the normal of the x-z plane: a split vertex.
    ASSERT_EQ(s.indices.size(), 9u); // the degenerate triangle is dropped from the ungrouped indices
    // Entry 6 is the first corner of the third triangle. Its edges (1,0,0) and (0,0,1) have the
    // cross product (0,-1,0), which differs from the (0,0,1) that vertex 0 already holds.
    EXPECT_EQ(NormalOf(s, s.indices[6]), (std::vector<float>{0, -1, 0}));
    // A triangle without area has a cross product of zero, and dividing by that length would give
    // NaN. Such values would fail here.
    for (std::size_t i = 0; i < s.normals.size(); i += 3)
        EXPECT_NEAR(std::hypot(s.normals[i], s.normals[i + 1], s.normals[i + 2]), 1.0, 1e-6);
    // Several triangles needed a computed normal, yet the warning is posted once for the mesh.
    EXPECT_EQ(Messages(events),
              (std::vector<std::string>{"Warning: Vertex normals are calculated in glTFConsumer!"}));
}

// The corners run counter-clockwise seen from +z, so orientation 0 gives +z and orientation 1
// reverses the computed normal.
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

// A fan starts from the polygon's first corner: {0,1,2,3} becomes {0,1,2} and {0,2,3}. A bad
// polygon costs the mesh that polygon and nothing else.
TEST(MeshIntake, PolygonsBecomeFansAndBrokenOnesAreLeftOut) {
    EventManager events;
    TestMesh mesh("m");
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.Add({0, 1, 2, 3}); // a quadrilateral: two triangles with a computed normal
    mesh.Add({0, 1});       // too few corners
    mesh.Add({0, 1, 9});    // a vertex the mesh does not have
    const auto record = ReadPolygonMesh(mesh, &events);
    EXPECT_EQ(record->wholeStreams.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    // The order counts. The polygon with too few corners is dropped without a message, while the
    // one naming vertex 9 of a mesh with four is reported, ahead of the warning about normals.
    EXPECT_EQ(Messages(events), (std::vector<std::string>{
                                    "Warning: Polygons with vertex indices outside their mesh were left out.",
                                    "Warning: Vertex normals are calculated in glTFConsumer!"}));
}

// A NaN or infinity cannot be stored usefully in the streams or their bounds, so one bad value in
// positions or texture coordinates drops the whole mesh, unlike a bad index, which drops one
// polygon.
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
        // The cast to a reference throws when the event is of another kind, so this checks the
        // event's type along with the id that tells the user which mesh was left out.
        EXPECT_EQ(dynamic_cast<const ObjectProcessEvent&>(*event).ObjectId(), UTF8String("bad"));
    }
}

TEST(MeshIntake, StyleGroupsFollowKeyOrderAndNumberTheirOwnVertices) {
    TestMesh mesh("m");
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.normals = {{0, 0, 1}};
    // Added in reverse on purpose: index 0 is {S_b} and index 1 is {S_a}, yet the group of S_a
    // must come first in the record.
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
    // The group takes polygons 1 and 2 and numbers vertices as they first appear: source vertices
    // 0, 2, 3 become 0, 1, 2, then vertex 1 becomes 3 and vertex 2 is found again as 1. So {0,2,3}
    // and {1,1,2} turn into {0,1,2} and {3,3,1}.
    EXPECT_EQ(a.indices, (std::vector<uint32_t>{0, 1, 2, 3, 3, 1}));
    // The positions follow that numbering, in the order of source vertices 0, 2, 3, 1.
    EXPECT_EQ(a.positions, (std::vector<float>{0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(b.styleId, UTF8String("S_b"));
    EXPECT_EQ(b.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(b.positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0}));
    // The whole mesh holds each shared vertex once and has no style of its own.
    EXPECT_EQ(record->wholeStreams.VertexCount(), 4u);
    // With style groups the degenerate triangle stays in the whole streams too, so they hold as
    // many indices as the groups together: 6 + 3.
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
    // The unused vertex 3 still counts: it alone gives the lower bound -5 and the upper bounds 7
    // and 3. Bounds must cover all stored vertices, not just those the indices name.
    EXPECT_EQ(s.lowerBounds, (std::array<double, 3>{-5, 0, 0}));
    EXPECT_EQ(s.upperBounds, (std::array<double, 3>{1, 7, 3}));
    EXPECT_EQ(s.positions[0], 0.1f);
    // Set 0 then set 1 for every vertex.
    EXPECT_EQ(s.TexcoordsPerVertex(), 4u);
    // Vertex 1 fills entries 4 to 7. Its corner names index 1 in set 0, which is (1,0), and index
    // 0 in set 1, which is (0.25,0.75).
    EXPECT_EQ(std::vector<float>(s.texcoords.begin() + 4, s.texcoords.begin() + 8),
              (std::vector<float>{1, 0, 0.25f, 0.75f}));

    mesh.vertices[1].x = 0.1; // the largest x is now the float nearest 0.1, as stored
    // The float nearest 0.1 is slightly above the double 0.1. A bound taken from the source double
    // would therefore lie below the largest stored position.
    EXPECT_EQ(ReadPolygonMesh(mesh, nullptr)->wholeStreams.upperBounds[0], double(0.1f));
}

TEST(MeshIntake, NameSidesAndTransformComeFromTheMesh) {
    EventManager events;
    // The character lies outside the basic plane, so UTF-16 holds it as a surrogate pair. It must
    // come out as one four-byte UTF-8 sequence, not as two separately converted halves.
    TestMesh mesh("m", u"Cube \U0001F600");
    MakeSquare(mesh);
    // A mesh that does not say it is single-sided counts as double-sided.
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
    // The values run column by column, as glTF wants them. Element (row 2, column 1) goes to 1 * 4
    // + 2 = 6, and the translation in row 0 of column 3 goes to 3 * 4 + 0 = 12.
    EXPECT_EQ(moved->transformValues, (std::vector<double>{1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 1, 0, 5, 0, 0, 1}));
    EXPECT_EQ(events.EventCount(), 0u);
    mesh.transform->SetElement(1, 3, INFINITY);
    // A bad transform is dropped with a warning and the record is still made, whereas a bad
    // coordinate leaves the whole mesh out. Empty values here mean the same as the identity.
    EXPECT_TRUE(ReadPolygonMesh(mesh, &events)->transformValues.empty());
    EXPECT_EQ(Messages(events),
              (std::vector<std::string>{UTF16String(kNotFiniteTransformWarning).ToUTF8Std()}));
}

} // namespace

namespace {

// A test mesh of triangles that answers value by value and, with `arrays`, hands out its arrays
// too: both answers give every value rounded to float, positions times `scale`.
class ArrayMesh : public IPolygonMesh {
public:
    // Keeps a reference to `mesh`, which must outlive this object. Its values are rounded to float
    // once, here, so that both ways of reading start from the same numbers and any difference in
    // the records comes from the reading itself.
    ArrayMesh(const TestMesh& mesh, bool arrays, double scale = 1.0)
        : m_mesh(mesh), m_giveArrays(arrays), m_scale(scale) {
        for (const PolygonVertex& v : mesh.vertices)
            m_positions.insert(m_positions.end(), {float(v.x), float(v.y), float(v.z)});
        for (const Normal& n : mesh.normals)
            m_normals.insert(m_normals.end(), {float(n.x), float(n.y), float(n.z)});
        const std::size_t sets = mesh.uvSets.size();
        m_uvs.resize(sets);
        m_uvIndices.resize(sets);
        m_uvSets.resize(sets);
        for (std::size_t s = 0; s < sets; ++s) {
            for (uint32_t j = 0; j < mesh.uvSets[s].VertexCount(); ++j) {
                MeshTextureVertex2D uv;
                mesh.uvSets[s].VertexAt(j, uv);
                m_uvs[s].insert(m_uvs[s].end(), {float(uv.u), float(uv.v)});
                // The sets handed out by TextureVertexSetAt are filled with the rounded values as
                // well, to agree with the float arrays.
                m_uvSets[s].AddVertex(MeshTextureVertex2D(float(uv.u), float(uv.v)), false);
            }
        }
        // The index arrays have no polygon boundaries, so every polygon must be a triangle.
        // Polygons without normals add nothing to m_normalIndices, which Arrays later notices by
        // its length.
        for (const TestPolygon& p : mesh.polygons) {
            m_vertexIndices.insert(m_vertexIndices.end(), p.vertices.begin(), p.vertices.end());
            m_normalIndices.insert(m_normalIndices.end(), p.normals.begin(), p.normals.end());
            // Polygons keep the sets side by side for each corner, while the arrays want one list
            // per set. With two sets, corner 2 of set 1 comes from entry 2 * 2 + 1 = 5. A polygon
            // without texture indices gets 0 to keep the lists at three entries per triangle.
            for (std::size_t s = 0; s < sets; ++s)
                for (std::size_t c = 0; c < 3; ++c)
                    m_uvIndices[s].push_back(p.uvs.empty() ? 0 : p.uvs[c * p.uvSetCount + s]);
        }
    }

    UTF8String Id() const override { return m_mesh.Id(); }
    UTF16String Label() const override { return m_mesh.Label(); }
    IsValueSpecifiedEnum LengthUnit(UnitTypeEnum& unit) const override { return m_mesh.LengthUnit(unit); }
    const Matrix3d* Transform() const override { return m_mesh.Transform(); }
    IdSet Styles() const override { return m_mesh.Styles(); }
    uint32_t VertexCount() const override { return m_mesh.VertexCount(); }
    PolygonVertex VertexAt(uint32_t i) const override {
        const float* p = &m_positions[3 * i];
        // The scale is applied in double to the stored float. A reader of the arrays has to do the
        // same with positionScale, as rounding in another order could change the last bit.
        return {p[0] * m_scale, p[1] * m_scale, p[2] * m_scale};
    }
    uint32_t NormalCount() const override { return m_mesh.NormalCount(); }
    Normal NormalAt(uint32_t i) const override {
        return {m_normals[3 * i], m_normals[3 * i + 1], m_normals[3 * i + 2]};
    }
    uint32_t TextureVertexSetCount() const override { return static_cast<uint32_t>(m_uvSets.size()); }
    const ITextureVertexSet* TextureVertexSetAt(uint32_t i) const override { return &m_uvSets.at(i); }
    uint32_t PolygonCount() const override { return m_mesh.PolygonCount(); }
    IsValueSpecifiedEnum PolygonAt(uint32_t i, const IPolygon*& polygon) const override {
        return m_mesh.PolygonAt(i, polygon);
    }
    int MeshOrientation() const override { return m_mesh.MeshOrientation(); }
    IsValueSpecifiedEnum PolygonStyleIndex(uint32_t i, uint32_t& set) const override {
        return m_mesh.PolygonStyleIndex(i, set);
    }
    IsValueSpecifiedEnum PolygonStyleSets(IdSetSet& sets) const override {
        return m_mesh.PolygonStyleSets(sets);
    }
    IsValueSpecifiedEnum IsSingleSided(bool& value) const override { return m_mesh.IsSingleSided(value); }

    IsValueSpecifiedEnum Arrays(TriangleArrays& a) const override {
        // Leaves `a` untouched and makes the reader fall back on asking value by value.
        if (!m_giveArrays)
            return kValueNotSpecified;
        a = TriangleArrays();
        a.triangleCount = PolygonCount();
        a.positions = m_positions.data();
        a.positionScale = m_scale;
        a.normals = m_normals.data();
        a.vertexIndices = m_vertexIndices.data();
        // Normal indices are offered only when there is one for each corner. A shorter list would
        // no longer line up with the vertex indices, so a null pointer stands for having none.
        a.normalIndices = m_normalIndices.size() == m_vertexIndices.size() ? m_normalIndices.data() : nullptr;
        for (std::size_t s = 0; s < m_uvs.size(); ++s) {
            a.uvs.push_back(m_uvs[s].data());
            a.uvIndices.push_back(m_uvIndices[s].data());
        }
        // This aliasing constructor gives a pointer that is not null but owns nothing. The arrays
        // stay valid just as long as this ArrayMesh, so it has to outlive a record that still
        // reads from them.
        a.owner = std::shared_ptr<const void>(std::shared_ptr<void>(), this); // the test keeps the mesh
        const auto& styles = m_mesh.polygonStyle;
        // The shortcut is set when all triangles name the same valid set. With mixed sets, or with
        // -1 for an unstyled triangle, the field keeps its default and the styles have to be asked
        // for polygon by polygon.
        if (styles.size() == m_mesh.polygons.size() && !styles.empty() && styles.front() >= 0 &&
            std::all_of(styles.begin(), styles.end(), [&](int k) { return k == styles.front(); }))
            a.styleSetOfEveryTriangle = uint32_t(styles.front());
        return kValueSpecified;
    }

private:
    const TestMesh& m_mesh;
    bool m_giveArrays;
    double m_scale;
    std::vector<float> m_positions, m_normals;
    std::vector<std::vector<float>> m_uvs;
    std::vector<std::vector<uint32_t>> m_uvIndices;
    std::vector<TextureVertexSet2D> m_uvSets;
    std::vector<uint32_t> m_vertexIndices, m_normalIndices;
};

// The values the streams give, in the file's bytes too.
void ExpectSameStreams(const PrimitiveStreams& a, const PrimitiveStreams& b, const std::string& what) {
    // Works on copies, because Materialize changes the streams and the caller's records are still
    // needed as they were read for the digest and SameGeometry.
    PrimitiveStreams values[2] = {a, b};
    BinaryBuffer bytes[2];
    for (int k = 0; k < 2; ++k) {
        // The bytes are written from another copy made before Materialize runs, so the writer is
        // tested on streams in the form in which reading left them, and the value arrays are
        // compared separately afterwards.
        const auto shared = std::make_shared<PrimitiveStreams>(values[k]);
        bytes[k].AppendVertexRecords(shared);
        bytes[k].AppendIndices(shared);
        values[k].Materialize();
    }
    EXPECT_EQ(bytes[0].Contents(), bytes[1].Contents()) << what;
    EXPECT_EQ(values[0].positions, values[1].positions) << what;
    EXPECT_EQ(values[0].normals, values[1].normals) << what;
    EXPECT_EQ(values[0].texcoords, values[1].texcoords) << what;
    EXPECT_EQ(values[0].indices, values[1].indices) << what;
    // Counts, bounds and style are compared on the streams as passed in, so they have to be right
    // without Materialize.
    EXPECT_EQ(a.IndexCount(), b.IndexCount()) << what;
    EXPECT_EQ(a.lowerBounds, b.lowerBounds) << what;
    EXPECT_EQ(a.upperBounds, b.upperBounds) << what;
    EXPECT_EQ(a.styleId, b.styleId) << what;
}

// A 3 x 3 grid of vertices in two triangles per cell, every corner naming its vertex's own normal
// and texture coordinates in both sets; `change` then makes it a case of its own.
TestMesh GridMesh(const std::function<void(TestMesh&)>& change) {
    TestMesh mesh("grid");
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t x = 0; x < 3; ++x) {
            // These positions are small multiples of powers of two and survive rounding to float
            // exactly. The normals' 0.6 and 0.8 do not, so rounding is covered there.
            mesh.vertices.push_back({x * 0.5, y * 0.25, (x + y) * 0.125});
            mesh.normals.push_back({0, 0.6, 0.8});
        }
    }
    std::vector<MeshTextureVertex2D> uvs;
    for (uint32_t v = 0; v < 9; ++v)
        uvs.push_back({v * 0.125, 1 - v * 0.0625});
    mesh.AddUvSet(uvs);
    mesh.AddUvSet(uvs);
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 2; ++x) {
            // The cell's lowest vertex number. For v = 0 the two triangles are {0,1,4} and
            // {0,4,3}; the four cells give eight triangles in all.
            const uint32_t v = y * 3 + x;
            for (const std::vector<uint32_t>& t : {std::vector<uint32_t>{v, v + 1, v + 4}, {v, v + 4, v + 3}})
                mesh.Add(t, t, {t[0], t[0], t[1], t[1], t[2], t[2]}, 2);
        }
    }
    // Runs last, when all nine vertices and eight triangles exist, so a case can pick any of them
    // by number.
    change(mesh);
    return mesh;
}

} // namespace

// A mesh that hands out its arrays is read from them; the record is the one its answers give.
TEST(MeshIntake, ArraysGiveTheRecordThatTheAnswersGive) {
    struct Case {
        const char* name;
        std::function<void(TestMesh&)> change;
    };
    const Case cases[] = {
        {"every corner its vertex's own data", [](TestMesh&) {}},
        {"a normal index of its own", [](TestMesh& m) { m.polygons[3].normals[1] = 0; }},
        {"other normals of equal direction",
         [](TestMesh& m) {
             // Becomes normal 9, after the grid's 0 to 8. It is twice their vector, so it has the
             // same direction and its corners should still weld.
             m.normals.push_back({0, 1.2, 1.6});
             m.polygons[5].normals = {9, 9, 9};
         }},
        {"a texture index of its own in the second set", [](TestMesh& m) { m.polygons[2].uvs[3] = 7; }},
        {"a zero normal",
         [](TestMesh& m) {
             // Vertex 4 is the centre of the grid and a corner of six of the eight triangles.
             // Those six need computed normals while the other two keep their own, so both kinds
             // meet in one mesh.
             m.normals[4] = {0, 0, 0};
         }},
        {"no normal indices",
         [](TestMesh& m) {
             // Arrays then passes a null pointer for the normal indices, and both readings have to
             // compute all the normals.
             for (auto& p : m.polygons)
                 p.normals.clear();
         }},
        {"a vertex the mesh does not have", [](TestMesh& m) { m.polygons[6].vertices[2] = 40; }},
        {"a coordinate that is not finite", [](TestMesh& m) { m.vertices[8].y = INFINITY; }},
        {"style groups",
         [](TestMesh& m) {
             m.styleSets.AddWithUniquenessCheck({"S_b"});
             m.styleSets.AddWithUniquenessCheck({"S_a"});
             m.styles = {"S_a"};
             // The sets differ between triangles and one entry is -1, so the arrays cannot name a
             // common set and the reader needs PolygonStyleIndex to form the groups.
             m.polygonStyle = {0, 1, -1, 1, 0, 0, 1};
         }},
        {"one style group",
         [](TestMesh& m) {
             m.styleSets.AddWithUniquenessCheck({"S"});
             // One entry per triangle, all alike: the case in which Arrays fills
             // styleSetOfEveryTriangle.
             m.polygonStyle.assign(8, 0);
         }},
    };
    for (const Case& c : cases) {
        const TestMesh mesh = GridMesh(c.change);
        // The scale 0.01 has no exact binary form, so it shows whether both readings multiply and
        // round in the same order. A scale of 1 would hide a difference.
        for (const double scale : {1.0, 0.01}) {
            const std::string what = std::string(c.name) + (scale == 1.0 ? "" : ", scaled");
            EventManager answerEvents, arrayEvents;
            // Both stand on the same source mesh and differ in nothing but whether Arrays answers.
            // They are declared before the records and so are destroyed after them.
            const ArrayMesh answers(mesh, false, scale), arrays(mesh, true, scale);
            const auto byAnswers = ReadPolygonMesh(answers, &answerEvents);
            const auto byArrays = ReadPolygonMesh(arrays, &arrayEvents);
            // Checked before the records, because a mesh that is left out gives no record and its
            // messages are then all there is to compare.
            EXPECT_EQ(Messages(answerEvents), Messages(arrayEvents)) << what;
            ASSERT_EQ(byAnswers == nullptr, byArrays == nullptr) << what;
            if (!byAnswers)
                continue;
            ASSERT_EQ(byAnswers->groupStreams.size(), byArrays->groupStreams.size()) << what;
            for (std::size_t g = 0; g < byAnswers->groupStreams.size(); ++g)
                ExpectSameStreams(byAnswers->groupStreams[g], byArrays->groupStreams[g], what);
            // Also compared when there are groups, since the whole streams are a result of their
            // own with other numbering, or are empty in both records when a single group stands in
            // for them.
            ExpectSameStreams(byAnswers->wholeStreams, byArrays->wholeStreams, what);
            // Digest and SameGeometry are about content, so they must not depend on how a record
            // was read. Otherwise equal meshes read in the two ways would not be recognised as the
            // same data.
            EXPECT_EQ(GeometryDigest(*byAnswers), GeometryDigest(*byArrays)) << what;
            EXPECT_TRUE(SameGeometry(*byAnswers, *byArrays)) << what;
        }
    }
}
