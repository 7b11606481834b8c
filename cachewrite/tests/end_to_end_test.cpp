// Exports through the host program, as a user runs it: the scene file to Ogawa and HDF5 archives,
// read back by the stand-in's own reader and, for HDF5, listed by h5dump.

#include "export/sceneship/tests/host_process.h"
#include "cachewrite/tests/shape_export.h"
#include "platform/alembic/reader/archive_reader.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using sceneship_test::ProgramRun;
using sceneship_test::RunProgram;

namespace {

const std::string kHost = ZARN_BINARY_DIR "/bin/zarnhost";
const std::string kScene = ZARN_TEST_DATA "/scene.json";

class CacheExport : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() /
                ("cachewrite_e2e_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "host" / "plugcfg");
        ::setenv("ZARN_HOST_ROOT", (root_ / "host").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ZARN_HOST_ROOT");
        fs::remove_all(root_);
    }
    void Options(const std::string& lines) const {
        std::ofstream(root_ / "host" / "plugcfg" / "AlembicExport.ini") << "[General]\n" << lines;
    }
    ProgramRun Export(const fs::path& target, std::vector<std::string> more = {},
                      const std::string& scene = kScene) const {
        std::vector<std::string> args = {kHost,  "--plugins", ZARN_PLUGIN_DIR, "--scene",
                                         scene, "--export",  target.string()};
        args.insert(args.end(), more.begin(), more.end());
        return RunProgram(args);
    }
    fs::path root_;
};

// The archive's M44d values of sample i of an xform, row-major.
std::vector<double> Matrix(const abcread::Archive& a, const std::string& object, uint64_t sample) {
    const abcread::Object* o = a.object(object);
    EXPECT_TRUE(o) << object;
    const abcread::Property* vals = o ? o->property(".xform/.vals") : nullptr;
    EXPECT_TRUE(vals) << object;
    return vals ? vals->values<double>(sample) : std::vector<double>();
}

void ExpectMatrix(const std::vector<double>& got, const glm::dmat4& want, const std::string& what) {
    ASSERT_EQ(got.size(), 16u) << what;
    // Row vectors times the matrix: the archive's rows are glm's columns.
    const double* w = glm::value_ptr(want);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], w[i], 1e-5) << what << " element " << i;
}

std::set<std::string> ObjectPaths(const abcread::Object& o) {
    std::set<std::string> out;
    for (const auto& child : o.children) {
        out.insert(child.fullName);
        for (const std::string& p : ObjectPaths(child))
            out.insert(p);
    }
    return out;
}

// The example scene, every kind of shape in it, through the host program to both storages.
TEST_F(CacheExport, TheCacheExampleReachesOgawaAndHdf5WithEveryShape) {
    for (const char* storage : {"Ogawa", "HDF5"}) {
        SCOPED_TRACE(storage);
        const bool hdf5 = std::string(storage) == "HDF5";
        Options(std::string("ArchiveType=") + (hdf5 ? "0" : "1") + "\nExportPreserveInstances=1\n" +
                (hdf5 ? "" : "ExportSplinesAsNURBS=0\n"));
        const fs::path target = root_ / (std::string(storage) + ".abc");
        const ProgramRun run = Export(target, {}, ZARN_SOURCE_DIR "/examples/cache.json");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const abcread::Archive a(target.string());
        cachewrite_test::ExpectWellSampled(a);
        EXPECT_EQ(a.storage, storage);
        EXPECT_TRUE(a.verify().empty());
        const std::set<std::string> paths = ObjectPaths(a.top);
        const std::string curves = hdf5 ? "/Path/CV Curve 1" : "/Path/Path";
        for (const std::string& path : {std::string("/Flag/Flag"), std::string("/CrateA/CrateA"),
                                        std::string("/CrateB/CrateB"), std::string("/Camera/Camera"),
                                        std::string("/Fountain/Fountain"), std::string("/Flow/Flow"), curves,
                                        std::string("/Sheet/Rail"), std::string("/Sheet/Sheet")})
            EXPECT_TRUE(paths.count(path)) << path;
        // 25 frames: the flag deforms, with uv, its colour set named by the node, and velocities on the
        // crate.
        const abcread::Property* p = a.object("/Flag/Flag")->property(".geom/P");
        EXPECT_EQ(p->numSamples, 25u);
        EXPECT_GT(p->slots.size(), 1u);
        EXPECT_TRUE(a.object("/Flag/Flag")->property(".geom/uv"));
        EXPECT_TRUE(a.object("/Flag/Flag")->property(".geom/.arbGeomParams/Zarn_Vertex_Color_Mappaint"));
        EXPECT_EQ(a.object("/Flag")->property(".xform/.userProperties/Wind")->numSamples, 25u);
        EXPECT_TRUE(a.object("/Flag")->property(".xform/.userProperties/Zarn_ObjectAttribute"));
        EXPECT_TRUE(a.object("/CrateA/CrateA")->property(".geom/.velocities"));
        EXPECT_EQ(a.object("/Fountain/Fountain")->property(".geom/.pointIds")->numPoints(24), 2u);
    }
}

TEST_F(CacheExport, TheSceneReachesOgawaAndHdf5ArchivesAsTheHostHasIt) {
    for (const char* storage : {"Ogawa", "HDF5"}) {
        SCOPED_TRACE(storage);
        const bool hdf5 = std::string(storage) == "HDF5";
        Options(std::string("ArchiveType=") + (hdf5 ? "0" : "1") +
                "\nAnimTimeRange=1\nAnimSamplesPerFrame=1\n");
        const fs::path target = root_ / (std::string(storage) + ".abc");
        const ProgramRun run = Export(target);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_NE(run.output.find("export to " + target.string() + ": done"), std::string::npos)
            << run.output;
        const abcread::Archive a(target.string());
        cachewrite_test::ExpectWellSampled(a);
        EXPECT_EQ(a.storage, storage);
        EXPECT_TRUE(a.verify().empty());
        EXPECT_EQ(a.metaDataMap.count("_ai_Application"), 1u);
        EXPECT_EQ(a.metaDataMap.count("_ai_DateWritten"), 1u);
        EXPECT_EQ(a.metaDataMap.count("_ai_Description"), 0u);
        EXPECT_EQ(a.metaDataMap.count("_ai_DCC_FPS"), 0u);
        EXPECT_EQ(a.top.property("zarnVersion")->strings(0), std::vector<std::string>{"1.1.0"});
        EXPECT_EQ(a.top.property("Units")->strings(0), std::vector<std::string>{"cm"});
        ASSERT_GE(a.timeSamplings.size(), 2u);
        EXPECT_NEAR(a.timeSamplings[1].timePerCycle, 1.0 / 30, 1e-12);
        EXPECT_EQ(a.timeSamplings[1].storedTimes, std::vector<double>{0.0});

        // The tree: the offset xform under its node with the mesh under it, the child named like its
        // parent numbered, the world-space modifier's offset xform.
        EXPECT_EQ(ObjectPaths(a.top),
                  (std::set<std::string>{"/Root", "/Root/Box", "/Root/Box/Box", "/Root/Box/Box/Box",
                                         "/Root/Box/Box/Box/Zarn_MaterialID_0", "/Root/Box/Box_1", "/Root/Helper",
                                         "/Warp", "/Warp/Warp", "/Warp/Warp/Warp",
                                         "/Warp/Warp/Warp/Zarn_MaterialID_0"}));
        EXPECT_EQ(a.object("/Root/Box/Box")->metaDataMap.at("zarn_offset_trans"), "1");

        // Keyed: a sample per frame, each the host's local matrix as glm makes it from the keys, turned
        // Y-up at the top level only.
        const glm::dmat4 yUp = glm::rotate(glm::dmat4(1.0), -M_PI / 2, glm::dvec3(1, 0, 0));
        const abcread::Property& rootVals = *a.object("/Root")->property(".xform/.vals");
        EXPECT_EQ(rootVals.numSamples, 5u);
        for (int frame = 0; frame <= 4; ++frame) {
            const double u = frame / 4.0;
            const glm::dquat spin =
                glm::slerp(glm::dquat(1, 0, 0, 0), glm::angleAxis(M_PI / 2, glm::dvec3(0, 0, 1)), u);
            const glm::dmat4 local =
                glm::translate(glm::dmat4(1.0), glm::dvec3(4 * u, 0, 0)) * glm::mat4_cast(spin);
            ExpectMatrix(Matrix(a, "/Root", frame), yUp * local, "Root at frame " + std::to_string(frame));
        }
        // A static node: one stored sample of five. Below the top nothing is turned.
        const abcread::Property& warpVals = *a.object("/Warp")->property(".xform/.vals");
        EXPECT_EQ(warpVals.numSamples, 5u);
        EXPECT_EQ(warpVals.slots.size(), 1u);
        ExpectMatrix(Matrix(a, "/Root/Box", 3), glm::translate(glm::dmat4(1.0), glm::dvec3(0, 2, 0)), "Box");
        ExpectMatrix(Matrix(a, "/Root/Box/Box", 0), glm::translate(glm::dmat4(1.0), glm::dvec3(0, 0, 1)),
                     "Box's offset");
        ExpectMatrix(Matrix(a, "/Root/Box/Box_1", 0), glm::translate(glm::dmat4(1.0), glm::dvec3(0, 1, 0)),
                     "Box's child");
        // The world-space modifier's offset: the object before it, relative to the node: none.
        ExpectMatrix(Matrix(a, "/Warp/Warp", 0), glm::dmat4(1.0), "Warp's offset");
        ExpectMatrix(Matrix(a, "/Warp", 0), yUp * glm::translate(glm::dmat4(1.0), glm::dvec3(5, 0, 0)),
                     "Warp");

        // Visibility: the hidden helper's keys, as visible and as the host's value.
        const abcread::Object& helper = *a.object("/Root/Helper");
        const std::vector<int8_t> visible{1, 1, 0, 0, 0};
        const std::vector<float> raw{1.0f, 0.5f, 0.0f, 0.0f, 0.0f};
        for (uint64_t s = 0; s < 5; ++s) {
            EXPECT_EQ(helper.property("visible")->values<int8_t>(s), std::vector<int8_t>{visible[s]}) << s;
            EXPECT_EQ(helper.property("Zarn_Visibilty")->values<float>(s), std::vector<float>{raw[s]}) << s;
        }

        // Custom attributes of the base object and of the modifier: keyed ones a sample per frame,
        // static ones one; renamed, skipped, interpreted; the geom attribute waits for the shape.
        const abcread::Object& box = *a.object("/Root/Box");
        const abcread::Property* speed = box.property(".xform/.userProperties/Speed");
        ASSERT_TRUE(speed);
        EXPECT_EQ(speed->metaDataMap.at("zarn_a_uihint"), "0");
        EXPECT_EQ(speed->numSamples, 5u);
        EXPECT_EQ(speed->values<float>(2), std::vector<float>{1.5f});
        const abcread::Property* tint = box.property(".xform/.userProperties/Tint");
        ASSERT_TRUE(tint);
        EXPECT_EQ(tint->metaDataMap.at("interpretation"), "rgb");
        EXPECT_EQ(tint->numSamples, 1u);
        ASSERT_TRUE(box.property(".xform/.userProperties/a_b_c_d"));
        EXPECT_EQ(box.property(".xform/.userProperties/a_b_c_d")->strings(0),
                  std::vector<std::string>{"hello"});
        EXPECT_FALSE(box.property(".xform/.userProperties/secret"));
        EXPECT_FALSE(box.property(".xform/.userProperties/weight"));
        const abcread::Object& warp = *a.object("/Warp");
        const abcread::Property* gain = warp.property(".xform/.userProperties/gain");
        ASSERT_TRUE(gain);
        EXPECT_EQ(gain->metaDataMap.at("zarn_modifier_attribute"), "true");
        EXPECT_EQ(gain->values<int32_t>(0), std::vector<int32_t>{3});
        EXPECT_EQ(gain->numSamples, 1u);
        const abcread::Property* wobble = warp.property(".xform/.userProperties/Wobble");
        ASSERT_TRUE(wobble);
        EXPECT_EQ(wobble->numSamples, 5u);
        EXPECT_EQ(wobble->values<float>(4), std::vector<float>{1.0f});

        if (hdf5) {
            // h5dump, an outside reader of HDF5, finds the same objects below /ABC.
            const ProgramRun dump = RunProgram({"/usr/bin/h5dump", "-n", "1", target.string()});
            ASSERT_EQ(dump.exitCode, 0) << dump.output;
            std::set<std::string> groups;
            std::istringstream lines(dump.output);
            for (std::string line; std::getline(lines, line);) {
                const auto at = line.find("group      /ABC/");
                if (at != std::string::npos && line.find("/.prop") == std::string::npos)
                    groups.insert(line.substr(at + std::string("group      /ABC").size()));
            }
            EXPECT_EQ(groups, ObjectPaths(a.top));
        }
    }
}

} // namespace

namespace {

std::vector<uint8_t> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Nothing but the named files in the folder: no temporary file was left.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.insert(e.path().filename().string());
    return out;
}

class FailedExport : public CacheExport {
protected:
    void SetUp() override {
        CacheExport::SetUp();
        fs::create_directories(root_ / "out");
        target_ = root_ / "out" / "old.abc";
        std::ofstream(target_, std::ios::binary) << "the previous archive";
        before_ = Bytes(target_);
    }
    void ExpectUntouched(const ProgramRun& run) const {
        EXPECT_EQ(run.exitCode, 1) << run.output; // failed, not crashed
        EXPECT_NE(run.output.find("export to " + target_.string() + ": failed"), std::string::npos)
            << run.output;
        EXPECT_EQ(Bytes(target_), before_);
        EXPECT_EQ(Names(root_ / "out"), std::set<std::string>{"old.abc"});
    }
    fs::path target_;
    std::vector<uint8_t> before_;
};

TEST_F(FailedExport, ALockedTargetIsReportedOnceAndLeftAsItWas) {
    const int fd = ::open(target_.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // Prompts suppressed: the reason goes to the host log.
    const ProgramRun quiet = Export(target_);
    ExpectUntouched(quiet);
    EXPECT_NE(quiet.output.find("in use by another program"), std::string::npos) << quiet.output;
    // From the dialog: a message box, answered.
    const ProgramRun shown =
        RunProgram({kHost, "--plugins", ZARN_PLUGIN_DIR, "--scene", kScene, "--script",
                    "exportFile @\"" + target_.string() + "\"", "--answer", "AlembicExportOptions: click OK",
                    "--answer", "Alembic Export: click OK"});
    EXPECT_EQ(shown.exitCode, 0) << shown.output;
    EXPECT_NE(shown.output.find("in use by another program"), std::string::npos) << shown.output;
    EXPECT_EQ(Bytes(target_), before_);
    EXPECT_EQ(Names(root_ / "out"), std::set<std::string>{"old.abc"});
    ::close(fd);
}

TEST_F(FailedExport, AFolderThatCannotBeWrittenIsReported) {
    for (const fs::path& target : {root_ / "missing" / "x.abc", fs::path("/proc/x.abc")}) {
        const ProgramRun run = Export(target);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("The Alembic export failed: cannot write in"), std::string::npos)
            << run.output;
        EXPECT_FALSE(fs::exists(target));
    }
}

TEST_F(FailedExport, AWriteErrorAtTheFileSizeLimitLeavesTheOldArchive) {
    for (const char* type : {"1", "0"}) {
        SCOPED_TRACE(type);
        Options(std::string("ArchiveType=") + type + "\n");
        // The archive outgrows the limit only when its tables are written, as it closes. The host
        // starts with the default signal dispositions, as from a shell, and keeps running itself.
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit small = old;
        small.rlim_cur = 3000;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const ProgramRun run = Export(target_);
        ::setrlimit(RLIMIT_FSIZE, &old);
        ExpectUntouched(run);
        EXPECT_NE(run.output.find("The Alembic export failed: "), std::string::npos) << run.output;
    }
}

} // namespace
