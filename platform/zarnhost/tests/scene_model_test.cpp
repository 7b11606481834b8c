// The example scene read back through the interfaces plug-ins use.

#include "platform/zarnhost/hostmaterials.h"
#include "platform/zarnhost/sceneloader.h"
#include "platform/zassets/fileresolution.h"
#include "platform/zbitmaps/bitmap.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/coreinterfaces.h"
#include "platform/zkernel/inode.h"
#include "platform/zpolymath/polyobject.h"
#include "platform/ztrimesh/triobject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Loads the example scene into the one global scene before each test and empties it afterwards, so
// no test sees another's changes. If loading fails, the test body is skipped but TearDown still
// runs. Node() gives null for an unknown name, so a misspelt name crashes where the result is used
// unchecked.
class ExampleScene : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(zarnhost::LoadScene(ZARN_SOURCE_DIR "/examples/scene.json", error, &summary)) << error;
    }
    void TearDown() override { core->ResetScene(); }
    INode* Node(const MCHAR* name) { return core->GetINodeByName(name); }

    Interface* core = GetCOREInterface();
    zarnhost::SceneSummary summary;
};

// Collects node names in the order of the walk. TREE_CONTINUE lets the walk go on into children,
// so Crate_B follows its parent Crate_A.
class Names : public ITreeEnumProc {
public:
    int callback(INode* node) override {
        names.push_back(WStr(node->GetName()).ToUTF8());
        return TREE_CONTINUE;
    }
    std::vector<std::string> names;
};

} // namespace

TEST_F(ExampleScene, HierarchyInstancesAndWorldTransforms) {
    EXPECT_EQ(summary.nodes, 5);
    EXPECT_EQ(summary.meshes, 2);
    // Crate_A, Crate_B and Spinner share one object, so two nodes reuse a mesh already made.
    // Column has the second mesh and Helper has none.
    EXPECT_EQ(summary.instanced, 2);
    Names walk;
    core->GetScene()->EnumTree(&walk);
    EXPECT_EQ(walk.names, (std::vector<std::string>{"Crate_A", "Crate_B", "Column", "Spinner", "Helper"}));

    INode* a = Node(u"Crate_A");
    INode* b = Node(u"Crate_B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->GetParentNode(), a);
    INodeTab instances;
    // The count includes the node asked about, so three nodes on one object give 3.
    EXPECT_EQ(IInstanceMgr::GetInstanceMgr()->GetInstances(*b, instances), 3u);
    EXPECT_EQ(instances[2], Node(u"Spinner"));

    // Crate_B: scaled by a half, turned 45 degrees about z, lifted by 2.
    const Point3 corner = Point3(1, 0, 0) * b->GetObjectTM(0);
    // The point is multiplied from the left, as a row. Scaling gives 0.5 and the turn makes x
    // about 0.354. For y only the size is tested, so either sense of the turn passes.
    EXPECT_NEAR(corner.x, 0.5f * std::cos(float(M_PI / 4)), 1e-5f);
    EXPECT_NEAR(std::fabs(corner.y), 0.5f * std::sin(float(M_PI / 4)), 1e-5f);
    EXPECT_NEAR(corner.z, 2.0f, 1e-5f);

    EXPECT_TRUE(a->Selected());
    EXPECT_EQ(core->GetSelNodeCount(), 1);
    EXPECT_TRUE(Node(u"Helper")->IsHidden());
    EXPECT_EQ(Node(u"Helper")->GetObjectRef(), nullptr);
    // The first channel sits in the lowest byte: 200 + 120 * 256 + 40 * 65536.
    EXPECT_EQ(a->GetWireColor(), DWORD(200 | (120 << 8) | (40 << 16)));
    WStr prop;
    EXPECT_TRUE(Node(u"Column")->GetUserPropString(u"mapchannel:1", prop));
    EXPECT_EQ(prop, WStr(u"uv"));

    INodeTab set;
    auto* sets = INamedSelectionSetManager::GetInstance();
    ASSERT_EQ(sets->GetNumNamedSelSets(), 1);
    EXPECT_EQ(sets->GetNamedSelSetName(0), WStr(u"Crates"));
    ASSERT_TRUE(sets->GetNamedSelSetList(set, 0));
    EXPECT_EQ(set.Count(), 2);
    // Times are in ticks, here 160 to a frame, so frame 120 is tick 19200.
    EXPECT_EQ(core->GetAnimRange(), Interval(0, 120 * 160));
}

TEST_F(ExampleScene, KeyedNodesAndObjectOffsets) {
    INode* spinner = Node(u"Spinner");
    // Evaluation narrows the interval it is given, so it must start as FOREVER. A keyed node
    // narrows it to the single tick asked for, 60 * 160 = 9600; an unkeyed one leaves it alone.
    Interval valid = FOREVER;
    const Matrix3 mid = spinner->GetNodeTM(60 * 160, &valid);
    EXPECT_EQ(valid, Interval(9600, 9600));
    EXPECT_NEAR(mid.GetTrans().z, 2.0f, 1e-5f);
    EXPECT_TRUE(spinner->IsAnimated());
    EXPECT_EQ(spinner->GetObjOffsetPos(), Point3(0, 0, -1));
    // The offset belongs to the object, not to the node: GetObjectTM includes it, so the object's
    // origin lies at z = -1 at time 0.
    EXPECT_NEAR((Point3(0, 0, 0) * spinner->GetObjectTM(0)).z, -1.0f, 1e-5f);
    // Reset, because the interval still holds the single tick from the spinner.
    valid = FOREVER;
    Node(u"Crate_A")->GetNodeTM(100, &valid);
    EXPECT_EQ(valid, FOREVER);
}

TEST_F(ExampleScene, ObjectsConvertToTriangleMeshesWithChannels) {
    INode* crate = Node(u"Crate_A");
    ObjectState os = crate->EvalWorldState(0);
    ASSERT_NE(os.obj, nullptr);
    EXPECT_EQ(os.obj->SuperClassID(), GEOMOBJECT_CLASS_ID);
    ASSERT_TRUE(os.obj->CanConvertToType(triObjectClassID));
    auto* tri = static_cast<TriObject*>(os.obj->ConvertToType(0, triObjectClassID));
    // No conversion was needed, so the result is the scene's own object. It must be neither
    // deleted nor edited; the changes below go to a clone, which is deleted at the end.
    ASSERT_EQ(tri, os.obj);                   // already a triangle mesh
    TriObject* copy = CloneRefHierarchy(tri); // what an exporter works on
    Mesh& mesh = copy->mesh;
    EXPECT_EQ(mesh.getNumVerts(), 8);
    EXPECT_EQ(mesh.getNumFaces(), 12);
    // False means that nothing had to be removed, so the face numbers below still match the source
    // polygons.
    EXPECT_FALSE(mesh.RemoveDegenerateFaces());
    EXPECT_FALSE(mesh.RemoveIllegalFaces());
    // Each of the six quads gives two triangles in order, so polygon 1 becomes faces 2 and 3.
    EXPECT_EQ(mesh.faces[2].getMatID(), 2); // the top quad's two triangles
    EXPECT_EQ(mesh.faces[3].getMatID(), 2);
    EXPECT_TRUE(mesh.mapSupport(1));
    EXPECT_FALSE(mesh.mapSupport(0));
    EXPECT_EQ(mesh.getNumMapVerts(1), 4);
    EXPECT_EQ(mesh.mapFaces(1)[1].getTVert(2), 3u); // the fan's second triangle: corners 0, 2, 3
    mesh.SpecifyNormals();
    MeshNormalSpec* normals = mesh.GetSpecifiedNormals();
    // Builds the normals from the smoothing groups; the counts below are read only after this
    // step.
    normals->CheckNormals();
    EXPECT_EQ(normals->GetNumFaces(), 12);
    EXPECT_EQ(normals->GetNumNormals(), 24); // six smoothing groups: four corners of each side
    EXPECT_NEAR(normals->GetNormal(2, 0).z, 1.0f, 1e-5f);
    copy->DeleteMe();

    // The column is a polygon mesh: converting gives a new triangle mesh of the caller's.
    ObjectState column = Node(u"Column")->EvalWorldState(0);
    EXPECT_EQ(column.obj->ClassID(), polyObjectClassID);
    Object* converted = column.obj->ConvertToType(0, triObjectClassID);
    // Another pointer than the scene's object means the caller owns the result and has to delete
    // it, as done below.
    ASSERT_NE(converted, column.obj);
    Mesh& cm = static_cast<TriObject*>(converted)->mesh;
    EXPECT_EQ(cm.getNumFaces(), 10);
    EXPECT_EQ(cm.faces[9].getMatID(), 1); // the cap
    // Group 0 means no smoothing, so the cap stays flat while the side faces share group 1.
    EXPECT_EQ(cm.faces[9].getSmGroup(), 0u);
    EXPECT_EQ(cm.faces[0].getSmGroup(), 1u);
    EXPECT_EQ(cm.getNumMapVerts(1), 4);
    converted->DeleteMe();
}

TEST_F(ExampleScene, MaterialsSubMaterialsAndBitmaps) {
    Mtl* crate = Node(u"Crate_A")->GetMtl();
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->ClassID(), MULTI_MATERIAL_CLASS_ID);
    EXPECT_EQ(Node(u"Crate_B")->GetMtl(), crate);
    ASSERT_EQ(crate->NumSubMtls(), 3);
    // An empty slot still counts in NumSubMtls, so code walking the slots must allow for null.
    EXPECT_EQ(crate->GetSubMtl(1), nullptr);
    EXPECT_EQ(crate->GetSubMtlSlotName(2), WStr(u"top"));
    EXPECT_EQ(static_cast<MultiMtl*>(crate)->GetSubMtlID(2), 2);
    WStr className;
    crate->GetClassName(className, false);
    EXPECT_EQ(className, WStr(u"Multi/Sub-Object"));

    Mtl* painted = crate->GetSubMtl(0);
    EXPECT_EQ(painted->GetName(), WStr(u"Painted"));
    EXPECT_EQ(painted->ClassID(), DMTL_CLASS_ID);
    EXPECT_EQ(painted->GetDiffuse(), Color(0.8f, 0.1f, 0.1f));
    EXPECT_FLOAT_EQ(painted->GetShininess(), 0.4f);
    EXPECT_EQ(painted->NumSubTexmaps(), 12);
    auto* checker = dynamic_cast<BitmapTex*>(painted->GetSubTexmap(ID_DI));
    ASSERT_NE(checker, nullptr);
    // The same holds for maps: all 12 slots are counted, and one without a map gives null.
    EXPECT_EQ(painted->GetSubTexmap(ID_BU), nullptr);
    EXPECT_EQ(checker->ClassID(), BMTEX_CLASS_ID);
    // GetFullFilePath replaces the name in place with the path it found, so path starts as a copy
    // of the map's name.
    WStr path = checker->GetMapName();
    ASSERT_TRUE(
        IFileResolutionManager::GetInstance()->GetFullFilePath(path, ZarnSDK::AssetManagement::kBitmapAsset));
    EXPECT_TRUE(path.EndsWith(u"examples/textures/checker.png"));
    ASSERT_NE(checker->GetBitmap(0), nullptr);
    EXPECT_EQ(checker->GetBitmap(0)->Width(), 8);
    EXPECT_EQ(checker->GetUVGen()->GetUScl(0), 2.0f);
    // The flags combine: U only wraps, V wraps and mirrors.
    EXPECT_EQ(checker->GetUVGen()->GetTextureTiling(), U_WRAP | V_WRAP | V_MIRROR);

    // Parameter blocks read by name at a time: the metal's roughness is keyed.
    Mtl* metal = crate->GetSubMtl(2);
    IParamBlock2* pb = metal->GetParamBlock(0);
    ASSERT_NE(pb, nullptr);
    // An index is a position in the descriptor and not the parameter's ID, which is what GetValue
    // takes, so IndextoID stands between them. A negative index means that the name is unknown.
    const int index = pb->GetDesc()->NameToIndex(u"roughness");
    ASSERT_GE(index, 0);
    float roughness = 0;
    Interval valid = FOREVER;
    ASSERT_TRUE(pb->GetValue(pb->IndextoID(index), 60 * 160, roughness, valid));
    EXPECT_FLOAT_EQ(roughness, 0.5f);
    // Roughness is keyed, so its value holds for the one tick asked for, as with the keyed node.
    EXPECT_EQ(valid, Interval(9600, 9600));
    Texmap* bump = pb->GetTexmap(pb->IndextoID(pb->GetDesc()->NameToIndex(u"bump_map")));
    ASSERT_NE(bump, nullptr);
    EXPECT_EQ(bump->ClassID(), GNORMAL_CLASS_ID);
    IParamBlock2* bumpBlock = bump->GetParamBlock(0);
    // The normal map's input is the very object found in the painted material's slot: maps are
    // shared between materials, not copied.
    EXPECT_EQ(bumpBlock->GetTexmap(bumpBlock->IndextoID(bumpBlock->GetDesc()->NameToIndex(u"normal_map"))),
              checker);

    // The glTF material is scripted: its delegate is a physical material.
    Mtl* glass = Node(u"Column")->GetMtl();
    EXPECT_EQ(glass->ClassID(), GLTF_MATERIAL_CLASS_ID);
    // GetInterface gives null for a material that is not scripted, as the last check of this test
    // shows, so the result must be tested before use.
    auto* scripted = static_cast<IScriptedPlugin*>(glass->GetInterface(I_SCRIPTEDPLUGIN));
    ASSERT_NE(scripted, nullptr);
    auto* delegate = dynamic_cast<Mtl*>(scripted->GetDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->ClassID(), PHYSICAL_MATERIAL_CLASS_ID);
    // Returns the block that holds the parameter together with its ID there; a null block means
    // not found. The base weight is found on the delegate, while doubleSided lies in the outer
    // material's own first block.
    const auto [baseBlock, baseWeight] = FindHostParameter(delegate, u"base_weight");
    ASSERT_NE(baseBlock, nullptr);
    EXPECT_FLOAT_EQ(baseBlock->GetFloat(baseWeight), 0.8f);
    const auto [block0, doubleSided] = FindHostParameter(glass, u"doubleSided");
    EXPECT_EQ(block0, glass->GetParamBlock(0));
    EXPECT_EQ(block0->GetInt(doubleSided), 1);
    EXPECT_EQ(painted->GetInterface(I_SCRIPTEDPLUGIN), nullptr);
}

TEST(HostMaterials, ShellAndCopies) {
    // RefHolder keeps a reference for the length of the test, so the new material needs no
    // explicit deletion.
    RefHolder<Mtl> shell(CreateHostMaterial(u"shell"));
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->ClassID(), BAKE_SHELL_CLASS_ID);
    EXPECT_EQ(shell->NumSubMtls(), 2);
    shell->SetSubMtl(1, CreateHostMaterial(u"physical"));
    EXPECT_EQ(shell->GetSubMtlSlotName(1), WStr(u"Baked Material"));
    EXPECT_EQ(CreateHostMaterial(u"nonsense"), nullptr);
    EXPECT_EQ(CreateHostMap(u"nonsense"), nullptr);

    RefHolder<Mtl> std(CreateHostMaterial(u"standard"));
    std->SetName(u"Red");
    // Names are matched without regard to case; scene files write this one as "diffuse".
    const auto [block, diffuse] = FindHostParameter(std.get(), u"DIFFUSE");
    ASSERT_NE(block, nullptr);
    block->SetValue(diffuse, 0, Color(1, 0, 0));
    RefHolder<Mtl> copy(static_cast<Mtl*>(std->Clone()));
    EXPECT_EQ(copy->GetName(), WStr(u"Red"));
    EXPECT_EQ(copy->GetDiffuse(), Color(1, 0, 0));
    // The copy has a parameter block of its own, so setting a value on one material leaves the
    // other unchanged.
    EXPECT_NE(copy->GetParamBlock(0), std->GetParamBlock(0));
    EXPECT_EQ(std->GetFullName(true), WStr(u"Red ( Standard )"));
    EXPECT_EQ(FindHostParameter(std.get(), u"nope").first, nullptr);
}
