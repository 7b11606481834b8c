// The node key "skin": what it refuses, weights given in the file, and the skinned example bound at
// load and exported bent at frame 20 by the host program, equal to the skin engine's own mapping.

#include "export/sceneship/tests/gltf_positions.h"
#include "export/sceneship/tests/host_process.h"
#include "meshtools/weightkit/weightkit.h"
#include "platform/zarnhost/sceneloader.h"
#include "platform/zarnhost/skin_modifier.h"
#include "platform/zkernel/core.h"
#include "platform/ztrimesh/triobject.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Fixture that gives each test a scratch directory of its own and a host scene that is emptied
// afterwards. The scene is reached through the core interface rather than held by the fixture, so
// it would otherwise outlive the test that loaded it.
class Skin : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep two test processes, or two tests of one process,
        // from sharing a directory.
        dir_ = fs::temp_directory_path() / ("zarn_skin_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        GetCOREInterface()->ResetScene();
        fs::remove_all(dir_);
    }
    // The error of loading the text, after the file name; empty when it loads.
    std::string Load(const std::string& text) {
        const fs::path file = dir_ / "scene.json";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before LoadScene opens the file.
        std::ofstream(file) << text;
        std::string error;
        if (zarnhost::LoadScene(file, error))
            return "";
        // rfind with position 0 can match only at the start, so this checks a prefix. It is EXPECT
        // because ASSERT cannot be used in a function that returns a string.
        EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << error;
        return error.substr(file.string().size() + 2);
    }
    fs::path dir_;
};

// A triangle and two bones, the second moving 10 along x by frame 10.
std::string Scene(const std::string& skin) {
    // The skin text is spliced in unquoted as the value of the key, so a caller can pass something
    // other than an object. The skinned node stands fourth, which is why the errors below say
    // nodes[3]; moving it breaks them. "Plain" uses the same mesh without a skin, for comparison.
    return R"({"meshes": {"tri": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}},
               "nodes": [{"name": "Still"},
                         {"name": "Mover", "keys": [{"frame": 0}, {"frame": 10, "position": [10, 0, 0]}]},
                         {"name": "Plain", "mesh": "tri"},
                         {"name": "Skinned", "mesh": "tri", "skin": )" +
           skin + "}]}";
}

TEST_F(Skin, UnsoundKeysSayWhereAndLoadNothing) {
    // A sound skin loads first, so the refusals below start from a loaded scene. It also shows
    // that vertices may have empty weight lists, as long as there is one list for each of the
    // three.
    ASSERT_EQ(Load(Scene(R"({"bones": ["Still"], "weights": [[[0, 1]], [], []]})")), "");
    const struct {
        // The error is compared as a prefix, so an entry may stop before the end of the message.
        // Bounds in it can depend on the case: with one bone the only valid bone index is 0, hence
        // "0 to 0".
        std::string skin, error;
    } cases[] = {
        {R"([1])", "nodes[3].skin: must be an object"},
        {R"({"bones": ["Still"], "weights": [], "extra": 1})", "nodes[3].skin.extra: is not a known key"},
        {R"({"weights": []})", "nodes[3].skin.bones: is missing"},
        {R"({"bones": [], "weights": []})", "nodes[3].skin.bones: must name at least one bone"},
        {R"({"bones": ["Nobody"], "weights": []})",
         "nodes[3].skin.bones[0]: \"Nobody\" names no node, or more than one"},
        {R"({"bones": ["Skinned"], "weights": []})",
         "nodes[3].skin.bones[0]: a node is not a bone of its own skin"},
        {R"({"bones": ["Still", "Still"], "weights": []})",
         "nodes[3].skin.bones[1]: \"Still\" is named twice"},
        {R"({"bones": ["Still"]})", "nodes[3].skin: a skin takes \"weights\" or \"bind\", one of them"},
        {R"({"bones": ["Still"], "weights": [], "bind": {}})",
         "nodes[3].skin: a skin takes \"weights\" or \"bind\""},
        {R"({"bones": ["Still"], "weights": [[], []]})",
         "nodes[3].skin.weights: must hold one list per vertex of the mesh (3), not 2"},
        {R"({"bones": ["Still"], "weights": [[[1, 0.5]], [], []]})",
         "nodes[3].skin.weights[0][0][0]: must lie in 0 to 0"},
        {R"({"bones": ["Still"], "weights": [[[0, 1e39]], [], []]})",
         "nodes[3].skin.weights[0][0][1]: must be a finite number within float range"},
        {R"({"bones": ["Still"], "weights": [[0.5], [], []]})",
         "nodes[3].skin.weights[0][0]: must be a [bone, weight] pair"},
        {R"({"bones": ["Still"], "bind": {"method": "guess"}})",
         "nodes[3].skin.bind.method: must be geodesic or heatmap"},
        {R"({"bones": ["Still"], "bind": {}})", "nodes[3].skin.bind.method: is missing"},
        {R"({"bones": ["Still"], "bind": {"method": "heatmap", "falloff": 2}})",
         "nodes[3].skin.bind.falloff: must lie in 0 to 1"},
        {R"({"bones": ["Still"], "bind": {"method": "heatmap", "resolution": 64}})",
         "nodes[3].skin.bind.resolution: applies to the geodesic method only"},
        {R"({"bones": ["Still"], "bind": {"method": "geodesic", "resolution": 1}})",
         "nodes[3].skin.bind.resolution: must lie in 2 to 1024"},
        {R"({"bones": ["Still"], "bind": {"method": "geodesic", "influences": 0}})",
         "nodes[3].skin.bind.influences: must lie in 1 to 64"}};
    for (const auto& c : cases) {
        const std::string error = Load(Scene(c.skin));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nwanted: " << c.error;
        EXPECT_NE(GetCOREInterface()->GetINodeByName(u"Skinned"), nullptr) << "the scene before stays";
    }
    // Node "B" names no mesh, so there is no vertex count to hold the weights against, and the
    // error falls on the skin as a whole.
    const std::string noMesh =
        R"({"nodes": [{"name": "A"}, {"name": "B", "skin": {"bones": ["A"], "weights": []}}]})";
    EXPECT_EQ(Load(noMesh), "nodes[1].skin: a skin needs a node that shows a mesh");
    // Vertices all at one point span nothing to bind in.
    const std::string point =
        R"({"meshes": {"dot": {"vertices": [[1,1,1],[1,1,1],[1,1,1]], "faces": [[0,1,2]]}},
        "nodes": [{"name": "A"}, {"name": "B", "mesh": "dot", "skin": {"bones": ["A"], "bind": {"method": "heatmap"}}}]})";
    // The keys are all valid here; the refusal comes from the binding itself and is reported at
    // "bind", not at one of its fields.
    EXPECT_EQ(Load(point), "nodes[1].skin.bind: the binding gave no weights for this mesh and these bones");
}

TEST_F(Skin, GivenWeightsFollowTheBonesAndLeaveTheSharedMeshAlone) {
    // Vertex 0 follows "Still" alone, vertex 1 "Mover" alone, and vertex 2 takes half of each.
    ASSERT_EQ(Load(Scene(
                  R"({"bones": ["Still", "Mover"], "weights": [[[0, 1]], [[1, 1]], [[0, 0.5], [1, 0.5]]]})")),
              "");
    Interface* core = GetCOREInterface();
    INode* skinned = core->GetINodeByName(u"Skinned");
    INode* plain = core->GetINodeByName(u"Plain");
    auto* stack = dynamic_cast<IDerivedObject*>(skinned->GetObjectRef());
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->NumModifiers(), 1);
    EXPECT_EQ(stack->GetModifier(0)->ClassID(), zarnhost::kHostSkinClassId);
    // Both nodes end at the same object pointer: the skin sits in a derived object above the mesh,
    // and the mesh is not copied for it.
    EXPECT_EQ(stack->GetObjRef(), plain->GetObjectRef());
    // The vertices are returned by value, so a later evaluation at another time cannot change a
    // result already taken.
    const auto positions = [](INode* node, TimeValue t) {
        ObjectState os = node->EvalWorldState(t);
        return static_cast<TriObject*>(os.obj)->GetMesh().verts;
    };
    const TimeValue frame10 = 10 * GetTicksPerFrame();
    const auto bent = positions(skinned, frame10);
    EXPECT_EQ(bent[0], Point3(0, 0, 0));
    // "Mover" has gone 10 along x, so with full weight x goes from 1 to 11. Vertex 2 has half the
    // weight and goes from (0,1,0) to (5,1,0).
    EXPECT_EQ(bent[1], Point3(11, 0, 0));
    EXPECT_EQ(bent[2], Point3(5, 1, 0));
    EXPECT_EQ(positions(skinned, 0)[1], Point3(1, 0, 0));
    EXPECT_EQ(positions(plain, frame10)[1], Point3(1, 0, 0));
    // The effect holds only while the moving bone stays put.
    Interval valid = skinned->EvalWorldState(frame10).Validity(frame10);
    // The neighbours are one tick away, not one frame. Only both being valid fails, since "Mover"
    // has no key after frame 10 and the result may hold from there on.
    EXPECT_FALSE(valid.InInterval(frame10 - 1) && valid.InInterval(frame10 + 1));
}

// Host positions of every vertex of the leg at frame 20, mapped by a skin engine of the test's own
// from the weights the host bound and the bones' transforms.
std::vector<Point3> EngineMapping(const char* leg, const char* const bones[3]) {
    // Needs the scene to be loaded already, and the bone names in the order of the skin's own bone
    // list, because the weights refer to bones by index.
    Interface* core = GetCOREInterface();
    INode* node = core->GetINodeByName(WStr::FromUTF8(leg).data());
    auto* stack = dynamic_cast<IDerivedObject*>(node->GetObjectRef());
    auto* skin = dynamic_cast<zarnhost::SkinModifier*>(stack->GetModifier(0));
    EXPECT_NE(skin, nullptr);
    const auto& weights = skin->Weights();
    const TimeValue frame20 = 20 * GetTicksPerFrame();
    ZarnSDK::weightkit::Cweightkit engine;
    engine.SetNumBones(3);
    engine.SetNumPoints(int(weights.size()));
    engine.SetInitTM(node->GetObjectTM(0));
    std::vector<int> index;
    std::vector<float> weight;
    // The per-vertex lists are flattened first and pointers taken only afterwards, since push_back
    // may move the storage.
    for (const auto& list : weights)
        for (const auto& i : list) {
            index.push_back(i.bone);
            weight.push_back(i.weight);
        }
    size_t at = 0;
    for (size_t v = 0; v < weights.size(); ++v) {
        // The running offset marks where a vertex's entries begin: lists of 2, 1 and 3 entries
        // start at 0, 2 and 3.
        engine.SetPointData(int(v), int(weights[v].size()), sizeof(int), index.data() + at, sizeof(float),
                            weight.data() + at, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
        at += weights[v].size();
    }
    for (int b = 0; b < 3; ++b) {
        INode* bone = core->GetINodeByName(WStr::FromUTF8(bones[b]).data());
        // Time 0 serves as the bind pose, for the bones as for the node above; frame 20 gives the
        // pose to map to.
        engine.SetInitBoneTM(b, bone->GetNodeTM(0));
        engine.SetBoneTM(b, bone->GetNodeTM(frame20));
    }
    engine.PreComputeBoneXFormTMs();
    // A copy of the mesh below the modifier, so the points are undeformed and mapping them in
    // place leaves the scene alone.
    std::vector<Point3> rest = static_cast<TriObject*>(stack->GetObjRef())->GetMesh().verts;
    for (size_t v = 0; v < rest.size(); ++v)
        engine.MapPoint(int(v), &rest[v].x, &rest[v].x);
    return rest;
}

TEST_F(Skin, TheSkinnedExampleExportsBentAtFrameTwentyWithoutADisplay) {
    const std::string example = ZARN_SOURCE_DIR "/examples/skinned.json";
    std::string error;
    ASSERT_TRUE(zarnhost::LoadScene(example, error)) << error;
    const char* const heatBones[3] = {"HeatThigh", "HeatShin", "HeatFoot"};
    const char* const voxelBones[3] = {"VoxelThigh", "VoxelShin", "VoxelFoot"};
    // Computed in this process from its own load of the example; the host program loads the same
    // file again by itself.
    const std::map<std::string, std::vector<Point3>> expected = {
        {"HeatLeg", EngineMapping("HeatLeg", heatBones)},
        {"VoxelLeg", EngineMapping("VoxelLeg", voxelBones)}};

    const fs::path output = dir_ / "bent.glb";
    const char* display = std::getenv("DISPLAY");
    // The text is copied because unsetenv may invalidate what getenv returned. Afterwards the
    // pointer serves only to tell whether the variable was set.
    const std::string saved = display ? display : "";
    ::unsetenv("DISPLAY");
    ::setenv("ZARN_HOST_ROOT", (dir_ / "host").c_str(), 1);
    const auto run =
        sceneship_test::RunProgram({ZARN_BINARY_DIR "/bin/zarnhost", "--plugins", ZARN_PLUGIN_DIR, "--scene",
                                    example, "--script", "setFrame 20", "--export", output.string()});
    ::unsetenv("ZARN_HOST_ROOT");
    // The environment is restored before the first ASSERT on the run, which would leave the test
    // early.
    if (display)
        ::setenv("DISPLAY", saved.c_str(), 1);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto verdict = sceneship_test::Validate(output);
    EXPECT_EQ(verdict.errors, 0) << verdict.messages;
    EXPECT_EQ(verdict.warnings, 0) << verdict.messages;

    int legs = 0;
    for (const auto& [name, wanted] : expected) {
        const auto positions = sceneship_test::ExportedPositions(output, name);
        // A name without positions is skipped here and caught by the count of legs after the loop.
        if (positions.empty())
            continue;
        ++legs;
        // Positions stay in the object's own space; the node above turns the file y-up.
        std::set<size_t> reached;
        // Matching is by nearest point, not by index, so the export may reorder or repeat
        // vertices. If 8 host vertices come out as 24 positions, the test passes when each
        // position lies on a host vertex and all 8 are reached. Ties keep the lower index, so the
        // host vertices must be distinct.
        for (size_t i = 0; i < positions.size(); ++i) {
            const Point3 host(positions[i][0], positions[i][1], positions[i][2]);
            size_t nearest = 0;
            for (size_t v = 1; v < wanted.size(); ++v)
                if ((wanted[v] - host).Length() < (wanted[nearest] - host).Length())
                    nearest = v;
            ASSERT_LT((wanted[nearest] - host).Length(), 1e-5f) << name << " " << i;
            reached.insert(nearest);
        }
        EXPECT_EQ(reached.size(), wanted.size()) << name;
    }
    EXPECT_EQ(legs, 2);
    // Bent: the shins swing to either side of their thighs.
    const auto byY = [](auto& a, auto& b) { return a.y < b.y; };
    const auto& heat = expected.at("HeatLeg");
    const auto& voxel = expected.at("VoxelLeg");
    // Agreement with the engine would also hold for legs that never bent, so the pose is checked
    // by itself: one leg must reach below y = -1, the other above y = 1.
    EXPECT_LT(std::min_element(heat.begin(), heat.end(), byY)->y, -1.0f);
    EXPECT_GT(std::max_element(voxel.begin(), voxel.end(), byY)->y, 1.0f);
}

} // namespace
