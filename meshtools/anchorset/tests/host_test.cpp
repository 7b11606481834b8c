// The host program with the module: the action table run by script, the mouse in the scene file's
// viewport, and the object pivot moved onto the working pivot with every vertex left where it was in
// the exported file.

#include "export/sceneship/tests/host_process.h"

#include <gtest/gtest.h>

#include <tiny_gltf.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using Mat = std::array<double, 16>; // column-major, as glTF keeps it

Mat Multiply(const Mat& a, const Mat& b) {
    Mat m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                m[size_t(c * 4 + r)] += a[size_t(k * 4 + r)] * b[size_t(c * 4 + k)];
    return m;
}

Mat Local(const tinygltf::Node& n) {
    if (n.matrix.size() == 16) {
        Mat m;
        std::copy(n.matrix.begin(), n.matrix.end(), m.begin());
        return m;
    }
    const double tx = n.translation.size() == 3 ? n.translation[0] : 0, ty = n.translation.size() == 3 ? n.translation[1] : 0,
                 tz = n.translation.size() == 3 ? n.translation[2] : 0;
    const double x = n.rotation.size() == 4 ? n.rotation[0] : 0, y = n.rotation.size() == 4 ? n.rotation[1] : 0,
                 z = n.rotation.size() == 4 ? n.rotation[2] : 0, w = n.rotation.size() == 4 ? n.rotation[3] : 1;
    const double sx = n.scale.size() == 3 ? n.scale[0] : 1, sy = n.scale.size() == 3 ? n.scale[1] : 1,
                 sz = n.scale.size() == 3 ? n.scale[2] : 1;
    return {(1 - 2 * (y * y + z * z)) * sx, 2 * (x * y + z * w) * sx, 2 * (x * z - y * w) * sx, 0,
            2 * (x * y - z * w) * sy, (1 - 2 * (x * x + z * z)) * sy, 2 * (y * z + x * w) * sy, 0,
            2 * (x * z + y * w) * sz, 2 * (y * z - x * w) * sz, (1 - 2 * (x * x + y * y)) * sz, 0,
            tx, ty, tz, 1};
}

// Every vertex of every mesh in world space, in file order.
void Collect(const tinygltf::Model& model, int node, const Mat& parent, std::vector<std::array<double, 3>>& out) {
    const tinygltf::Node& n = model.nodes[size_t(node)];
    const Mat world = Multiply(parent, Local(n));
    if (n.mesh >= 0) {
        for (const auto& primitive : model.meshes[size_t(n.mesh)].primitives) {
            const auto& accessor = model.accessors[size_t(primitive.attributes.at("POSITION"))];
            const auto& view = model.bufferViews[size_t(accessor.bufferView)];
            const auto* data = reinterpret_cast<const float*>(model.buffers[size_t(view.buffer)].data.data() +
                                                              view.byteOffset + accessor.byteOffset);
            const size_t stride = view.byteStride ? view.byteStride / sizeof(float) : 3;
            for (size_t i = 0; i < accessor.count; ++i) {
                const double p[3] = {data[i * stride], data[i * stride + 1], data[i * stride + 2]};
                std::array<double, 3> q{};
                for (int r = 0; r < 3; ++r)
                    q[size_t(r)] = world[size_t(r)] * p[0] + world[size_t(4 + r)] * p[1] + world[size_t(8 + r)] * p[2] +
                                   world[size_t(12 + r)];
                out.push_back(q);
            }
        }
    }
    for (int child : n.children)
        Collect(model, child, world, out);
}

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

    sceneship_test::ProgramRun Run(const std::string& script, const fs::path& out) {
        ::setenv("ZARN_HOST_ROOT", (dir_ / "host").c_str(), 1);
        auto run = sceneship_test::RunProgram({ZARN_BINARY_DIR "/bin/zarnhost", "--plugins", ZARN_PLUGIN_DIR, "--scene",
                                               (dir_ / "cube.json").string(), "--script", script, "--export",
                                               out.string()});
        ::unsetenv("ZARN_HOST_ROOT");
        return run;
    }
    std::vector<std::array<double, 3>> WorldVertices(const fs::path& file) {
        tinygltf::TinyGLTF reader;
        tinygltf::Model model;
        std::string error, warning;
        EXPECT_TRUE(reader.LoadBinaryFromFile(&model, &error, &warning, file.string())) << error;
        std::vector<std::array<double, 3>> out;
        const Mat identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (const auto& scene : model.scenes)
            for (int node : scene.nodes)
                Collect(model, node, identity, out);
        return out;
    }
    fs::path dir_;
};

TEST_F(AnchorsetHost, MovingThePivotByScriptAndMouseKeepsEveryVertexInTheExport) {
    const auto before = Run("print 1", dir_ / "before.glb");
    ASSERT_EQ(before.exitCode, 0) << before.output;
    // Place the working pivot on the cube's front bottom left corner (pixel 178, 172), then move the
    // object's pivot onto it.
    const auto moved = Run("print (runAction 0x34024111 0); print (commandModeId()); viewportMouse #move 178 172; "
                           "viewportMouse #press 178 172; viewportMouse #release 178 172; print (commandModeId()); "
                           "print (refCoordSys()); print (runAction 0x34024111 7); print $Cube.pos; "
                           "print (actionTableInfo 0x34024111); print (actionInfo 0x34024111 1)",
                           dir_ / "moved.glb");
    ASSERT_EQ(moved.exitCode, 0) << moved.output;
    EXPECT_NE(moved.output.find("true\n1328647067\n6\n7\ntrue\n"), std::string::npos) << moved.output;
    EXPECT_NE(moved.output.find("#(872562961, \"Working Pivot Snap\", 786774689, \"Working Pivot Snap\", 9)"),
              std::string::npos)
        << moved.output;
    EXPECT_NE(moved.output.find("#(0, \"Place Working Pivot\", false, true, true, \"Anchorset/placePivot\")"),
              std::string::npos)
        << moved.output;
    const auto a = WorldVertices(dir_ / "before.glb");
    const auto b = WorldVertices(dir_ / "moved.glb");
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(a[i][size_t(k)], b[i][size_t(k)], 1e-3) << "vertex " << i;
    }
    // The node's own position is now the corner the pivot snapped to, turned with the cube.
    EXPECT_EQ(moved.output.find("[5,0,0]"), std::string::npos) << moved.output;
}

TEST_F(AnchorsetHost, BadActionsAndMouseInputAreScriptErrors) {
    const auto run = Run("runAction 0x34024111 12", dir_ / "x.glb");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("has no action 12"), std::string::npos) << run.output;
    const auto offView = Run("runAction 0x34024111 0; viewportMouse #move -50 9000; viewportMouse #press -50 9000; "
                             "viewportMouse #release -50 9000; print (commandModeId())",
                             dir_ / "y.glb");
    EXPECT_EQ(offView.exitCode, 0) << offView.output;
}

} // namespace
