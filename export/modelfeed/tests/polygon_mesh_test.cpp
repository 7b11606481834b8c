// Geometric sets and polygon meshes built from records: what each edge of a record gives.

#include "export/modelfeed/tests/model_dump.h"
#include "export/modelfeed/tests/scene_fixture.h"
#include "export/modelfeed/zarn_geometric_set.h"
#include "export/modelfeed/zarn_polygon_mesh.h"
#include "platform/qvx/api/exceptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace QVX;
using modelfeed_test::BuiltModel;
using modelfeed_test::FanMesh;
using modelfeed_test::SceneRecords;

// The dump of the mesh without its vertex and normal lines.
std::string Structure(const IPolygonMesh& mesh) {
    // Searching backwards from position 0 can match at the start of the line alone, so rfind
    // serves as a starts-with test. The line break is added back because getline removes it.
    std::istringstream lines(modelfeed_test::DumpMesh(mesh));
    std::string line, out;
    while (std::getline(lines, line))
        if (line.rfind("  vertex", 0) != 0 && line.rfind("  normal", 0) != 0)
            out += line + "\n";
    return out;
}

// One departure from the plain mesh and the whole text expected for it. An empty change is allowed
// and leaves the mesh as BuildMesh made it.
struct MeshCase {
    const char* name;
    std::vector<FRW::WString> nodeMaterials;
    std::function<void(FRW::ZarnMeshData&, SceneRecords&)> change;
    const char* expected;
};

// Three triangles with one normal per vertex; materials A and B exist.
std::string BuildMesh(const MeshCase& c) {
    // The change runs before the mesh is added, so the stored record already carries it. It also
    // gets the records, after both materials were added, so that a case can take them away again.
    SceneRecords records;
    records.AddMaterial(u"A");
    records.AddMaterial(u"B");
    FRW::ZarnMeshData mesh = FanMesh(u"M", 3);
    if (c.change)
        c.change(mesh, records);
    records.AddMesh(mesh);
    // Material groups refer to materials by their position in this list of the node, not by their
    // position in the library.
    records.AddNode(u"N", u"M", c.nodeMaterials);
    BuiltModel model(records);
    return Structure(model.Get<IPolygonMesh>("Mesh_M"));
}

// Five texture vertices match the five vertices of a fan of three triangles, and nine indices give
// three per triangle. A single group puts all three faces on the node's first material.
void OneChannel(FRW::ZarnMeshData& mesh) {
    mesh.mapChannels = {1};
    mesh.mapVertices = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}}};
    mesh.mapFaceIndices = {{0, 1, 2, 0, 2, 3, 0, 3, 4}};
    mesh.materialFaceGroups = {{{0, 1, 2}, 0}};
}

// The triangles of a fan all start at vertex 0, so three of them need five vertices. The cases
// that use this text do supply a texture channel and a group; neither may show when no material is
// found.
constexpr const char* kUnstyled = "IPolygonMesh Mesh_M label=\"M\" unit=28 single_sided=1 styles=[]\n"
                                  "  triangle 0: v(0 1 2) n(0 1 2) uv() style -\n"
                                  "  triangle 1: v(0 2 3) n(0 2 3) uv() style -\n"
                                  "  triangle 2: v(0 3 4) n(0 3 4) uv() style -\n";
// When the number of normal indices differs from the number of vertex indices, all triangles lose
// their normals, not just the one at the end.
constexpr const char* kWithoutNormals = "IPolygonMesh Mesh_M label=\"M\" unit=28 single_sided=1 styles=[]\n"
                                        "  triangle 0: v(0 1 2) n() uv() style -\n"
                                        "  triangle 1: v(0 2 3) n() uv() style -\n"
                                        "  triangle 2: v(0 3 4) n() uv() style -\n";

// The whole text is compared, so a line too many fails a case as surely as a wrong one.
TEST(PolygonMesh, EdgesOfTheRecord) {
    const MeshCase cases[] = {
        {"node without materials: no styles and no texture sets",
         {},
         [](auto& m, auto&) { OneChannel(m); },
         kUnstyled},
        {"node materials none of which is shipped",
         {u"Ghost"},
         [](auto& m, auto&) { OneChannel(m); },
         kUnstyled},
        {"empty material library",
         {u"A"},
         [](auto& m, auto& records) {
             // Both materials were added before this runs, so the node is left naming a material
             // that the library no longer holds.
             OneChannel(m);
             records.materials.clear();
         },
         kUnstyled},
        {"one texture channel",
         {u"A"},
         [](auto& m, auto&) { OneChannel(m); },
         "IPolygonMesh Mesh_M label=\"M\" unit=28 single_sided=1 styles=[Material_A]\n"
         "  uv set 0: (0 0) (1 0) (1 1) (0 1) (0.5 0.5)\n"
         "  style set 0: [Material_A]\n"
         "  triangle 0: v(0 1 2) n(0 1 2) uv[1](0 1 2) style 0\n"
         "  triangle 1: v(0 2 3) n(0 2 3) uv[1](0 2 3) style 0\n"
         "  triangle 2: v(0 3 4) n(0 3 4) uv[1](0 3 4) style 0\n"},
        {"an empty channel between two is left out; the others keep their channels",
         {u"A"},
         [](auto& m, auto&) {
             // The middle channel has no vertices and is dropped, so the nines in its index list
             // are never read. The remaining two become sets 0 and 1, but the triangles still name
             // them as channels 1 and 5.
             m.mapChannels = {1, 2, 5};
             m.mapVertices = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}}, {}, {{0.25f, 0.75f}}};
             // The output interleaves these lists by corner. Triangle 0 takes 4, 3, 2 from the
             // first and 0, 0, 0 from the last, giving (4 0 3 0 2 0); triangle 1 takes 1, 0, 4 and
             // gives (1 0 0 0 4 0).
             m.mapFaceIndices = {
                 {4, 3, 2, 1, 0, 4, 3, 2, 1}, {9, 9, 9, 9, 9, 9, 9, 9, 9}, {0, 0, 0, 0, 0, 0, 0, 0, 0}};
             m.materialFaceGroups = {{{0}, 0}};
         },
         "IPolygonMesh Mesh_M label=\"M\" unit=28 single_sided=1 styles=[Material_A]\n"
         "  uv set 0: (0 0) (1 0) (1 1) (0 1) (0.5 0.5)\n"
         "  uv set 1: (0.25 0.75)\n"
         "  style set 0: [Material_A]\n"
         "  triangle 0: v(0 1 2) n(0 1 2) uv[1][5](4 0 3 0 2 0) style 0\n"
         "  triangle 1: v(0 2 3) n(0 2 3) uv[1][5](1 0 0 0 4 0) style 0\n"
         "  triangle 2: v(0 3 4) n(0 3 4) uv[1][5](3 0 2 0 1 0) style 0\n"},
        {"normal indices shorter than vertex indices are not used",
         {},
         [](auto& m, auto&) { m.faceNormalIndices.pop_back(); },
         kWithoutNormals},
        {"normal indices longer than vertex indices are not used",
         {},
         [](auto& m, auto&) { m.faceNormalIndices.push_back(0); },
         kWithoutNormals},
        {"a face in no group has set 0, a face in two groups the later one's",
         {u"A", u"B"},
         [](auto& m, auto&) {
             // Sets are numbered in the order the groups bring them up, not by material. The first
             // group puts faces 0 and 1 on material 1, so Material_B becomes set 0; the second
             // moves face 1 to Material_A as set 1. Face 2 is in no group and falls to set 0,
             // which here means Material_B.
             m.materialFaceGroups = {{{0, 1}, 1}, {{1}, 0}};
         },
         "IPolygonMesh Mesh_M label=\"M\" unit=28 single_sided=1 styles=[Material_B Material_A]\n"
         "  style set 0: [Material_B]\n"
         "  style set 1: [Material_A]\n"
         "  triangle 0: v(0 1 2) n(0 1 2) uv() style 0\n"
         "  triangle 1: v(0 2 3) n(0 2 3) uv() style 1\n"
         "  triangle 2: v(0 3 4) n(0 3 4) uv() style 0\n"},
        {"material ids a multiple of the material count apart share a set",
         {u"A", u"B"},
         [](auto& m, auto&) {
             // A material id is taken modulo the number of node materials. With two of them, 3 % 2
             // = 1 selects B and 2 % 2 = 0 selects A, so faces 0 and 2 share set 0 and no third
             // set is made.
             m.materialFaceGroups = {{{0}, 0}, {{1}, 3}, {{2}, 2}};
         },
         "IPolygonMesh Mesh_M label=\"M\" unit=28 single_sided=1 styles=[Material_A Material_B]\n"
         "  style set 0: [Material_A]\n"
         "  style set 1: [Material_B]\n"
         "  triangle 0: v(0 1 2) n(0 1 2) uv() style 0\n"
         "  triangle 1: v(0 2 3) n(0 2 3) uv() style 1\n"
         "  triangle 2: v(0 3 4) n(0 3 4) uv() style 0\n"},
        {"a face count below the triangles leaves the rest without style",
         {u"A"},
         [](auto& m, auto&) {
             // Face 0 is in no group but lies below the face count, so it gets set 0. Face 2 lies
             // beyond the count and has no style, though its triangle is still shipped.
             m.faceCount = 2;
             m.materialFaceGroups = {{{1}, 0}};
         },
         "IPolygonMesh Mesh_M label=\"M\" unit=28 single_sided=1 styles=[Material_A]\n"
         "  style set 0: [Material_A]\n"
         "  triangle 0: v(0 1 2) n(0 1 2) uv() style 0\n"
         "  triangle 1: v(0 2 3) n(0 2 3) uv() style 0\n"
         "  triangle 2: v(0 3 4) n(0 3 4) uv() style -\n"},
        {"trailing vertex indices are ignored",
         {},
         [](auto& m, auto&) {
             // Nine indices and two more make eleven, and 11 / 3 = 3 whole triangles, so the last
             // two indices are dropped. The same case turns on the double-sided flag, which shows
             // as single_sided=0.
             m.faceVertexIndices.insert(m.faceVertexIndices.end(), {1, 2});
             m.faceNormalIndices.clear();
             m.doubleSided = 1;
         },
         "IPolygonMesh Mesh_M label=\"M\" unit=28 single_sided=0 styles=[]\n"
         "  triangle 0: v(0 1 2) n() uv() style -\n"
         "  triangle 1: v(0 2 3) n() uv() style -\n"
         "  triangle 2: v(0 3 4) n() uv() style -\n"},
    };
    for (const MeshCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildMesh(c), c.expected);
    }
}

// Past the end, a vertex or normal comes back as a default value and a texture set as null,
// whereas a polygon throws. Callers that loop over polygons must therefore keep to the count.
TEST(PolygonMesh, ReadsPastTheEndAnswerZeroNullOrThrow) {
    SceneRecords records;
    records.options.SetUnitType(kMillimeter);
    records.AddMesh(FanMesh(u"M", 2));
    records.AddNode(u"N", u"M");
    BuiltModel model(records);
    const IPolygonMesh& mesh = model.Get<IPolygonMesh>("Mesh_M");
    EXPECT_EQ(mesh.VertexCount(), 4u);
    // Two triangles make vertices 0 to 3, so 3 is the last and 4 the first past the end. The
    // largest index, ~0u, would slip through a bounds check that adds 1 to it, as the sum wraps to
    // 0.
    EXPECT_EQ(mesh.VertexAt(3), PolygonVertex(2, 1, 0));
    EXPECT_EQ(mesh.VertexAt(4), PolygonVertex());
    EXPECT_EQ(mesh.VertexAt(~0u), PolygonVertex());
    EXPECT_EQ(mesh.NormalAt(4), Normal());
    EXPECT_EQ(mesh.TextureVertexSetAt(0), nullptr);
    // The 7 is a marker: an answer of not specified has to leave the caller's variable as it was.
    uint32_t style = 7;
    EXPECT_EQ(mesh.PolygonStyleIndex(0, style), kValueNotSpecified);
    EXPECT_EQ(style, 7u);
    const IPolygon* polygon = nullptr;
    EXPECT_EQ(mesh.PolygonAt(1, polygon), kValueSpecified);
    // ADD_FAILURE records the missing exception without leaving the test, so the checks after it
    // still run.
    try {
        mesh.PolygonAt(2, polygon);
        ADD_FAILURE() << "past the end";
    } catch (const GeneralException& error) {
        EXPECT_STREQ(error.what(), "Invalid polygon index.");
    }
    UnitTypeEnum unit{};
    EXPECT_EQ(mesh.LengthUnit(unit), kValueSpecified);
    EXPECT_EQ(unit, kMillimeter);
    EXPECT_EQ(mesh.DisplayLengthUnit(unit), kValueSpecified);
    EXPECT_EQ(unit, kMillimeter);
    EXPECT_EQ(mesh.PolygonMeshKind(), 1);
    EXPECT_EQ(mesh.Transform(), nullptr) << "the geometric set carries it";
    EXPECT_EQ(mesh.LinearTolerance(), -1.0);
}

// Builds the mesh directly, with null in place of the record. Counts are zero, and
// single-sidedness is not specified, rather than false, as there is nothing to take it from.
TEST(PolygonMesh, WithoutARecordIsEmpty) {
    SceneRecords records;
    auto producer = records.MakeProducer();
    ZarnPolygonMesh mesh("Mesh_none", nullptr, {}, kInch, producer.get());
    EXPECT_EQ(mesh.Label(), UTF16String());
    EXPECT_EQ(mesh.VertexCount(), 0u);
    EXPECT_EQ(mesh.NormalCount(), 0u);
    EXPECT_EQ(mesh.PolygonCount(), 0u);
    IdSetSet sets;
    EXPECT_EQ(mesh.PolygonStyleSets(sets), kValueNotSpecified);
    bool singleSided = false;
    EXPECT_EQ(mesh.IsSingleSided(singleSided), kValueNotSpecified);
}

TEST(GeometricSet, TakesTheNodesLabelUnitAndRowsAsColumns) {
    SceneRecords records;
    records.options.SetUnitType(kFoot);
    // The node names no mesh and still has to become a geometric set.
    FRW::ZarnNodeData& node = records.AddNode(u"N", u"");
    node.reservedName = u"Shown name";
    // The first three rows are the axes and the fourth is the translation.
    node.transform = Matrix3(Point3(1, 2, 3), Point3(4, 5, 6), Point3(7, 8, 9), Point3(10, 11, 12));
    BuiltModel model(records);
    const IGeometricSet& set = model.Get<IGeometricSet>("Node_N");
    EXPECT_EQ(set.Label(), UTF16String(u"Shown name"));
    UnitTypeEnum unit{};
    EXPECT_EQ(set.LengthUnit(unit), kValueSpecified);
    EXPECT_EQ(unit, kFoot);
    EXPECT_TRUE(set.IsVisible());
    // Rows of the record become columns: (1, 2, 3) fills column 0 and the translation (10, 11, 12)
    // fills column 3, with 0 0 0 1 as the bottom row. In the loop i = 7 is row 1, column 3, which
    // holds 11.
    const double expected[16] = {1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12, 0, 0, 0, 1};
    ASSERT_NE(set.Transform(), nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(set.Transform()->Element(i / 4, i % 4), expected[i]) << i;
    // A point on the X axis lands on the first shipped row plus the translation.
    EXPECT_EQ(set.Transform()->TransformPoint(Vector(1, 0, 0)), Vector(11, 13, 15));

    // Without a node the transform is an identity, not null, and the unit is inches even though
    // the options of this scene ask for feet.
    ZarnGeometricSet bare("Node_bare", nullptr, model.producer.get());
    EXPECT_TRUE(bare.Transform()->IsIdentity());
    EXPECT_EQ(bare.Label(), UTF16String());
    EXPECT_EQ(bare.LengthUnit(unit), kValueSpecified);
    EXPECT_EQ(unit, kInch);
}

} // namespace
