// The host program with the module: a grid shrink-wrapped onto a sphere by a script call, and the macro
// line the pick mode records replayed as a script.

#include "export/sceneship/tests/host_process.h"
#include "meshtools/conform/tests/target_fixtures.h"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <tiny_gltf.h>

#include <cmath>

namespace {

namespace fs = std::filesystem;
using conform_test::Soup;
using K = CGAL::Simple_cartesian<double>;
using Tri = K::Triangle_3;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, CGAL::AABB_triangle_primitive<K, std::vector<Tri>::iterator>>>;

Soup Sphere(float r, int rings, int segments) {
    Soup s;
    s.verts.emplace_back(0, 0, r);
    for (int k = 1; k < rings; ++k) {
        const double th = M_PI * k / rings;
        for (int j = 0; j < segments; ++j) {
            const double ph = 2 * M_PI * j / segments;
            s.verts.emplace_back(float(r * std::sin(th) * std::cos(ph)), float(r * std::sin(th) * std::sin(ph)),
                                 float(r * std::cos(th)));
        }
    }
    s.verts.emplace_back(0, 0, -r);
    const int south = int(s.verts.size()) - 1;
    auto at = [&](int k, int j) { return 1 + (k - 1) * segments + (j % segments); };
    for (int j = 0; j < segments; ++j) {
        s.faces.push_back({0, at(1, j), at(1, j + 1)});
        s.faces.push_back({south, at(rings - 1, j + 1), at(rings - 1, j)});
        for (int k = 1; k + 1 < rings; ++k) {
            s.faces.push_back({at(k, j), at(k + 1, j), at(k + 1, j + 1)});
            s.faces.push_back({at(k, j), at(k + 1, j + 1), at(k, j + 1)});
        }
    }
    return s;
}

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
        for (const auto& f : ball_.faces) {
            auto P = [&](int k) {
                const Point3& v = ball_.verts[size_t(k)];
                return K::Point_3(v.x, v.y, v.z);
            };
            tris_.emplace_back(P(f[0]), P(f[1]), P(f[2]));
        }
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
        tinygltf::TinyGLTF reader;
        tinygltf::Model model;
        std::string error, warning;
        if (!reader.LoadBinaryFromFile(&model, &error, &warning, out.string()))
            return 1e9;
        Tree tree(tris_.begin(), tris_.end());
        tree.accelerate_distance_queries();
        double worst = -1;
        for (const auto& mesh : model.meshes) {
            if (mesh.name != "Plane")
                continue;
            for (const auto& primitive : mesh.primitives) {
                const auto& accessor = model.accessors[size_t(primitive.attributes.at("POSITION"))];
                const auto& view = model.bufferViews[size_t(accessor.bufferView)];
                const auto* data = reinterpret_cast<const float*>(model.buffers[size_t(view.buffer)].data.data() +
                                                                  view.byteOffset + accessor.byteOffset);
                const size_t stride = view.byteStride ? view.byteStride / sizeof(float) : 3;
                for (size_t i = 0; i < accessor.count; ++i) {
                    const K::Point_3 p(data[i * stride], data[i * stride + 1], data[i * stride + 2]);
                    worst = std::max(worst, std::sqrt(tree.squared_distance(p)));
                }
            }
        }
        return worst;
    }

    fs::path dir_;
    Soup ball_ = Sphere(5, 24, 48);
    std::vector<Tri> tris_;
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
