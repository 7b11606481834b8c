// The scene file object and its part: which geometric sets, meshes and parts the records give,
// and their ids.

#include "export/modelfeed/qvx_zarn_file.h"
#include "export/modelfeed/tests/body_walk.h"
#include "export/modelfeed/tests/scene_fixture.h"
#include "platform/qvx/api/exceptions.h"
#include "platform/qvx/api/polygon_mesh.h"
#include "platform/solidkit/iw_occt.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>

#include <gtest/gtest.h>

namespace {

using namespace QVX;
using modelfeed_test::BuiltModel;
using modelfeed_test::FanMesh;
using modelfeed_test::KitBody;
using modelfeed_test::SceneRecords;

std::vector<std::string> Children(const IGeometricSet& set) {
    std::vector<std::string> ids;
    for (unsigned int i = 0; i < set.ChildCount(); ++i)
        ids.push_back(set.ChildId(i).Id().ToStdString());
    return ids;
}

std::vector<std::string> Children(const IPart& part) {
    std::vector<std::string> ids;
    for (unsigned int i = 0; i < part.ChildCount(); ++i)
        ids.push_back(part.ChildId(i).Id().ToStdString());
    return ids;
}

// Keeps the order in which the set iterates, so a comparison with the result also pins that order.
// The tests expect Red before Blue, which is not alphabetical.
std::vector<std::string> Strings(const IdSet& ids) {
    std::vector<std::string> out;
    for (const auto& id : ids)
        out.push_back(id.ToStdString());
    return out;
}

using Ids = std::vector<std::string>;

// Nodes share a mesh when they show it with the same materials; other materials get another mesh.
TEST(SceneFile, OneMeshPerMeshRecordAndNodeMaterials) {
    SceneRecords records;
    FRW::ZarnMeshData mesh = FanMesh(u"Box", 2);
    // Face 0 goes with the first material and face 1 with the second, so the order of a node's
    // material names matters to what the mesh looks like.
    mesh.materialFaceGroups = {{{0}, 0}, {{1}, 1}};
    records.AddMesh(mesh);
    records.AddMaterial(u"Red");
    records.AddMaterial(u"Blue");
    records.AddNode(u"A", u"Box", {u"Red", u"Blue"});
    records.AddNode(u"B", u"Box", {u"Red", u"Blue"});
    // The same two names in the other order count as other materials, so this node cannot share
    // Mesh_Box and gets Mesh2_Box.
    records.AddNode(u"C", u"Box", {u"Blue", u"Red"});
    records.AddNode(u"D", u"Box", {u"Ghost", u"Red", u"Blue"}); // the missing name is skipped
    BuiltModel model(records);

    EXPECT_EQ(Children(model.Part()), (Ids{"Node_A", "Node_B", "Node_C", "Node_D"}));
    EXPECT_EQ(Children(model.Get<IGeometricSet>("Node_A")), Ids{"Mesh_Box"});
    EXPECT_EQ(Children(model.Get<IGeometricSet>("Node_B")), Ids{"Mesh_Box"});
    EXPECT_EQ(Children(model.Get<IGeometricSet>("Node_C")), Ids{"Mesh2_Box"});
    EXPECT_EQ(Children(model.Get<IGeometricSet>("Node_D")), Ids{"Mesh_Box"});
    // The styles of a mesh follow the order of the node's names, not the order of the material
    // records: Mesh2_Box lists Blue first although Red was added first.
    EXPECT_EQ(Strings(model.Get<IPolygonMesh>("Mesh_Box").Styles()), (Ids{"Material_Red", "Material_Blue"}));
    EXPECT_EQ(Strings(model.Get<IPolygonMesh>("Mesh2_Box").Styles()), (Ids{"Material_Blue", "Material_Red"}));
    // Each style is listed once for the file, although four nodes name both materials.
    EXPECT_EQ(Strings(model.File().StyleSet()), (Ids{"Material_Red", "Material_Blue"}));
}

TEST(SceneFile, NodesWithoutAMeshKeepAnEmptyGeometricSet) {
    SceneRecords records;
    // The two records share a name but differ in size, so the polygon count below tells which of
    // them the key found: 1 for the first, 3 for the later.
    FRW::ZarnMeshData first = FanMesh(u"Dup", 1), later = FanMesh(u"Dup", 3);
    records.AddMesh(first);
    records.AddMesh(later);
    // An empty key and a key that matches no record end the same way: the node keeps its place in
    // the model, with no child under it.
    records.AddNode(u"Empty", u"");
    records.AddNode(u"Unknown", u"NoSuchKey");
    records.AddNode(u"Shows", u"Dup");
    BuiltModel model(records);
    EXPECT_TRUE(Children(model.Get<IGeometricSet>("Node_Empty")).empty());
    EXPECT_TRUE(Children(model.Get<IGeometricSet>("Node_Unknown")).empty());
    EXPECT_EQ(model.Get<IPolygonMesh>("Mesh_Dup").PolygonCount(), 3u) << "the later record of the name";
    // A geometric set reports a bad index with std::out_of_range, while the file and the part
    // throw a GeneralException with a message of their own. Code that catches one kind will not
    // catch the other here.
    EXPECT_THROW(model.Get<IGeometricSet>("Node_Empty").ChildId(0), std::out_of_range);
}

TEST(SceneFile, LabelsAndIdsFollowThePath) {
    struct Case {
        const char* name;
        const char16_t* path; // null: no file info
        const char16_t *fileLabel, *partLabel;
        // The last component of the path is appended to the node's id without a separator, so
        // /scenes/shot.zrn turns Node_N into Node_Nshot.zrn.
        const char* nodeId;
    };
    const Case cases[] = {
        {"no file info", nullptr, u"ZarnSceneExport", u"", "Node_N"},
        {"empty file name", u"", u"ZarnSceneExport", u"", "Node_N"},
        {"a file name", u"/scenes/shot.zrn", u"/scenes/shot.zrn", u"/scenes/shot.zrn", "Node_Nshot.zrn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneRecords records;
        // A null path leaves the file info pointer unset, while an empty one makes a record whose
        // name is empty. Both must give the default label for the file and an empty label for the
        // part.
        if (c.path) {
            records.fileInfo = std::make_unique<FRW::ZarnFileInfoData>();
            records.fileInfo->fileName = c.path;
        }
        records.AddMesh(FanMesh(u"M", 1));
        records.AddNode(u"N", u"M");
        BuiltModel model(records);
        EXPECT_EQ(model.File().Label(), UTF16String(c.fileLabel));
        EXPECT_TRUE(model.File().IsRoot());
        ASSERT_EQ(model.File().ChildCount(), 1u);
        EXPECT_EQ(model.Part().Label(), UTF16String(c.partLabel));
        EXPECT_EQ(Children(model.Part()), Ids{c.nodeId});
        try {
            // The file has one child, so 1 is the first index that is out of range. Without the
            // ADD_FAILURE after it, a call that did not throw would pass unnoticed.
            model.File().ChildId(1);
            ADD_FAILURE() << "past the end";
        } catch (const GeneralException& error) {
            EXPECT_STREQ(error.what(), "Invalid index to child of QvxZarnFile.");
        }
    }
}

TEST(SceneFile, RecordsOfEveryKindKeepTheirOwnIds) {
    SceneRecords records;
    FRW::ZarnMeshData mesh = FanMesh(u"Box", 4);
    // One face for each of the four materials, so that the single mesh can carry all four styles
    // at once.
    mesh.materialFaceGroups = {{{0}, 0}, {{1}, 1}, {{2}, 2}, {{3}, 3}};
    records.AddMesh(mesh);
    // Named like the mesh, like its id, and like the generated ids of the file and the part.
    records.AddMaterial(u"Box").diffuseMap = u"Box";
    records.AddMaterial(u"Mesh_Box");
    records.AddMaterial(u"1");
    records.AddMaterial(u"2");
    records.AddTexture(u"Box");
    records.AddNode(u"Box", u"Box", {u"Box", u"Mesh_Box", u"1", u"2"});
    BuiltModel model(records);

    const Ids styles{"Material_Box", "Material_Mesh_Box", "Material_1", "Material_2"};
    EXPECT_EQ(Strings(model.Get<IPolygonMesh>("Mesh_Box").Styles()), styles);
    for (const auto& id : styles)
        EXPECT_NO_THROW(model.Get<IRenderStyle>(id)) << id;
    EXPECT_NO_THROW(model.Get<IMaterialTexture>("Texture_Box"));
    EXPECT_NO_THROW(model.Get<IGeometricSet>("Node_Box"));
    UTF8String texture;
    EXPECT_EQ(model.Get<IRenderStyle>("Material_Box").DiffuseTexture(texture), kValueSpecified);
    // The material, its diffuse map, the mesh, the node and the texture are all called Box. The
    // map name has to lead to the texture's id and not to one of the others.
    EXPECT_EQ(texture, UTF8String("Texture_Box"));
    // File and Part look up generated ids and check the kind of object found. If the materials
    // named 1 and 2 had taken over such an id, the lookup would throw.
    EXPECT_NO_THROW(model.File());
    EXPECT_NO_THROW(model.Part());
}

// The export gives every node that shows a body a body of its own, already in world space: it sits
// beside the node's geometric set. A body that two nodes name still gets one adapter.
TEST(SceneFile, EachSolidBodyGetsOneAdapterBesideTheSetsOfItsNodes) {
    SceneRecords records;
    // The unit is set because the bodies report it back below, unlike the part, which answers inch
    // whatever the options say.
    records.options.SetUnitType(kMeter);
    records.solidBodies[u"Body_a"] = KitBody(BRepPrimAPI_MakeBox(1, 1, 1).Shape());
    records.solidBodies[u"Body_b"] = KitBody(BRepPrimAPI_MakeSphere(1).Shape());
    records.AddNode(u"A", u"Body_a");
    records.AddNode(u"B", u"Body_a");
    records.AddNode(u"C", u"Body_b");
    BuiltModel model(records);
    // The adapter's id is the decimal text of the body's second user index, so the expected ids
    // are read from the bodies after the model is built.
    const std::string a = std::to_string(records.solidBodies[u"Body_a"]->GetUserIndex2());
    const std::string b = std::to_string(records.solidBodies[u"Body_b"]->GetUserIndex2());
    EXPECT_NE(a, b);
    // A body follows the first node that shows it. Body_a comes right after Node_A, Node_B adds
    // only its own set because the adapter exists already, and Body_b comes after Node_C.
    EXPECT_EQ(Children(model.Part()), (Ids{"Node_A", a, "Node_B", "Node_C", b}));
    for (const char* node : {"Node_A", "Node_B", "Node_C"})
        EXPECT_TRUE(Children(model.Get<IGeometricSet>(node)).empty()) << node;
    UnitTypeEnum unit{};
    EXPECT_EQ(model.Get<IBrep>(a).LengthUnit(unit), kValueSpecified);
    EXPECT_EQ(unit, kMeter) << "the body's lengths are the scene's";
    EXPECT_EQ(model.Get<IBrep>(b).BrepType(), 2);
}

TEST(SceneFile, SolidModelFilesGiveOneAdapterPerBody) {
    // The process id in the name keeps test processes that run at the same time from writing over
    // each other's files.
    const std::string base = ::testing::TempDir() + "modelfeed_" + std::to_string(::getpid());
    TopoDS_Compound two;
    BRep_Builder builder;
    builder.MakeCompound(two);
    builder.Add(two, BRepPrimAPI_MakeBox(1, 1, 1).Shape());
    builder.Add(two, BRepPrimAPI_MakeSphere(1).Shape());
    struct Case {
        std::string file;
        TopoDS_Shape shape;
        unsigned int bodies;
    };
    // The same compound of a box and a sphere is expected back as two bodies from .zpart and as
    // one from .IWBREP. The cases differ only in the extension and the count.
    for (const Case& c : {Case{base + ".zpart", two, 2}, Case{base + ".IWBREP", two, 1}}) {
        SCOPED_TRACE(c.file);
        // Stops the test if the file was not written, because an unreadable file gives an empty
        // part and would look like a wrong body count.
        ASSERT_EQ(KitBody(c.shape)->WriteToFile(UTF16String::FromUTF8(c.file).ToStdString(), 0, 0),
                  IW_SUCCESS);
        SceneRecords records;
        records.fileInfo = std::make_unique<FRW::ZarnFileInfoData>();
        records.fileInfo->fileName = UTF16String::FromUTF8(c.file).ToStdString();
        BuiltModel model(records);
        // There are no node records, so the children of the part are the bodies alone. The count
        // must hold before the loop uses it as its index range.
        ASSERT_EQ(model.Part().ChildCount(), c.bodies);
        for (unsigned int i = 0; i < c.bodies; ++i)
            EXPECT_NO_THROW(model.Get<IBrep>(model.Part().ChildId(i).Id().ToStdString()));
        std::remove(c.file.c_str());
    }
}

TEST(SceneFile, APartFileThatCannotBeReadGivesAnEmptyPart) {
    SceneRecords records;
    records.fileInfo = std::make_unique<FRW::ZarnFileInfoData>();
    // A file that cannot be read does not stop the build: the constructor returns, and the part is
    // still there with the path as its label.
    records.fileInfo->fileName = u"/no/such/folder/model.zpart";
    BuiltModel model(records);
    ASSERT_EQ(model.File().ChildCount(), 1u);
    EXPECT_EQ(model.Part().ChildCount(), 0u);
    EXPECT_EQ(model.Part().Label(), UTF16String(u"/no/such/folder/model.zpart"));
}

TEST(ScenePart, HasFixedUnitsAGeneratedIdAndNoChildPastTheEnd) {
    SceneRecords records;
    // Metre is chosen to differ from the expected inch, which shows that the part does not take
    // its unit from the options.
    records.options.SetUnitType(kMeter);
    // No node shows this mesh, and a mesh alone adds no child to the part, so the count below is
    // 0.
    records.AddMesh(FanMesh(u"M", 1));
    BuiltModel model(records);
    const IPart& part = model.Part();
    UnitTypeEnum unit{};
    EXPECT_EQ(part.LengthUnit(unit), kValueSpecified);
    EXPECT_EQ(unit, kInch);
    EXPECT_EQ(part.DisplayLengthUnit(unit), kValueSpecified);
    EXPECT_EQ(unit, kInch);
    EXPECT_EQ(part.DisplayAngleUnit(unit), kValueSpecified);
    EXPECT_EQ(unit, kDegree);
    EXPECT_FALSE(part.IsSuppressed());

    const std::string id = part.Id().ToStdString();
    ASSERT_FALSE(id.empty());
    // A generated id is a plain decimal number without leading zeros, as the object id counter
    // writes it.
    EXPECT_NE(id.front(), '0');
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_NE(part.Id(), model.File().Id());

    EXPECT_EQ(part.ChildCount(), 0u);
    try {
        part.ChildId(0);
        ADD_FAILURE() << "no children";
    } catch (const GeneralException& error) {
        EXPECT_STREQ(error.what(), "Invalid index to child of QvxZarnPart.");
    }
}

} // namespace
