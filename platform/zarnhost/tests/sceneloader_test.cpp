#include "platform/zarnhost/sceneloader.h"

#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

class SceneLoader : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("zarn_scene_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        GetCOREInterface()->ResetScene();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path Write(const std::string& text, const char* name = "scene.json") const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }
    // The error without the file name in front.
    std::string ErrorOf(const std::string& text) {
        const auto file = Write(text);
        std::string error;
        if (zarnhost::LoadScene(file, error))
            return "<loaded>";
        const std::string prefix = file.string() + ": ";
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
        return error.substr(prefix.size());
    }

    std::filesystem::path dir_;
};

const char* kBox = R"("meshes": {"box": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,2]]}})";

std::string With(const std::string& body) {
    return std::string("{") + kBox + ", " + body + "}";
}

} // namespace

TEST_F(SceneLoader, MalformedFilesSayWhereAndWhat) {
    struct Case {
        std::string text;
        std::string error; // the error starts with this
    };
    std::string deep = R"({"nodes": [)";
    for (int i = 0; i < 1001; ++i)
        deep += R"({"name": "n", "children": [)";
    for (int i = 0; i < 1001; ++i)
        deep += "]}";
    deep += "]}";
    const Case cases[] = {
        {R"({"nodes": [})", "line 1, column 12: syntax error"},
        {R"({"nodes": [)", "line 1, column 12: syntax error"},
        {"{\"nodes\": [{\"name\": \"\xff\"}]}", "line 1, column 22: syntax error"},
        {R"({"meshes": {"m": {"vertices": [[1e999, 0, 0]], "faces": []}}})",
         "line 1, column 33: number overflow"},
        {"[]", "must be an object"},
        {R"({"nodez": []})", "nodez: is not a known key"},
        {R"({"nodes": {}})", "nodes: must be an array"},
        {R"({"nodes": [{}]})", "nodes[0]: a node needs a \"name\""},
        {R"({"nodes": [{"name": 3}]})", "nodes[0].name: must be a string"},
        {R"({"nodes": [{"name": "a", "mesh": "box"}]})",
         "nodes[0].mesh: names the mesh \"box\", which the file"},
        {With(
             R"("nodes": [{"name": "a", "mesh": "box", "matrix": [[1,0,0],[0,1,0],[0,0,1],[0,0,0]], "position": [1,2,3]}])"),
         "nodes[0].matrix: a node has a matrix or position, rotation and scale, not both"},
        {With(R"("nodes": [{"name": "a", "scale": [1, 0, 1]}])"), "nodes[0].scale: no scale may be 0"},
        {With(R"("nodes": [{"name": "a", "rotation": [0, 0, 0, 0]}])"),
         "nodes[0].rotation: a rotation quaternion must"},
        {With(R"("nodes": [{"name": "a", "wireColor": [255, 0, 256]}])"),
         "nodes[0].wireColor[2]: must lie in 0 to 255"},
        {With(R"("nodes": [{"name": "a", "children": [{"name": "b", "hidden": "yes"}]}])"),
         "nodes[0].children[0].hidden: must be true or false"},
        {deep, "nodes[0]"},
        {R"({"meshes": {"box": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,5]]}}})",
         "meshes.box: face 0 uses a vertex the mesh does not have"},
        {R"({"meshes": {"box": {"vertices": [[0,0,0],[1,0]], "faces": []}}})",
         "meshes.box.vertices[1]: must hold 3 numbers"},
        {R"({"meshes": {"box": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1]]}}})",
         "meshes.box: face 0 has fewer than 3 corners"},
        {R"({"meshes": {"box": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,-2]]}}})",
         "meshes.box.faces[0][2]: must lie in 0 to"},
        {R"({"meshes": {"box": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,2]], "materialIds": [1, 2]}}})",
         "meshes.box.materialIds: must hold one value per face"},
        {R"({"meshes": {"box": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,2]], "channels": {"1": {"vertices": [], "faces": []}}}}})",
         "meshes.box: map channel 1 has 0 faces, the mesh 1"},
        {R"({"meshes": {"box": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,2]], "channels": {"x": {"vertices": [], "faces": []}}}}})",
         "meshes.box.channels.x: a channel is named by its number"},
        {R"({"meshes": {"box": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,2]], "channels": {"1": {"vertices": [[0,0]], "faces": [[0,0,3]]}}}}})",
         "meshes.box: map channel 1: face 0 uses a vertex the channel does not have"},
        {R"({"meshes": {"m": {"obj": "missing.obj"}}})", "meshes.m.obj: "},
        {R"({"meshes": {"m": {"obj": "x.obj", "faces": []}}})",
         "meshes.m.faces: a mesh comes either from an OBJ"},
        {R"({"meshes": {"m": {"vertices": [], "faces": [], "kind": "nurbs"}}})",
         "meshes.m.kind: must be mesh or poly"},
        {R"({"materials": {"M": {"type": "multi", "subs": [{"material": "M"}]}}})",
         "materials.M.subs[0].material: material \"M\" refers to itself"},
        {R"({"materials": {"M": {"type": "multi", "subs": [{"id": 1}, {"id": 1}]}}})",
         "materials.M.subs[1].id: repeats the id 1"},
        {R"({"materials": {"P": {"type": "standard", "params": {"shininess": 1}}}})",
         "materials.P.params.shininess: is not a parameter of this class"},
        {R"({"materials": {"P": {"type": "standard", "params": {"diffuse": "red"}}}})",
         "materials.P.params.diffuse: must be an array"},
        {R"({"materials": {"P": {"type": "standard", "params": {"diffuseMap": "nomap"}}}})",
         "materials.P.params.diffuseMap: names the map \"nomap\""},
        {R"({"materials": {"P": {"type": "marble"}}})",
         "materials.P.type: \"marble\" is not a material type"},
        {R"({"materials": {"G": {"type": "gltf", "params": {"alphaMode": {"keys": [[0, 1]]}}}}})",
         "materials.G.params.alphaMode.keys[0]: cannot be keyed"},
        {R"({"materials": {"P": {"type": "standard", "delegate": {}}}})",
         "materials.P.delegate: only a gltf material"},
        {R"({"maps": {"B": {"type": "bitmap"}}})", "maps.B: a bitmap needs a \"file\""},
        {R"({"maps": {"N": {"type": "normalBump", "params": {"normal_map": "N"}}}})",
         "maps.N.params.normal_map: map \"N\" refers to itself"},
        {R"({"animation": {"start": 10, "end": 5}})", "animation: the end frame lies before the start frame"},
        {R"({"frameRate": 7})", "frameRate: must divide 4800"},
        {R"({"units": "furlongs"})", "units: must be one of"},
        {R"({"nodes": [{"name": "a"}], "selectionSets": {"S": ["nobody"]}})",
         "selectionSets.S[0]: names no node"},
        {R"({"nodes": [{"name": "a"}, {"name": "a"}], "selectionSets": {"S": ["a"]}})",
         "selectionSets.S[0]: \"a\" names more than one node"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.text);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nwanted: " << c.error;
    }
}

TEST_F(SceneLoader, AFailedLoadLeavesTheSceneAsItWas) {
    std::string error;
    ASSERT_TRUE(zarnhost::LoadScene(Write(With(R"("frameRate": 25, "animation": {"start": 0, "end": 50},
        "nodes": [{"name": "kept", "mesh": "box", "selected": true}])")),
                                    error))
        << error;
    Interface* core = GetCOREInterface();
    EXPECT_EQ(GetTicksPerFrame(), 192);
    ASSERT_NE(core->GetINodeByName(u"kept"), nullptr);

    EXPECT_FALSE(zarnhost::LoadScene(Write(With(R"("frameRate": 60, "nodes": [{"name": "new", "mesh": "box"},
        {"name": "bad", "mesh": "none"}])")),
                                     error));
    EXPECT_NE(error.find("nodes[1].mesh"), std::string::npos) << error;
    EXPECT_NE(core->GetINodeByName(u"kept"), nullptr);
    EXPECT_EQ(core->GetINodeByName(u"new"), nullptr);
    EXPECT_EQ(core->GetSelNodeCount(), 1);
    EXPECT_EQ(GetTicksPerFrame(), 192);
    EXPECT_EQ(core->GetAnimRange(), Interval(0, 50 * 192));

    EXPECT_FALSE(zarnhost::LoadScene(dir_ / "missing.json", error));
    EXPECT_EQ(error, (dir_ / "missing.json").string() + ": cannot be opened");
    EXPECT_FALSE(zarnhost::LoadScene(dir_, error));
    EXPECT_NE(core->GetINodeByName(u"kept"), nullptr);
}

TEST_F(SceneLoader, ObjMeshErrorsNameTheObjFileAndLine) {
    std::ofstream(dir_ / "bad.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 7\n";
    const std::string error = ErrorOf(R"({"meshes": {"m": {"obj": "bad.obj"}}})");
    EXPECT_EQ(error, "meshes.m.obj: " + (dir_ / "bad.obj").string() + ":4: vertex index 7 is out of range");
}
