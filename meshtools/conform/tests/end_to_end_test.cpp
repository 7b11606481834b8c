// The host program with the module: a grid shrink-wrapped onto a sphere by a script call, and the macro
// line the pick mode records replayed as a script.

#include "export/sceneship/tests/gltf_positions.h"
#include "export/sceneship/tests/host_process.h"
#include "meshtools/conform/tests/target_fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace {

namespace fs = std::filesystem;
using conform_test::Soup;

nlohmann::json MeshJson(const Soup& s) {
    nlohmann::json verts = nlohmann::json::array(), faces = nlohmann::json::array();
    for (const Point3& p : s.verts)
        verts.push_back({p.x, p.y, p.z});
    for (const auto& f : s.faces)
        faces.push_back({f[0], f[1], f[2]});
    return {{"vertices", verts}, {"faces", faces}, {"kind", "mesh"}};
}

class ConformHost : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("conform_e2e_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        Soup grid = conform_test::Grid(10, 4);
        for (Point3& p : grid.verts)
            p.z = 8;
        nlohmann::json scene = {
            {"units", "meters"},
            {"meshes", {{"grid", MeshJson(grid)}, {"ball", MeshJson(ball_)}}},
            {"nodes",
             {{{"name", "Plane"},
               {"mesh", "grid"},
               {"selected", true},
               {"modifiers", {{{"class", "Conform"}, {"params", {{"Method", 1}, {"ShrinkDirection", 4}}}}}}},
              {{"name", "Ball"}, {"mesh", "ball"}}}}};
        std::ofstream(dir_ / "s.json") << scene.dump();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the host with the script and answers the exported grid's largest distance from the sphere.
    double RunAndMeasure(const std::string& script) {
        const fs::path out = dir_ / "w.glb";
        ::setenv("ZARN_HOST_ROOT", (dir_ / "host").c_str(), 1);
        const auto run = sceneship_test::RunProgram({ZARN_BINARY_DIR "/bin/zarnhost", "--plugins", ZARN_PLUGIN_DIR,
                                                     "--scene", (dir_ / "s.json").string(), "--script", script,
                                                     "--export", out.string()});
        ::unsetenv("ZARN_HOST_ROOT");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const conform_test::CgalTree tree(ball_);
        double worst = -1;
        const auto points = sceneship_test::ExportedPositions(out, "Plane");
        if (points.empty())
            return 1e9;
        for (const auto& p : points)
            worst = std::max(worst, tree.Distance(Point3(p[0], p[1], p[2])));
        return worst;
    }

    fs::path dir_;
    Soup ball_ = conform_test::Sphere(5, 24, 48);
};

TEST_F(ConformHost, AScriptedTargetShrinkWrapsTheGridOntoTheSphere) {
    const double worst = RunAndMeasure("$Plane.modifiers[#Conform].appendTarget $Ball");
    EXPECT_GE(worst, 0.0);
    EXPECT_LT(worst, 1e-4);
    // Without a target the grid stays where it is, 3 and more above the sphere.
    EXPECT_GT(RunAndMeasure("print 1"), 3.0);
}

TEST_F(ConformHost, TheRecordedMacroLineReplays) {
    const double worst = RunAndMeasure("$.modifiers[#Conform].AppendTarget $Ball");
    EXPECT_GE(worst, 0.0);
    EXPECT_LT(worst, 1e-4);
}

} // namespace
