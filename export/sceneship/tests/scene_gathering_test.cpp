/*
 * Builds small scenes in the host, runs SceneEnumProc over them and checks the node, mesh,
 * material and body records it fills. Each test of the fixture adds nodes with Add, calls Gather
 * and then reads the records back by name. The result lists are members of the fixture, and Gather
 * empties them before each run, so one test can gather the same scene under several options. The
 * fixture also keeps an export document folder open around each test.
 */
#include "export/sceneship/materials/document_folder.h"
#include "export/sceneship/scene_gathering.h"
#include "export/sceneship/tests/export_host.h"
#include "export/sceneship/usage_record.h"
#include "platform/zarnhost/hostmaterials.h"
#include "platform/zkernel/inode.h"
#include "platform/ztrimesh/triobject.h"

#include <QString>

#include <set>

using namespace sceneship;
using namespace sceneship_test;

namespace {

// The third value picks what a shell material gives: 1 takes the sub-material in slot 1, 2 the one
// in slot 0, and 0 keeps the shell itself. The modes table further down runs through all three.
constexpr GatherOptions kGltf{0, 1, 1, 1};
// With these options no mesh is marked double-sided, and a wire colour still becomes a material
// record.
constexpr GatherOptions kIges{0, 0, 0, 0};

// Moves every vertex by the time along x: what the mesh looks like tells when it was evaluated.
class TimeShift : public Modifier {
public:
    Class_ID ClassID() override { return Class_ID(0x5e1f7, 1); }
    // At time 0 the mesh comes out unchanged; at time 160 a vertex at x = 1 moves to x = 161. The
    // shift adds to the coordinates it is given, so evaluating the same mesh twice in a row would
    // show as a double shift.
    void ModifyObject(TimeValue t, ModContext&, ObjectState* os, INode*) override {
        // An object that is not a triangle mesh passes through as it is.
        if (auto* tri = dynamic_cast<TriObject*>(os->obj))
            for (Point3& v : tri->GetMesh().verts)
                v.x += static_cast<float>(t);
    }
};

// Makes a new object on each call, so two nodes share geometry only where a test hands them the
// same pointer. Tests count on its single face and on vertex 1 lying at x = 1.
TriObject* Triangle() {
    TriObject* object = CreateNewTriObject();
    Mesh& mesh = object->GetMesh();
    mesh.setNumVerts(3);
    mesh.setVert(0, Point3(0, 0, 0));
    mesh.setVert(1, Point3(1, 0, 0));
    mesh.setVert(2, Point3(0, 1, 0));
    mesh.setNumFaces(1);
    mesh.faces[0].setVerts(0, 1, 2);
    return object;
}

// The kind is the host's name for the class, such as "standard", "multi", "shell" or "gltf". Tests
// that need a more exact type cast the result, which is right only for the matching kind.
Mtl* Material(const MCHAR* kind, const MCHAR* name) {
    Mtl* material = CreateHostMaterial(kind);
    material->SetName(name);
    return material;
}

class Gathering : public ExportHostTest {
protected:
    void SetUp() override {
        ExportHostTest::SetUp();
        StartExportDocumentFolder(QString::fromStdString((root / "export").string()));
    }
    // Closes the document folder before the base class tears down, the reverse of the order in
    // SetUp.
    void TearDown() override {
        FinishExportDocumentFolder(false);
        ExportHostTest::TearDown();
    }

    // The default object is built anew for each call, so nodes added without one never share a
    // mesh. Passing nullptr gives a node without geometry, and leaving out the material makes the
    // node fall back on its wire colour.
    INode* Add(const MCHAR* name, Object* object = Triangle(), Mtl* material = nullptr,
               INode* parent = nullptr) {
        INode* node = GetCOREInterface()->CreateObjectNode(object);
        node->SetName(name);
        node->SetMtl(material);
        if (parent)
            parent->AttachChild(node, 0);
        return node;
    }
    // Clears the five result lists first, so what a test compares comes from this run alone. A
    // null usage means that no usage record is filled.
    void Gather(const GatherOptions& options = kGltf, TimeValue time = 0,
                ExportUsageRecord* usage = nullptr) {
        nodes.clear();
        meshes.clear();
        materials.clear();
        maps.clear();
        bodies.clear();
        SceneEnumProc(GetCOREInterface()->GetScene(), time, bodies, nodes, meshes, materials, maps, options,
                      usage);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& n : nodes)
            names.push_back(WStr(n->name).ToUTF8());
        return names;
    }
    // Returns the first record with that name. A missing name is recorded as a failure, and an
    // empty static record is returned so that the caller still has a valid reference and the rest
    // of the test runs.
    const FRW::ZarnNodeData& Node(const char* name) const {
        for (const auto& n : nodes)
            if (WStr(n->name).ToUTF8() == name)
                return *n;
        ADD_FAILURE() << "no node record " << name;
        static FRW::ZarnNodeData none;
        return none;
    }
    // The order is that of the node's material slots, which is what face material ids index, so
    // tests compare the whole sequence.
    std::vector<std::string> MaterialNames(const char* node) const {
        std::vector<std::string> names;
        for (const auto& n : Node(node).materialNames)
            names.push_back(WStr(n).ToUTF8());
        return names;
    }

    FRW::ZarnNodeList nodes;
    FRW::ZarnMeshList meshes;
    std::vector<FRW::ZarnMaterialData> materials;
    FRW::TextureLibrary maps;
    SolidBodyList bodies;
};

// Node names and object keys are made unique in different ways. A repeated node name counts up to
// the next free number: "1", "2" and "_1" become "_1" and "_2", since a leading digit gets an
// underscore, and then "_3", as both lower numbers are taken. A repeated key gets the prefix
// "Obj_" instead, giving "Obj__1". Empty names fall back on "Node" for the node and "EditableMesh"
// for the key.
TEST_F(Gathering, NamesNodesAndTheirGeometryUniquely) {
    const struct {
        std::vector<const MCHAR*> hostNames;
        std::vector<std::string> names;
        std::vector<std::string> keys;
    } cases[] = {
        {{u"Box", u"Box"}, {"Box", "Box_1"}, {"Box", "Obj_Box"}},
        {{u"1", u"2", u"_1"}, {"_1", "_2", "_3"}, {"_1", "_2", "Obj__1"}},
        {{u"", u""}, {"Node", "Node_1"}, {"EditableMesh", "Obj_EditableMesh"}},
    };
    for (const auto& c : cases) {
        // Names from the case before would otherwise count as taken and shift the expected
        // numbers.
        GetCOREInterface()->ResetScene();
        for (const MCHAR* name : c.hostNames)
            Add(name);
        Gather();
        EXPECT_EQ(Names(), c.names);
        std::vector<std::string> keys, meshNames;
        for (const auto& n : nodes)
            keys.push_back(WStr(n->objectKey).ToUTF8());
        for (const auto& m : meshes)
            meshNames.push_back(WStr(m->name).ToUTF8());
        EXPECT_EQ(keys, c.keys);
        // Each node here has an object of its own, so there is one mesh per node in the same
        // order, and a mesh carries the key by which its node refers to it.
        EXPECT_EQ(meshNames, c.keys);
    }
}

// Hiding a node drops that node but not its children, and a selection matters only when
// selectedOnly is set. Both conditions must then hold: with Child hidden and Child and Other
// selected, only Other is recorded.
TEST_F(Gathering, SelectionAndHiddenNodesDecideWhatIsRecorded) {
    // Parent > Child > Grandchild, and Other beside them.
    const struct {
        std::set<std::string> hidden;
        std::set<std::string> selected;
        bool selectedOnly;
        std::vector<std::string> recorded;
    } cases[] = {
        {{}, {}, false, {"Parent", "Child", "Grandchild", "Other"}},
        {{"Parent"}, {}, false, {"Child", "Grandchild", "Other"}},
        {{"Child"}, {}, false, {"Parent", "Grandchild", "Other"}},
        {{}, {"Child"}, false, {"Parent", "Child", "Grandchild", "Other"}},
        {{}, {"Child"}, true, {"Child"}},
        {{}, {"Parent", "Grandchild"}, true, {"Parent", "Grandchild"}},
        {{"Child"}, {"Child", "Other"}, true, {"Other"}},
        {{"Parent"}, {"Grandchild"}, true, {"Grandchild"}},
        {{}, {}, true, {}},
    };
    for (const auto& c : cases) {
        GetCOREInterface()->ResetScene();
        INode* parent = Add(u"Parent");
        INode* child = Add(u"Child", Triangle(), nullptr, parent);
        INode* grandchild = Add(u"Grandchild", Triangle(), nullptr, child);
        INode* other = Add(u"Other");
        for (INode* n : {parent, child, grandchild, other}) {
            n->Hide(c.hidden.count(WStr(n->GetName()).ToUTF8()) ? TRUE : FALSE);
            // The 0 adds to the current selection; a nonzero value would clear it first and leave
            // only the last node selected.
            if (c.selected.count(WStr(n->GetName()).ToUTF8()))
                GetCOREInterface()->SelectNode(n, 0);
        }
        GatherOptions options = kGltf;
        options.selectedOnly = c.selectedOnly;
        Gather(options);
        EXPECT_EQ(Names(), c.recorded);
        for (const auto& n : nodes) {
            EXPECT_EQ(n->visibility, 1);
            // The hierarchy is told by host names, skipped nodes included.
            const std::string name = WStr(n->name).ToUTF8();
            if (name == "Child") {
                EXPECT_EQ(n->parentName, u"Parent");
                EXPECT_EQ(n->childNames, std::vector<FRW::WString>{u"Grandchild"});
            } else if (name == "Grandchild") {
                EXPECT_EQ(n->parentName, u"Child");
            } else {
                // Parent and Other hang directly under the scene's root, whose name stands in for
                // a parent.
                EXPECT_EQ(n->parentName, u"Scene Root");
            }
        }
    }
}

// Nodes form a group when they show the same object with the same material. The first node met
// gives the group its key and the later ones are marked as instances of it, so B and D point to A.
TEST_F(Gathering, InstancesWithOneMaterialShareOneMesh) {
    Mtl* red = Material(u"standard", u"Red");
    Mtl* blue = Material(u"standard", u"Blue");
    TriObject* shared = Triangle();
    Add(u"A", shared, red);
    Add(u"B", shared, red);
    Add(u"C", shared, blue); // another material: a mesh of its own
    Add(u"D", shared, red);
    IDerivedObject* modified = CreateDerivedObject(Triangle());
    modified->AddModifier(new TimeShift);
    Add(u"E", modified, red); // modifiers: never grouped
    Add(u"F", modified, red);
    Gather();
    const struct {
        const char* node;
        const char* key;
        bool instance;
    } expected[] = {{"A", "A", false}, {"B", "A", true},  {"C", "C", false},
                    {"D", "A", true},  {"E", "E", false}, {"F", "F", false}};
    for (const auto& e : expected) {
        EXPECT_EQ(WStr(Node(e.node).objectKey).ToUTF8(), e.key) << e.node;
        EXPECT_EQ(Node(e.node).isInstance != 0, e.instance) << e.node;
    }
    // One mesh each for A, C, E and F; B and D reuse the mesh of A.
    EXPECT_EQ(meshes.size(), 4u);

    // Only the selected instances form the group when only the selection is exported.
    GetCOREInterface()->SelectNode(GetCOREInterface()->GetINodeByName(u"B"), 1);
    // B was selected with a clearing call, so this one must add to it: the selection is then B and
    // D.
    GetCOREInterface()->SelectNode(GetCOREInterface()->GetINodeByName(u"D"), 0);
    GatherOptions selected = kGltf;
    selected.selectedOnly = 1;
    Gather(selected);
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "D"}));
    // A is not exported now, so the key comes from B, the first member of the group that is
    // recorded.
    EXPECT_EQ(Node("D").objectKey, u"B");
    EXPECT_TRUE(Node("D").isInstance);
    EXPECT_EQ(meshes.size(), 1u);
}

// A multi-material is spread over its slots, a shell is resolved as the options say, and a node
// without a material gets one made from its wire colour. The scene stays the same while three
// option sets are run over it.
TEST_F(Gathering, EveryNodeGetsItsMaterialsOrAWireColour) {
    Mtl* a = Material(u"standard", u"Apple");
    Mtl* c = Material(u"standard", u"Cherry");
    auto* multi = static_cast<MultiMtl*>(Material(u"multi", u"Multi"));
    // Slot 1 is left empty on purpose, to show what fills a gap between two used slots.
    multi->SetNumSubs(3);
    multi->SetSubMtl(0, a);
    multi->SetSubMtl(2, c);
    Mtl* shell = Material(u"shell", u"Shell");
    shell->SetSubMtl(0, Material(u"standard", u"Original"));
    shell->SetSubMtl(1, Material(u"standard", u"Baked"));
    Mtl* halfShell = Material(u"shell", u"HalfShell");
    // Slot 1 stays empty, so in the mode that takes the baked sub-material this node ends up with
    // no material.
    halfShell->SetSubMtl(0, Material(u"standard", u"OnlyOriginal"));
    Add(u"Box", Triangle(), multi);
    Add(u"Again", Triangle(), a);
    INode* plain = Add(u"Plain");
    // The packed colour holds red in its lowest byte, so the hexadecimal digits read blue, green,
    // red.
    plain->SetWireColor(0x00804020); // red 0x20, green 0x40, blue 0x80
    Add(u"Plain2");
    Add(u"Shelled", Triangle(), shell);
    Add(u"HalfShelled", Triangle(), halfShell);

    const struct {
        GatherOptions options;
        std::vector<std::string> shelled;
        std::vector<std::string> halfShelled;
    } modes[] = {
        {{0, 1, 1, 1}, {"Baked"}, {}}, // the baked sub-material; an empty one means no material at all
        {{0, 1, 2, 1}, {"Original"}, {"OnlyOriginal"}},
        {{0, 1, 0, 1}, {"Shell"}, {"HalfShell"}},
    };
    for (const auto& mode : modes) {
        Gather(mode.options);
        // Face material id 2 still finds Cherry: the empty slot keeps its place with the wire colour.
        EXPECT_EQ(MaterialNames("Box"), (std::vector<std::string>{"Apple", "WireColor_Box", "Cherry"}));
        EXPECT_EQ(MaterialNames("Again"), std::vector<std::string>{"Apple"});
        EXPECT_EQ(MaterialNames("Plain"), std::vector<std::string>{"WireColor_Plain"});
        EXPECT_EQ(MaterialNames("Plain2"), std::vector<std::string>{"WireColor_Plain2"});
        EXPECT_EQ(MaterialNames("Shelled"), mode.shelled);
        EXPECT_EQ(MaterialNames("HalfShelled"), mode.halfShelled);
        std::multiset<std::string> records;
        for (const auto& m : materials)
            records.insert(WStr(m.name).ToUTF8());
        EXPECT_EQ(records.count("Apple"), 1u); // met twice, made once
        // Five records are common to the modes: Apple, Cherry and the wire colours of Box, Plain
        // and Plain2. The shells add one in the first mode, as the half shell gives none, and two
        // in the others: 6, 7 and 7.
        EXPECT_EQ(records.size(), 5 + mode.shelled.size() + mode.halfShelled.size());
    }
    // The lists still hold the result of the last mode; the wire colour does not depend on the
    // mode.
    for (const auto& m : materials) {
        if (m.name == u"WireColor_Plain") {
            EXPECT_EQ(m.descriptiveName, u"Wire Color Standard (Plain)");
            EXPECT_FLOAT_EQ(m.diffuseColor[0], 0x20 / 255.0f);
            EXPECT_FLOAT_EQ(m.diffuseColor[1], 0x40 / 255.0f);
            EXPECT_FLOAT_EQ(m.diffuseColor[2], 0x80 / 255.0f);
            EXPECT_TRUE(m.materialDocumentPath.empty());
        }
    }
}

// Nodes refer to materials by name, so a wire colour with the name of a real material would make
// Plain show Box's material. The generated name gives way and takes a number.
TEST_F(Gathering, AWireColourNeverTakesTheNameOfAMaterial) {
    Add(u"Box", Triangle(), Material(u"standard", u"WireColor_Plain"));
    Add(u"Plain");
    Gather(kIges);
    EXPECT_EQ(MaterialNames("Box"), std::vector<std::string>{"WireColor_Plain"});
    EXPECT_EQ(MaterialNames("Plain"), std::vector<std::string>{"WireColor_Plain_1"});
}

TEST_F(Gathering, TheDoubleSidedFlagGoesToTheNodesOwnMesh) {
    Mtl* twoSided = Material(u"gltf", u"TwoSided");
    // The flag is set through the parameter block that holds it; without a block the test stops
    // here, since the next step writes through the pointer.
    const auto [block, id] = FindHostParameter(twoSided, u"doubleSided");
    ASSERT_NE(block, nullptr);
    block->SetValue(id, 0, 1);
    Mtl* oneSided = Material(u"gltf", u"OneSided");
    auto* multi = static_cast<MultiMtl*>(Material(u"multi", u"Both"));
    multi->SetNumSubs(2);
    multi->SetSubMtl(0, oneSided);
    multi->SetSubMtl(1, twoSided);
    Add(u"Plain", Triangle(), Material(u"standard", u"Paint"));
    Add(u"Helper", nullptr, twoSided); // no geometry: no mesh to mark
    Add(u"Glass", Triangle(), twoSided);
    Add(u"Mixed", Triangle(), multi);
    Add(u"Single", Triangle(), oneSided);

    // There are five nodes but four meshes: Plain, Glass, Mixed and Single. Helper sits before
    // Glass, so counting nodes instead of meshes would put the marks one place off. Mixed is
    // marked because one of its two sub-materials is double-sided.
    for (const auto& [options, marked] : {std::pair{kGltf, std::vector<std::uint8_t>{0, 1, 1, 0}},
                                          std::pair{kIges, std::vector<std::uint8_t>{0, 0, 0, 0}}}) {
        Gather(options);
        ASSERT_EQ(meshes.size(), 4u);
        std::vector<std::uint8_t> flags;
        for (const auto& m : meshes)
            flags.push_back(m->doubleSided);
        EXPECT_EQ(flags, marked);
    }
}

// Time 160 lies halfway between the keys at 0 and 320, so a scene taken at either key would fail.
// The modifier and the node's transform are checked separately, as each could be evaluated at a
// different time.
TEST_F(Gathering, TheSceneIsTakenAtTheExportTime) {
    IDerivedObject* moving = CreateDerivedObject(Triangle());
    moving->AddModifier(new TimeShift);
    INode* node = Add(u"Moving", moving);
    node->SetLocalKey(0, PRS());
    PRS later;
    later.pos = Point3(0, 0, 10);
    node->SetLocalKey(320, later);
    Gather(kGltf, 160);
    ASSERT_EQ(meshes.size(), 1u);
    // Vertex 1 starts at x = 1 and the modifier adds 160.
    EXPECT_EQ(meshes[0]->vertices[1].x, 161.0f);
    const float z = nodes[0]->transform.GetTrans().z;
    // Only the open range between the two keys is checked, which leaves the shape of the
    // interpolation curve free.
    EXPECT_GT(z, 0.0f);
    EXPECT_LT(z, 10.0f);
}

// The counts follow what is recorded: the node without geometry counts as a node, while the mesh
// that A and B share counts once, and so does its single face.
TEST_F(Gathering, FeedsTheUsageRecord) {
    Mtl* red = Material(u"standard", u"Red");
    TriObject* shared = Triangle();
    Add(u"A", shared, red);
    Add(u"B", shared, red);
    Add(u"Empty", nullptr);
    ExportUsageRecord usage;
    Gather(kGltf, 0, &usage);
    EXPECT_EQ(usage.nodeCount, 3);
    EXPECT_EQ(usage.meshCount, 1);
    EXPECT_EQ(usage.totalFaceCount, 1);
    EXPECT_EQ(usage.materialClassNames.size(), 1u);
}

} // namespace
