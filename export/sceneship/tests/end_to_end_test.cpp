// Exports through real processes, as a user runs them: the stand-in host program loads the plug-in
// module and a scene file and exports; the plug-in starts the converter program, which writes the
// file; the Khronos validator checks it.

#include "export/sceneship/tests/document_checks.h"
#include "export/sceneship/tests/end_to_end.h"
#include "platform/qvx/testing/iges_contents.h"

#include <array>
#include <cstdlib>
#include <set>

using namespace sceneship_test;

namespace {

// The writer turns every shipped node into a node with the node's world placement and name, and a
// child that shows its mesh: the names of the nodes that place a mesh.
std::multiset<std::string> MeshNodeNames(const nlohmann::json& gltf) {
    std::multiset<std::string> names;
    const auto& nodes = gltf.value("nodes", nlohmann::json::array());
    for (const auto& node : nodes)
        for (const auto& child : node.value("children", nlohmann::json::array()))
            if (nodes[child.get<size_t>()].contains("mesh"))
                names.insert(node.value("name", ""));
    return names;
}

// The translation of the node of that name.
std::array<double, 3> PlacementOf(const nlohmann::json& gltf, const std::string& name) {
    for (const auto& node : gltf["nodes"]) {
        if (node.value("name", "") != name)
            continue;
        const auto m =
            node.value("matrix", std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        return {m[12], m[13], m[14]};
    }
    ADD_FAILURE() << "no node " << name;
    return {};
}

TEST_F(EndToEnd, TheExampleSceneExportsToValidGlbAndGltf) {
    for (const char* name : {"scene.glb", "scene.gltf"}) {
        SCOPED_TRACE(name);
        const fs::path output = root / "out" / name;
        const ProgramRun run = Host(kExampleScene, {"--export", output.string()});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("export to " + output.string() + ": done"), std::string::npos)
            << run.output;
        ASSERT_TRUE(fs::exists(output)) << run.output;
        ExpectValid(output);

        const nlohmann::json gltf = ReadGltfJson(output);
        // The hidden helper is left out; every node keeps its host name.
        EXPECT_EQ(MeshNodeNames(gltf),
                  (std::multiset<std::string>{"Crate_A", "Crate_B", "Column", "Spinner"}));
        // The instance in its parent's frame, at the host's (0, 0, 2), which is the file's (0, 2, 0).
        const auto instance = PlacementOf(gltf, "Crate_B");
        EXPECT_NEAR(instance[0], 0.0, 1e-6);
        EXPECT_NEAR(instance[1], 2.0, 1e-6);
        EXPECT_NEAR(instance[2], 0.0, 1e-6);
        // The multi-material crate keeps its two materials' faces apart; the spinner's crate has one.
        size_t crates = 0;
        for (const auto& mesh : gltf["meshes"]) {
            if (mesh.value("name", "") == "Crate_A") {
                EXPECT_EQ(mesh["primitives"].size(), 2u);
                ++crates;
            } else if (mesh.value("name", "") == "Spinner") {
                EXPECT_EQ(mesh["primitives"].size(), 1u);
            }
        }
        EXPECT_EQ(crates, 2u);
        // The physical and glTF materials translate; the standard one has no document in glTF exports
        // and becomes the fallback material. Metal's bump map brings the checker image.
        std::multiset<std::string> materials;
        for (const auto& material : gltf["materials"])
            materials.insert(material.value("name", ""));
        EXPECT_EQ(materials, (std::multiset<std::string>{"Metal", "Glass", "fallback Material"}));
        ASSERT_EQ(gltf.value("images", nlohmann::json::array()).size(), 1u);
        if (output.extension() == ".gltf")
            EXPECT_TRUE(fs::exists(root / "out" / gltf["images"][0].value("uri", "")));
        else
            EXPECT_TRUE(gltf["images"][0].contains("bufferView"));
        EXPECT_TRUE(NothingLeftBehind());
    }
    EXPECT_TRUE(fs::exists(root / "out" / "scene.bin"));
}

TEST_F(EndToEnd, TheExampleScenesWriteValidMaterialDocuments) {
    size_t documents = 0;
    for (const std::string& scene : {kExampleScene, kSolidsScene}) {
        SCOPED_TRACE(scene);
        fs::remove_all(root / "host");
        const fs::path output = root / "out" / "kept.glb";
        const ProgramRun run =
            Host(scene, {"--script", "SetKeepTempGLTFExportFiles true", "--export", output.string()});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        for (const auto& entry : fs::recursive_directory_iterator(root / "host" / "export")) {
            if (entry.path().extension() != ".mtlx")
                continue;
            ++documents;
            EXPECT_EQ(MaterialDocumentProblems(entry.path().string()), "") << entry.path();
        }
    }
    // The example scene's physical, glTF and standard (empty) materials, and the solids' two.
    EXPECT_EQ(documents, 5u);
}

TEST_F(EndToEnd, SolidBodiesReachIgesInTheScenesUnit) {
    // A 100 x 200 x 50 box, and a cylinder of radius 10 and height 30 shown three times: as it is,
    // stretched along Y and mirrored below the XY plane; in whatever unit the scene is in.
    const nlohmann::json solids = {
        {"Block", {{"type", "box"}, {"size", {100, 200, 50}}}},
        {"Pin", {{"type", "cylinder"}, {"radius", 10}, {"height", 30}}},
    };
    const nlohmann::json nodes = {
        {{"name", "Block"}, {"solid", "Block"}},
        {{"name", "Pin"}, {"solid", "Pin"}, {"position", {500, 0, 0}}},
        {{"name", "Pin_Long"}, {"solid", "Pin"}, {"position", {0, 1000, 0}}, {"scale", {1, 2, 1}}},
        {{"name", "Pin_Below"}, {"solid", "Pin"}, {"position", {0, 0, -100}}, {"scale", {1, 1, -1}}},
    };
    const struct {
        const char* units;
        int flag; // the IGES unit flag
    } cases[] = {{"millimeters", 2}, {"meters", 6}, {"feet", 4}, {"inches", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        const fs::path scene = root / (std::string(c.units) + ".json");
        std::ofstream(scene)
            << nlohmann::json{{"units", c.units}, {"solids", solids}, {"nodes", nodes}}.dump();
        const fs::path output = root / "out" / (std::string(c.units) + ".igs");
        const ProgramRun run = Host(scene.string(), {"--export", output.string()});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        ASSERT_TRUE(fs::exists(output)) << run.output;
        const QVX::Testing::IgesContents iges = QVX::Testing::ReadIgesContents(output);
        EXPECT_EQ(iges.unit, c.flag);
        EXPECT_EQ(iges.faces, 6 + 3 * 3);
        const std::array<double, 6> want = {-50, -100, -130, 510, 1020, 50};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(iges.bounds[i], want[i], 1e-3) << "bound " << i;
        EXPECT_TRUE(NothingLeftBehind());
    }
}

TEST_F(EndToEnd, TheSolidsExampleExportsToIgesAndToValidGlb) {
    const fs::path iges = root / "out" / "solids.igs";
    ProgramRun run = Host(kSolidsScene, {"--export", iges.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_TRUE(fs::exists(iges)) << run.output;
    const QVX::Testing::IgesContents read = QVX::Testing::ReadIgesContents(iges);
    EXPECT_EQ(read.unit, 6) << "metres";
    EXPECT_GT(read.faces, 15);
    EXPECT_NEAR(read.bounds[0], -0.6, 1e-3) << "the plinth's left side";
    EXPECT_NEAR(read.bounds[3], 0.6, 1e-3) << "the plinth's right side";
    EXPECT_NEAR(read.bounds[2], 0.0, 1e-3) << "the plinth stands on the ground";

    const fs::path glb = root / "out" / "solids.glb";
    run = Host(kSolidsScene, {"--export", glb.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_TRUE(fs::exists(glb)) << run.output;
    ExpectValid(glb);
    // Every node that shows a body gets its own tessellated mesh, placed in the world as the node
    // shows it (the file's root turns the host's Z up into Y up).
    const nlohmann::json gltf = ReadGltfJson(glb);
    ASSERT_EQ(gltf["meshes"].size(), 8u);
    std::array<double, 3> low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
    for (const auto& mesh : gltf["meshes"])
        for (const auto& primitive : mesh["primitives"]) {
            const auto& positions = gltf["accessors"][primitive["attributes"]["POSITION"].get<size_t>()];
            for (int i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], positions["min"][i].get<double>());
                high[i] = std::max(high[i], positions["max"][i].get<double>());
            }
        }
    EXPECT_NEAR(low[0], -0.6, 1e-3);
    EXPECT_NEAR(high[0], 0.6, 1e-3);
    EXPECT_NEAR(low[2], 0.0, 1e-3);
    EXPECT_GT(high[2], 1.3) << "the canopy's crown";
    EXPECT_TRUE(NothingLeftBehind());
}

TEST_F(EndToEnd, TheProgressTitleFollowsTheHostLanguage) {
    ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
    const ProgramRun run = Host(kExampleScene, {"--export", (root / "out" / "scene.glb").string()});
    ::unsetenv("LC_ALL");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("glTF 書き出し ["), std::string::npos)
        << run.output; // from the module's catalogue
}

TEST_F(EndToEnd, SelectionAndHiddenParentsDecideTheNodesWritten) {
    // Parent > Child > Grandchild, and Other beside them.
    const struct {
        std::set<std::string> hidden;
        std::set<std::string> selected;
        bool selectedOnly;
        std::multiset<std::string> written;
    } cases[] = {
        {{}, {}, false, {"Parent", "Child", "Grandchild", "Other"}},
        {{"Parent"}, {}, false, {"Child", "Grandchild", "Other"}},
        {{"Child"}, {}, false, {"Parent", "Grandchild", "Other"}},
        {{}, {"Child"}, false, {"Parent", "Child", "Grandchild", "Other"}},
        {{}, {"Child", "Grandchild"}, true, {"Child", "Grandchild"}},
        {{}, {"Parent", "Grandchild"}, true, {"Parent", "Grandchild"}},
        {{"Child"}, {"Child", "Grandchild", "Other"}, true, {"Grandchild", "Other"}},
        {{"Parent"}, {"Grandchild"}, true, {"Grandchild"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        auto node = [&](const std::string& name, nlohmann::json children) {
            return nlohmann::json{{"name", name},
                                  {"mesh", name},
                                  {"hidden", c.hidden.count(name) > 0},
                                  {"selected", c.selected.count(name) > 0},
                                  {"position", {1, 2, 3}},
                                  {"children", children}};
        };
        const nlohmann::json triangle = {{"vertices", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
                                         {"faces", {{0, 1, 2}}}};
        const nlohmann::json scene = {
            {"units", "meters"},
            {"meshes",
             {{"Parent", triangle}, {"Child", triangle}, {"Grandchild", triangle}, {"Other", triangle}}},
            {"nodes",
             {node("Parent", {node("Child", {node("Grandchild", nlohmann::json::array())})}),
              node("Other", nlohmann::json::array())}}};
        const fs::path sceneFile = root / ("scene" + std::to_string(n) + ".json");
        std::ofstream(sceneFile) << scene.dump();
        const fs::path output = root / "out" / ("case" + std::to_string(n++) + ".glb");
        const std::string command = "exportFile \"" + output.string() +
                                    "\" #noPrompt selectedOnly:" + (c.selectedOnly ? "true" : "false");
        const ProgramRun run = Host(sceneFile.string(), {"--script", command});
        ASSERT_TRUE(fs::exists(output)) << run.output;
        ExpectValid(output);
        const nlohmann::json gltf = ReadGltfJson(output);
        EXPECT_EQ(MeshNodeNames(gltf), c.written);
        // Each node keeps its world placement, whichever of its parents is left out: 1, 2 or 3 steps
        // of (1, 2, 3) in the host, (1, 3, -2) in the file's axes.
        if (c.written.count("Grandchild")) {
            EXPECT_NEAR(PlacementOf(gltf, "Grandchild")[1], 9.0, 1e-5);
        }
    }
}

TEST_F(EndToEnd, FailuresAreReportedLeaveNothingBehindAndTheHostGoesOn) {
    const fs::path blocker = root / "out" / "not-a-folder";
    std::ofstream(blocker) << "a file where the output's folder would be";
    const fs::path empty = root / "empty.json";
    std::ofstream(empty) << "{}";
    const fs::path hollow = root / "hollow.json";
    std::ofstream(hollow) << R"({"meshes": {"Hollow": {"vertices": [], "faces": []}},
                                 "nodes": [{"name": "Hollow", "mesh": "Hollow"}]})";
    ::setenv("SCENESHIP_CONVERTER_STALL_LIMIT", "1", 1);
    const struct {
        const char* what;
        fs::path scene;
        fs::path converter; // empty: the host's own
        const char* mode;
        fs::path output;
        std::string reported;
        bool logNamed; // the log is named exactly when the converter wrote one
    } cases[] = {
        {"converter missing", kExampleScene, "/nonexistent/convhost", "", root / "out" / "a.glb",
         "could not be started", false},
        {"converter crashing mid-stream", kExampleScene, TestConverter(), "crash=3", root / "out" / "b.glb",
         "Scene export", false},
        {"unwritable output",
         kExampleScene,
         {},
         "",
         blocker / "c.glb",
         blocker.string() + " is not a folder",
         false},
        {"nothing to export",
         empty,
         {},
         "",
         root / "out" / "d.glb",
         "nothing to export: the scene shows no mesh and no solid body",
         false},
        {"a mesh without vertices",
         hollow,
         {},
         "",
         root / "out" / "h.glb",
         "nothing to export: the scene's meshes show nothing (the mesh \"Hollow\" has no vertices)",
         false},
        {"converter stopping", kExampleScene, TestConverter(), "stop", root / "out" / "e.glb",
         "the converter did nothing for 1 s and was ended", false},
        {"converter writing nothing", kExampleScene, TestConverter(), "silent", root / "out" / "f.glb",
         "the converter ended without writing " + (root / "out" / "f.glb").string(), false},
        {"converter failing", kExampleScene, TestConverter(), "exit=-1", root / "out" / "g.glb",
         "exit code 255; its log is " + (root / "out" / "g.glb.log").string(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::setenv("SCENESHIP_FAKE_CONVERTER", c.mode, 1);
        const std::string host = c.converter.empty() ? kHost : HostWithConverter(c.converter);
        const std::string command = "print (exportFile \"" + c.output.string() + "\" #noPrompt)";
        const ProgramRun run =
            Host(c.scene.string(), {"--script", command, "--script", "print \"still running\""}, host);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("false"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.reported), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("its log is") != std::string::npos, c.logNamed) << run.output;
        EXPECT_NE(run.output.find("still running"), std::string::npos) << run.output;
        if (c.mode != std::string("exit=-1")) {
            EXPECT_FALSE(fs::exists(c.output));
        }
        for (const auto& entry : fs::directory_iterator(root / "out"))
            EXPECT_NE(entry.path().extension(), ".partial") << entry.path();
        EXPECT_TRUE(NothingLeftBehind());
        fs::remove_all(root / "program");
    }
    ::unsetenv("SCENESHIP_CONVERTER_STALL_LIMIT");
}

} // namespace
