// The host program with the module, as a user runs it: a node's mesh through a volume into another node,
// exported to glTF; two meshes unioned, smoothed and saved on the way.

#include "export/sceneship/tests/gltf_positions.h"
#include "export/sceneship/tests/host_process.h"
#include "meshtools/voxeltool/tests/voxel_fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>

namespace {

namespace fs = std::filesystem;
using voxel_test::CgalInside;

nlohmann::json MeshJson(const Mesh& m) {
    nlohmann::json verts = nlohmann::json::array(), faces = nlohmann::json::array();
    for (const Point3& p : m.verts)
        verts.push_back({p.x, p.y, p.z});
    for (const Face& f : m.faces)
        faces.push_back({f.v[0], f.v[1], f.v[2]});
    return {{"vertices", verts}, {"faces", faces}, {"kind", "mesh"}};
}

// The positions of the exported mesh of that name.
std::vector<Point3> ExportedPositions(const fs::path& file, const std::string& name) {
    std::vector<Point3> points;
    for (const auto& p : sceneship_test::ExportedPositions(file, name))
        points.emplace_back(p[0], p[1], p[2]);
    return points;
}

// Runs the real host program as a child process on a scene written to disk. SetUp makes the scene
// with a Bunny node, a hidden Box and an Out node that the scripts fill; Run starts the host with
// a script and an export path; Measure compares what was exported as Out with a reference surface.
class VoxelHost : public ::testing::Test {
protected:
    void SetUp() override {
        bunny_ = voxel_test::DemoMesh("bunny00.off");
        if (bunny_.faces.empty())
            GTEST_SKIP() << "CGAL's demo meshes are missing";
        // The process id keeps test processes that run side by side out of each other's files.
        dir_ = fs::temp_directory_path() / ("voxeltool_host_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        Mesh marker = voxel_test::Cube(Point3(0, 0, 0), 0.1f);
        nlohmann::json scene = {
            {"units", "meters"},
            {"meshes", {{"bunny", MeshJson(bunny_)}, {"box", MeshJson(box_)}, {"marker", MeshJson(marker)}}},
            {"nodes",
             {{{"name", "Bunny"}, {"mesh", "bunny"}},
              {{"name", "Box"}, {"mesh", "box"}, {"hidden", true}},
              {{"name", "Out"}, {"mesh", "marker"}}}}};
        std::ofstream(dir_ / "s.json") << scene.dump();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The host root is set only around the child's run, which inherits it. It lies inside dir_, so
    // TearDown removes it too.
    sceneship_test::ProgramRun Run(const std::string& script, const fs::path& out) {
        ::setenv("ZARN_HOST_ROOT", (dir_ / "host").c_str(), 1);
        auto run = sceneship_test::RunProgram({ZARN_BINARY_DIR "/bin/zarnhost", "--plugins", ZARN_PLUGIN_DIR,
                                               "--scene", (dir_ / "s.json").string(), "--script", script,
                                               "--export", out.string()});
        ::unsetenv("ZARN_HOST_ROOT");
        return run;
    }

    struct Deviation {
        double worst = 0;  // the largest distance of the exported Out mesh's points from the surface
        double within = 0; // the share of them within `voxel` of it
        size_t count = 0;
    };
    // If the export has no points for Out, count and within are 0 but so is worst, which a
    // distance limit alone would accept, so a caller must check count as well.
    Deviation Measure(const fs::path& out, const Mesh& surface, double voxel) {
        const CgalInside oracle(surface);
        Deviation d;
        const std::vector<Point3> points = ExportedPositions(out, "Out");
        size_t near = 0;
        for (const Point3& p : points) {
            const double distance = oracle.Distance(p);
            d.worst = std::max(d.worst, distance);
            near += distance <= voxel ? 1 : 0;
        }
        d.count = points.size();
        d.within = points.empty() ? 0.0 : double(near) / double(points.size());
        return d;
    }

    fs::path dir_;
    Mesh bunny_;
    // Spans 0.2 to 0.7 in x, which the union test's check on the farthest point relies on.
    Mesh box_ = voxel_test::Cube(Point3(0.2f, -0.2f, -0.2f), 0.5f);
};

TEST_F(VoxelHost, TheBunnyGoesThroughAVolumeIntoTheOutNode) {
    const fs::path out = dir_ / "out.glb";
    // The voxel size is given twice because MeshToVolume refuses one that differs from the grid's.
    const auto run = Run("OpenVDBInterface.PrepareVolume &h voxelSize:0.05; "
                         "OpenVDBInterface.MeshToVolume (meshOf $Bunny) h voxelSize:0.05; "
                         "OpenVDBInterface.VolumeToMesh h &m; setMesh $Out m",
                         out);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("export to " + out.string() + ": done"), std::string::npos) << run.output;
    const auto verdict = sceneship_test::Validate(out);
    EXPECT_EQ(verdict.errors, 0) << verdict.messages;
    // The remeshed surface lies within a voxel of the bunny's, but at its thinnest parts.
    const Deviation d = Measure(out, bunny_, 0.05);
    // The marker cube that Out starts with has far fewer points, so this fails if setMesh never
    // replaced it.
    EXPECT_GT(d.count, 500u);
    EXPECT_GT(d.within, 0.97);
    EXPECT_LT(d.worst, 0.15);
}

TEST_F(VoxelHost, TwoMeshesUnionedSmoothedSavedAndRemeshed) {
    const fs::path out = dir_ / "union.glb";
    const fs::path saved = dir_ / "union.vdb";
    // Each of the eight steps stores its answer in r, so one printed array shows whether all
    // succeeded. The union ends up in a, which the later steps filter, save and mesh.
    const std::string script = "r = #(); vdb = OpenVDBInterface\n"
                               "r[1] = (vdb.PrepareVolume &a voxelSize:0.05)\n"
                               "r[2] = (vdb.PrepareVolume &b voxelSize:0.05)\n"
                               "r[3] = (vdb.MeshToVolume (meshOf $Bunny) a voxelSize:0.05)\n"
                               "r[4] = (vdb.MeshToVolume (meshOf $Box) b voxelSize:0.05)\n"
                               "r[5] = (vdb.VolumeBoolean a b #union)\n"
                               "r[6] = (vdb.FilterVolume a #gaussian 1 -1)\n"
                               "r[7] = (vdb.SaveVolume a @\"" +
                               saved.string() +
                               "\" \"shape\")\n"
                               "r[8] = (vdb.VolumeToMesh a &m)\n"
                               "setMesh $Out m\n"
                               "print r";
    const auto run = Run(script, out);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("#(true, true, true, true, true, true, true, true)"), std::string::npos)
        << run.output;
    EXPECT_EQ(sceneship_test::Validate(out).errors, 0);
    // A separate program reads the file back, so the check does not rest on the module's own
    // loader.
    const auto printed = sceneship_test::RunProgram({"/usr/bin/vdb_print", "-l", saved.string()});
    EXPECT_EQ(printed.exitCode, 0) << printed.output;
    EXPECT_NE(printed.output.find("shape"), std::string::npos) << printed.output;
    EXPECT_NE(printed.output.find("level set"), std::string::npos) << printed.output;

    // The union's surface: near the bunny or the box, and reaching out to the box's far corner.
    Mesh both = bunny_;
    const auto base = DWORD(both.verts.size());
    both.verts.insert(both.verts.end(), box_.verts.begin(), box_.verts.end());
    // Each face is copied, so box_ stays as it is, and the copy's indices move past the bunny's
    // vertices: with 1000 of those, box corner 3 becomes 1003.
    for (Face f : box_.faces) {
        f.setVerts(f.v[0] + base, f.v[1] + base, f.v[2] + base);
        both.faces.push_back(f);
    }
    const Deviation d = Measure(out, both, 0.05);
    EXPECT_GT(d.count, 500u);
    // Wider limits than for the plain bunny: the filter rounds off the box's edges and corners,
    // which moves points away from the unsmoothed reference.
    EXPECT_GT(d.within, 0.9);
    EXPECT_LT(d.worst, 0.2);
    float farthest = 0;
    for (const Point3& p : ExportedPositions(out, "Out"))
        farthest = std::max(farthest, p.x);
    // The box ends at x = 0.7; the smoothed surface may fall short of that by one voxel, 0.05.
    EXPECT_GT(farthest, 0.65f);
}

// A mask from a script: the scene's red bitmap (mono a third) sampled at every active voxel of the box's
// volume, scaled above the threshold.
TEST_F(VoxelHost, AScriptMakesAMaskFromTheScenesMap) {
    nlohmann::json scene = nlohmann::json::parse(std::ifstream(dir_ / "s.json"));
    scene["maps"] = {
        {"Red", {{"type", "bitmap"}, {"file", ZARN_SOURCE_DIR "/platform/zbitmaps/tests/data/red3x2.png"}}}};
    scene["materials"] = {{"Painted", {{"type", "standard"}, {"params", {{"diffuseMap", "Red"}}}}}};
    // Index 1 is Box in SetUp's node list, so the order there matters.
    scene["nodes"][1]["material"] = "Painted";
    std::ofstream(dir_ / "s.json") << scene.dump();
    // A value m above the threshold t becomes (m - t) / (1 - t): with m = 1/3, t = 0.25 gives
    // 0.0833 / 0.75 = 0.1111. At t = 0.9 the value lies below and becomes 0.
    const struct {
        const char* threshold;
        const char* value;
    } cases[] = {{"0", "0.333333"}, {"0.25", "0.111111"}, {"0.9", "0"}};
    for (const auto& c : cases) {
        const fs::path mask = dir_ / "mask.vdb";
        const auto run =
            Run(std::string("vdb = OpenVDBInterface; map = $Box.material.diffuseMap\n"
                            "vdb.PrepareVolume &a voxelSize:0.05; vdb.PrepareVolume &k voxelSize:0.05\n"
                            "vdb.MeshToVolume (meshOf $Box) a voxelSize:0.05\n"
                            "print (vdb.CreateMask a 0.05 (matrix3 1) ") +
                    c.threshold + " map 0 k)\nvdb.SaveVolume k @\"" + mask.string() + "\" \"mask\"",
                dir_ / "mask.glb");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("true\n"), std::string::npos) << run.output;
        const auto printed = sceneship_test::RunProgram({"/usr/bin/vdb_print", "-l", mask.string()});
        ASSERT_EQ(printed.exitCode, 0) << printed.output;
        // Minimum and maximum must both match, since the bitmap has one colour and the mask is
        // therefore uniform.
        EXPECT_NE(printed.output.find(std::string("Min value: ") + c.value + "\n"), std::string::npos)
            << c.threshold << printed.output;
        EXPECT_NE(printed.output.find(std::string("Max value: ") + c.value + "\n"), std::string::npos)
            << c.threshold << printed.output;
        // A mask of zeros must still have active voxels; without this an empty grid could pass the
        // 0.9 case.
        EXPECT_EQ(printed.output.find("Number of active voxels:       0\n"), std::string::npos)
            << printed.output;
    }
    // Without a map the call refuses and says why.
    const auto run = Run("vdb = OpenVDBInterface; vdb.PrepareVolume &a; vdb.PrepareVolume &k\n"
                         "print (vdb.CreateMask a 0.05 (matrix3 1) 0.5 undefined 0 k)",
                         dir_ / "none.glb");
    EXPECT_NE(run.output.find("no texture map was given"), std::string::npos) << run.output;
}

// Ctrl-C while a long conversion runs: the conversion answers false, the grid stays empty and the script
// goes on.
TEST_F(VoxelHost, CtrlCStopsALongConversionAndKeepsTheGrid) {
    ::setenv("ZARN_HOST_ROOT", (dir_ / "host").c_str(), 1);
    // At 0.0008 the conversion must last long enough to be caught midway, yet stay under the voxel
    // cap, which the last check confirms. The strings are not const because execv takes pointers
    // to non-const char.
    std::string args[] = {
        ZARN_BINARY_DIR "/bin/zarnhost",
        "--plugins",
        ZARN_PLUGIN_DIR,
        "--scene",
        (dir_ / "s.json").string(),
        "--script",
        "vdb = OpenVDBInterface; vdb.PrepareVolume &h voxelSize:0.0008; print \"converting\"\n"
        "print (vdb.MeshToVolume (meshOf $Bunny) h voxelSize:0.0008)\n"
        "vdb.VolumeToMesh h &m; print m.numFaces"};
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // The child sends both output streams into the pipe and becomes the host. If execv fails,
    // _exit with 127 ends it without running the test program's own cleanup.
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                        args[4].data(), args[5].data(), args[6].data(), nullptr};
        execv(argv[0], argv);
        _exit(127);
    }
    ::unsetenv("ZARN_HOST_ROOT");
    // The parent's copy of the write end must be closed, or read would never report the end of the
    // output.
    close(out[1]);
    std::string output;
    bool interrupted = false;
    char buf[4096];
    // Reading goes on after the signal until the host closes its output, which also keeps the host
    // from blocking on a full pipe.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) {
        output.append(buf, size_t(n));
        // The whole output is searched, not just the last chunk, as the word may arrive split over
        // two reads. The signal is sent once.
        if (!interrupted && output.find("converting") != std::string::npos) {
            usleep(300000); // into the conversion
            kill(pid, SIGINT);
            interrupted = true;
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A host that died from the signal instead of handling it would fail here.
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    const size_t at = output.find("converting");
    ASSERT_NE(at, std::string::npos) << output;
    // Searched from the marker on: false is the conversion's answer, and 0 the face count of the
    // mesh made from the still empty grid.
    EXPECT_NE(output.find("false\n0\n", at), std::string::npos) << output;
    EXPECT_EQ(output.find("more voxels than allowed"), std::string::npos) << output; // stopped, not refused
}

} // namespace
