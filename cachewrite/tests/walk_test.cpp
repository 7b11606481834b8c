// The scene walk's choices: the shape's name and which writer an object's shape gets.

#include "cachewrite/export_options.h"
#include "cachewrite/node_entry.h"
#include "cachewrite/tests/test_scene.h"

#include "platform/zkernel/inode.h"

namespace cachewrite {
namespace {

// Loads one small scene and asks the walk's two decisions about its nodes: ShapeNameFor for names
// and ChooseShapeWriter for writers. The nodes cover a triangle mesh, a poly mesh, a hidden mesh,
// a node without a mesh and a mesh under a modifier.
class Walk : public cachewrite_test::HostFixture {
protected:
    void SetUp() override {
        // The base comes first: it makes the folder the scene text is written to, and it loads an
        // empty scene that this one replaces.
        HostFixture::SetUp();
        GetExportOptions() = ZarnAlembicOptions{};
        LoadSceneText(R"({"meshes": {"tri": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]},
                                     "poly": {"vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0]], "faces": [[0,1,2,3]], "kind": "poly"}},
          "nodes": [{"name": "Tri", "mesh": "tri"}, {"name": "Poly", "mesh": "poly"},
                    {"name": "Hidden", "mesh": "tri", "hidden": true}, {"name": "Helper"},
                    {"name": "Stacked", "mesh": "poly", "modifiers": [{"class": "Carrier"}]}]})");
    }
    static INode* Node(const char16_t* name) { return GetCOREInterface()->GetINodeByName(name); }
    static std::string Name(const char16_t* node) { return ShapeNameFor(Node(node), WStr(node)); }
};

TEST_F(Walk, ShapeNamesFollowTheOptions) {
    EXPECT_EQ(Name(u"Tri"), "Tri");
    EXPECT_EQ(Name(u"Hidden"), "<Hidden>");
    EXPECT_EQ(Name(u"Helper"), "<Unknown>");
    // Options are read at each call, so a change here shows in the next name without reloading the
    // scene.
    GetExportOptions().AddShapeSuffix = true;
    EXPECT_EQ(Name(u"Tri"), "TriShape");
    EXPECT_EQ(Name(u"Poly"), "PolyShape");
    EXPECT_EQ(Name(u"Stacked"), "StackedShape");
    // The suffix is still on, so the hidden node goes from its placeholder to name plus suffix.
    GetExportOptions().ExportHidden = true;
    EXPECT_EQ(Name(u"Hidden"), "HiddenShape");
}

TEST_F(Walk, MeshObjectsGoToTheMeshWriter) {
    for (const char16_t* name : {u"Tri", u"Poly", u"Stacked"}) {
        // The choice is made on the evaluated object, so for Stacked it is tested on the result of
        // the modifier stack.
        Object* object = Node(name)->EvalWorldState(0).obj;
        ASSERT_TRUE(object);
        EXPECT_EQ(ChooseShapeWriter(object), ShapeKind::Mesh) << WStr(name).ToUTF8();
    }
}

} // namespace
} // namespace cachewrite
