// What a user meets when an export goes wrong, through real processes: the old files stay byte for
// byte, nothing of the export is left behind, and the host says why and ends with a failure.

#include "export/sceneship/tests/end_to_end.h"

#include <map>
#include <sys/stat.h>

using namespace sceneship_test;

namespace {

// The files of the folder with their bytes; logs aside, which every run writes when it can.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() != ".log")
            files[entry.path().filename().string()] =
                entry.is_directory() ? "<folder>" : ReadText(entry.path());
    return files;
}

const nlohmann::json kTriangleScene = {
    {"units", "meters"},
    {"meshes", {{"tri", {{"vertices", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {"faces", {{0, 1, 2}}}}}}},
    {"nodes", {{{"name", "Triangle"}, {"mesh", "tri"}}}}};

TEST_F(EndToEnd, AFailedExportLeavesTheOldFilesAsTheyWere) {
    const fs::path out = root / "out";
    const fs::path earlier = root / "triangle.json";
    std::ofstream(earlier) << kTriangleScene.dump();
    const char* outputs[] = {"scene.glb", "scene.gltf", "scene.igs"};
    for (const char* name : outputs)
        ASSERT_EQ(Host(earlier.string(), {"--export", (out / name).string()}).exitCode, 0);
    const auto before = FilesIn(out);
    ASSERT_EQ(before.size(), 4u) << "scene.glb, scene.gltf, scene.bin and scene.igs";

    // Without the right to override folder permissions, as a user runs the host.
    const std::vector<std::string> asUser =
        ::geteuid() == 0 ? std::vector<std::string>{"/usr/bin/setpriv", "--bounding-set", "-all", "--"}
                         : std::vector<std::string>{};
    const struct {
        const char* what;
        const char* converterSetUp; // shell lines before the converter starts; none: the host's own
        bool readOnlyFolder;
        std::string reported, igesReported; // what the host log says for glTF and, when other, for IGES
    } cases[] = {
        // The converter may write no file beyond 8 KiB: it is not ended by the signal the kernel sends at
        // the first byte beyond, so the write fails as on a full disk and the converter goes on to fail.
        {"file-size limit", "ulimit -f 8", false, ": File too large",
         "scene.igs: The IGES file cannot be written: File too large."},
        {"unwritable folder", nullptr, true,
         "cannot write into the folder " + out.string() + ": Permission denied", ""},
    };
    for (const auto& c : cases) {
        for (const char* name : outputs) {
            SCOPED_TRACE(std::string(c.what) + ", " + name);
            const fs::path output = out / name;
            const std::string host = c.converterSetUp ? HostWithWrappedConverter(c.converterSetUp) : kHost;
            if (c.readOnlyFolder)
                fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
            const ProgramRun run = Host(kExampleScene, {"--export", output.string()}, host, {},
                                        c.readOnlyFolder ? asUser : std::vector<std::string>{});
            fs::permissions(out, fs::perms::owner_all);
            EXPECT_EQ(run.exitCode, 1) << run.output;
            EXPECT_NE(run.output.find("export to " + output.string() + ": failed"), std::string::npos)
                << run.output;
            const bool iges = fs::path(name).extension() == ".igs";
            const std::string& reported = iges && !c.igesReported.empty() ? c.igesReported : c.reported;
            EXPECT_NE(run.output.find(reported), std::string::npos) << run.output;
            EXPECT_EQ(FilesIn(out), before) << run.output;
            EXPECT_TRUE(NothingLeftBehind());
            fs::remove_all(root / "program");
        }
    }
}

TEST_F(EndToEnd, ARelativeOutputPathLandsInTheHostsWorkingFolder) {
    const fs::path work = root / "work";
    fs::create_directories(work / "sub");
    const ProgramRun run = Host(kExampleScene, {"--export", "sub/../scene.glb"}, kHost, work.string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("export to sub/../scene.glb: done"), std::string::npos) << run.output;
    ASSERT_TRUE(fs::exists(work / "scene.glb")) << run.output;
    ExpectValid(work / "scene.glb");
}

// A texture file that is no image, or a cut-off one: the file is written without it, and the host
// says so.
TEST_F(EndToEnd, TexturesTheConverterLeftOutAreWarnedOfInTheHostLog) {
    fs::create_directories(root / "maps");
    std::ofstream(root / "maps" / "notes.png") << "these are notes, not an image";
    const std::string png = ReadText(ZARN_SOURCE_DIR "/examples/textures/checker.png");
    std::ofstream(root / "maps" / "cut.png", std::ios::binary) << png.substr(0, png.size() / 2);
    const nlohmann::json triangle = kTriangleScene["meshes"]["tri"];
    nlohmann::json scene = {
        {"units", "meters"},
        {"maps",
         {{"Notes", {{"type", "bitmap"}, {"file", "maps/notes.png"}}},
          {"Cut", {{"type", "bitmap"}, {"file", "maps/cut.png"}}}}},
        {"materials",
         {{"A", {{"type", "gltf"}, {"params", {{"baseColorMap", "Notes"}}}}},
          {"B", {{"type", "gltf"}, {"params", {{"baseColorMap", "Cut"}}}}}}},
        {"meshes", {{"tri", triangle}}},
        {"nodes",
         {{{"name", "One"}, {"mesh", "tri"}, {"material", "A"}},
          {{"name", "Two"}, {"mesh", "tri"}, {"material", "B"}, {"position", {2, 0, 0}}}}}};
    std::ofstream(root / "textures.json") << scene.dump();
    const fs::path output = root / "out" / "textured.glb";
    const ProgramRun run = Host((root / "textures.json").string(), {"--export", output.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("export to " + output.string() + ": done"), std::string::npos) << run.output;
    size_t warnings = 0;
    for (size_t at = 0; (at = run.output.find("zarnhost warning: Scene export: Warning: there was a problem "
                                              "loading the image data",
                                              at)) != std::string::npos;
         ++at)
        ++warnings;
    EXPECT_EQ(warnings, 2u) << run.output;
    ExpectValid(output);
}

} // namespace
