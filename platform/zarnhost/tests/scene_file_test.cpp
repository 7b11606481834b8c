// Scene files: what is saved comes back, and a broken file is refused whole with the scene left as it was.
// Also the switcher example through the host program, saved and opened again.

#include "platform/zarnhost/scene_file.h"
#include "platform/zarnhost/sceneloader.h"

#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/camera.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/mtl.h"
#include "platform/ztrimesh/triobject.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class SceneFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("zarn_scenefile_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "scene.json") << R"({
          "materials": {"Red": {"type": "standard", "params": {"diffuse": [0.8, 0.1, 0.2]}}},
          "meshes": {"tri": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,2]]}},
          "nodes": [{"name": "Parent", "mesh": "tri", "material": "Red", "position": [1, 2, 3],
                     "children": [{"name": "Child", "position": [0, 0, 5]}]}]})";
        std::string error;
        ASSERT_TRUE(zarnhost::LoadScene(dir_ / "scene.json", error)) << error;
    }
    void TearDown() override {
        GetCOREInterface()->ResetScene();
        std::filesystem::remove_all(dir_);
    }
    std::vector<char> Bytes(const std::filesystem::path& file) const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path Write(const std::vector<char>& bytes) const {
        std::ofstream(dir_ / "broken.zsc", std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
        return dir_ / "broken.zsc";
    }
    std::filesystem::path dir_;
};

TEST_F(SceneFile, WhatIsSavedOpensAgain) {
    std::string error;
    ASSERT_TRUE(zarnhost::SaveSceneFile(dir_ / "s.zsc", error)) << error;
    GetCOREInterface()->ResetScene();
    ASSERT_TRUE(zarnhost::OpenSceneFile(dir_ / "s.zsc", error)) << error;
    Interface* core = GetCOREInterface();
    INode* parent = core->GetINodeByName(u"Parent");
    INode* child = core->GetINodeByName(u"Child");
    ASSERT_TRUE(parent && child);
    EXPECT_EQ(child->GetParentNode(), parent);
    EXPECT_EQ(child->GetNodeTM(0).GetTrans(), Point3(1, 2, 8));
    ASSERT_NE(parent->GetMtl(), nullptr);
    EXPECT_EQ(parent->GetMtl()->GetName(), WStr(u"Red"));
    EXPECT_FLOAT_EQ(parent->GetMtl()->GetDiffuse().b, 0.2f);
    auto* tri = dynamic_cast<TriObject*>(parent->GetObjectRef());
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(tri->GetMesh().getNumFaces(), 1);
    EXPECT_EQ(tri->GetMesh().getVert(2), Point3(1, 1, 0));
}

// A child keeps its own transform under a parent scaled to zero, which a world transform cannot give
// back; a file of the first version holds world transforms and still opens as such.
TEST_F(SceneFile, NodesKeepTheirTransformRelativeToTheirParent) {
    Interface* core = GetCOREInterface();
    std::string error;
    ASSERT_TRUE(zarnhost::SaveSceneFile(dir_ / "s.zsc", error)) << error;
    std::vector<char> first = Bytes(dir_ / "s.zsc");
    first[10] = 1; // the header's version, after the chunk's header and the magic
    ASSERT_TRUE(zarnhost::OpenSceneFile(Write(first), error)) << error;
    EXPECT_EQ(core->GetINodeByName(u"Child")->GetNodeTM(0).GetTrans(), Point3(0, 0, 5));

    Matrix3 flat; // the parent flattened onto its y-z plane
    flat.SetRow(0, Point3(0, 0, 0));
    flat.SetTrans(Point3(1, 2, 3));
    core->GetINodeByName(u"Parent")->SetNodeTM(0, flat);
    Matrix3 own = RotateZMatrix(0.5f);
    own.SetTrans(Point3(4, 0, 5));
    core->GetINodeByName(u"Child")->SetLocalTM(0, own);
    ASSERT_TRUE(zarnhost::SaveSceneFile(dir_ / "s.zsc", error)) << error;
    core->ResetScene();
    ASSERT_TRUE(zarnhost::OpenSceneFile(dir_ / "s.zsc", error)) << error;
    ASSERT_NE(core->GetINodeByName(u"Child"), nullptr);
    EXPECT_EQ(core->GetINodeByName(u"Child")->GetLocalTM(0), own);
    EXPECT_EQ(core->GetINodeByName(u"Parent")->GetNodeTM(0), flat);
}

TEST_F(SceneFile, BrokenFilesAreRefusedAndTheSceneStays) {
    std::string error;
    ASSERT_TRUE(zarnhost::SaveSceneFile(dir_ / "s.zsc", error)) << error;
    const std::vector<char> good = Bytes(dir_ / "s.zsc");
    INode* before = GetCOREInterface()->GetINodeByName(u"Parent");

    // Cut anywhere.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        const auto file = Write(std::vector<char>(good.begin(), good.begin() + std::ptrdiff_t(cut)));
        EXPECT_FALSE(zarnhost::OpenSceneFile(file, error)) << cut;
        EXPECT_NE(error.find("nothing was loaded"), std::string::npos) << error;
    }
    // The class list's count raised far beyond what follows; a class no one knows.
    const size_t classes = 14 + 6; // after the header chunk and the class chunk's own header
    std::vector<char> counted = good;
    counted[classes] = char(0xFF), counted[classes + 1] = char(0xFF), counted[classes + 3] = char(0x7F);
    EXPECT_FALSE(zarnhost::OpenSceneFile(Write(counted), error));
    EXPECT_NE(error.find("count of classes"), std::string::npos) << error;
    std::vector<char> unknown = good;
    unknown[classes + 8] = char(0x5A); // the first class's id, after the count and its super class
    EXPECT_FALSE(zarnhost::OpenSceneFile(Write(unknown), error));
    EXPECT_NE(error.find("class the host does not know"), std::string::npos) << error;

    EXPECT_EQ(GetCOREInterface()->GetINodeByName(u"Parent"), before);
}

// A camera is an object no class of the host makes again: the scene is not saved, the old file stays.
TEST_F(SceneFile, AnObjectTheHostCannotMakeAgainIsNotSaved) {
    std::string error;
    ASSERT_TRUE(zarnhost::SaveSceneFile(dir_ / "s.zsc", error)) << error;
    const std::vector<char> before = Bytes(dir_ / "s.zsc");
    GetCOREInterface()->CreateObjectNode(new KeyedCamera);
    EXPECT_FALSE(zarnhost::SaveSceneFile(dir_ / "s.zsc", error));
    EXPECT_NE(error.find("no class the host knows makes it again"), std::string::npos) << error;
    EXPECT_EQ(Bytes(dir_ / "s.zsc"), before);
}

// The host program runs the example: the chosen name before saving and after opening.
std::string RunHost(const std::string& args) {
    const std::string command = std::string(ZARN_BINARY_DIR) + "/bin/zarnhost " + args + " 2>&1";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        std::array<char, 512> buffer{};
        while (std::fgets(buffer.data(), int(buffer.size()), p))
            out += buffer.data();
        ::pclose(p);
    }
    return out;
}

TEST_F(SceneFile, TheSwitcherExampleKeepsItsChoiceThroughSaveAndOpen) {
    const std::string saved = (dir_ / "s.zsc").string();
    const std::string first =
        RunHost("--plugins " ZARN_PLUGIN_DIR " --scene " ZARN_SOURCE_DIR
                "/examples/switcher.json --script 'm = $Box.material; m.SelectMaterialByName "
                "\"blue\"; print (m.selectedname())' --save " +
                saved);
    EXPECT_NE(first.find("\nblue\n"), std::string::npos) << first;
    const std::string second = RunHost("--plugins " ZARN_PLUGIN_DIR " --open " + saved +
                                       " --script 'print ($Box.material.selectedname())'");
    EXPECT_NE(second.find("\nblue\n"), std::string::npos) << second;
}

} // namespace
