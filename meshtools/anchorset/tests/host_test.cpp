// The host program with the module: the action table run by script, the mouse in the scene file's
// viewport, and the object pivot moved onto the working pivot with every vertex left where it was in
// the exported file.

#include "export/sceneship/tests/gltf_positions.h"
#include "export/sceneship/tests/host_process.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class AnchorsetHost : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("anchorset_host_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        std::ofstream(dir_ / "cube.json") << R"({"meshes": {"cube": {"kind": "poly",
  "vertices": [[-10,-10,0],[10,-10,0],[10,10,0],[-10,10,0],[-10,-10,20],[10,-10,20],[10,10,20],[-10,10,20]],
  "faces": [[0,3,2,1],[4,5,6,7],[0,1,5,4],[1,2,6,5],[2,3,7,6],[3,0,4,7]]}},
 "nodes": [{"name": "Cube", "mesh": "cube", "position": [5, 0, 0], "rotation": [0, 0, 10], "selected": true}],
 "viewports": [{"size": [400, 300], "eye": [0, -100, 10], "target": [0, 0, 10], "fov": 90}]})";
    }
    void TearDown() override { fs::remove_all(dir_); }

    sceneship_test::ProgramRun Run(const std::string& script, const fs::path& out,
                                   const std::string& scene = "cube.json") {
        ::setenv("ZARN_HOST_ROOT", (dir_ / "host").c_str(), 1);
        auto run = sceneship_test::RunProgram({ZARN_BINARY_DIR "/bin/zarnhost", "--plugins", ZARN_PLUGIN_DIR,
                                               "--scene", (dir_ / scene).string(), "--script", script,
                                               "--export", out.string()});
        ::unsetenv("ZARN_HOST_ROOT");
        return run;
    }
    fs::path dir_;
};

TEST_F(AnchorsetHost, MovingThePivotByScriptAndMouseKeepsEveryVertexInTheExport) {
    const auto before = Run("print 1", dir_ / "before.glb");
    ASSERT_EQ(before.exitCode, 0) << before.output;
    // Place the working pivot on the cube's front bottom left corner (pixel 193, 173), then move the
    // object's pivot onto it.
    const auto moved =
        Run("print (runAction 0x34024111 0); print (commandModeId()); viewportMouse #move 193 173; "
            "viewportMouse #press 193 173; viewportMouse #release 193 173; print (commandModeId()); "
            "print (refCoordSys()); print (runAction 0x34024111 7); print $Cube.pos; "
            "print (actionTableInfo 0x34024111); print (actionInfo 0x34024111 1)",
            dir_ / "moved.glb");
    ASSERT_EQ(moved.exitCode, 0) << moved.output;
    const std::string steps = "true\n1328647067\n6\n7\ntrue\n";
    const size_t at = moved.output.find(steps);
    ASSERT_NE(at, std::string::npos) << moved.output;
    // The node's own position is now the corner the pivot snapped to: (-10, -10, 0) turned 10 degrees
    // about z with the cube, at (5, 0, 0).
    std::array<float, 3> pos{};
    ASSERT_EQ(std::sscanf(moved.output.c_str() + at + steps.size(), "[%f,%f,%f]", &pos[0], &pos[1], &pos[2]),
              3)
        << moved.output;
    const float turn = 10.0f * 3.14159265f / 180.0f;
    const std::array<float, 3> corner{-10 * std::cos(turn) + 10 * std::sin(turn) + 5,
                                      -10 * std::sin(turn) - 10 * std::cos(turn), 0};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(pos[size_t(k)], corner[size_t(k)], 1e-3) << moved.output;
    EXPECT_NE(moved.output.find("#(872562961, \"Working Pivot Snap\", 786774689, \"Working Pivot Snap\", 9)"),
              std::string::npos)
        << moved.output;
    EXPECT_NE(moved.output.find("#(0, \"Place Working Pivot\", false, true, true, \"Anchorset/placePivot\")"),
              std::string::npos)
        << moved.output;
    const auto a = sceneship_test::ExportedWorldPositions(dir_ / "before.glb");
    const auto b = sceneship_test::ExportedWorldPositions(dir_ / "moved.glb");
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(a[i][size_t(k)], b[i][size_t(k)], 1e-3) << "vertex " << i;
    }
}

TEST_F(AnchorsetHost, TheSelectionPivotFollowsTheSubObjectLevelAScriptSets) {
    // The top face and the two front bottom corners selected, at the face level.
    std::ifstream in(dir_ / "cube.json");
    std::string scene((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string faces = R"("faces": [[0,3,2,1],[4,5,6,7],[0,1,5,4],[1,2,6,5],[2,3,7,6],[3,0,4,7]])";
    scene.replace(scene.find(faces), faces.size(),
                  faces + R"(, "selection": {"level": "face", "faces": [1], "vertices": [0, 1]})");
    std::ofstream(dir_ / "selected.json") << scene;
    const auto run = Run("runAction 0x34024111 1; print (workingPivot()); print (setSubObjectLevel $Cube 1); "
                         "runAction 0x34024111 1; print (workingPivot()); print (setSubObjectLevel $Cube 5)",
                         dir_ / "s.glb", "selected.json");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The top face's centre, Z up; then, at the vertex level, the two corners fitted as the edge they
    // span: at its middle, Z along the edge's normal between the front and the bottom; an element level
    // keeps faces.
    EXPECT_NE(run.output.find(", [0.0,0.0,1.0], [5.0,0.0,20.0])\n1\n#("), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(", [0.12278779,-0.6963642,-0.70710677], [6.736482,-9.848078,0.0])\n4\n"),
              std::string::npos)
        << run.output;
    const auto bad = Run("setSubObjectLevel $Cube 9", dir_ / "b.glb", "selected.json");
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.output.find("setSubObjectLevel: wants a level from 0 to 5, got 9"), std::string::npos)
        << bad.output;
}

TEST_F(AnchorsetHost, BadActionsAndMouseInputAreScriptErrors) {
    const auto run = Run("runAction 0x34024111 12", dir_ / "x.glb");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("has no action 12"), std::string::npos) << run.output;
    const auto offView =
        Run("runAction 0x34024111 0; viewportMouse #move -50 9000; viewportMouse #press -50 9000; "
            "viewportMouse #release -50 9000; print (commandModeId())",
            dir_ / "y.glb");
    EXPECT_EQ(offView.exitCode, 0) << offView.output;
}

} // namespace
