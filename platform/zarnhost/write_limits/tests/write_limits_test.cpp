// Every writer of a user's file at the limits of the machine: a file-size limit, a full disk and a
// folder that takes no new file. Each runs as the user runs it (through zarnhost, uvsolve-run, or the
// library call a host makes), in a child process that starts with the default signal dispositions, and
// must leave the old file byte for byte, no temporary beside it, and a message naming the file and
// the reason.

#include "ormundlib/value/CVal.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/testing/write_limits.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zarn_testing::LimitedRun;
using zarn_testing::WriteLimit;

// The stream is a temporary, closed at the end of its statement, so the file is complete when the
// function returns.
void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// An RGB PNG, stored rather than compressed when the pixels are noise.
std::string Png(int width, int height, const std::function<uint32_t(int, int)>& pixel) {
    // Each row starts with filter byte 0 (no filter), followed by three bytes a pixel. A 1024 by
    // 1024 image therefore has 1024 * (1 + 3 * 1024) = 3146752 raw bytes.
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = pixel(x, y);
            raw += {char(rgb >> 16), char(rgb >> 8), char(rgb)};
        }
    }
    // compressBound gives the worst case, so the buffer cannot be too small; compress2 then puts
    // the real length in packedSize and the string is cut to it.
    std::string packed(compressBound(uLong(raw.size())), '\0');
    uLongf packedSize = uLongf(packed.size());
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 1);
    packed.resize(packedSize);
    // PNG stores its integers with the high byte first, whatever the machine's own order.
    const auto u32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // The length counts the data alone, while the checksum covers the type and the data.
    const auto chunk = [&](const std::string& type, const std::string& data) {
        const std::string body = type + data;
        return u32(uint32_t(data.size())) + body +
               u32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    // Both literals are given an explicit length. The header's one contains zero bytes (8 bits a
    // channel, colour type 2 for RGB, then three zeros), and without the length the string would
    // end at the first of them.
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", u32(uint32_t(width)) + u32(uint32_t(height)) + std::string("\x08\x02\0\0\0", 5)) +
           chunk("IDAT", packed) + chunk("IEND", "");
}

// A grid of n by n quads, as a scene description and as an OBJ file.
nlohmann::json GridScene(int n) {
    // There are (n + 1) * (n + 1) vertices, stored row by row, so the vertex at column i of row j
    // has index j * (n + 1) + i. With n = 30 that is 961 vertices and 900 faces. The heights step
    // through 0, 0.1 and 0.2, so the grid is not flat.
    nlohmann::json vertices = nlohmann::json::array(), faces = nlohmann::json::array();
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            vertices.push_back({i, j, (i * j) % 3 * 0.1});
    // The corners go round the quad: with n = 30 the first face is 0, 1, 32, 31.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            faces.push_back(
                {j * (n + 1) + i, j * (n + 1) + i + 1, (j + 1) * (n + 1) + i + 1, (j + 1) * (n + 1) + i});
    return {{"units", "meters"},
            {"meshes", {{"grid", {{"vertices", vertices}, {"faces", faces}}}}},
            {"nodes", {{{"name", "Grid"}, {"mesh", "grid"}}}}};
}

// The same layout as GridScene, written as OBJ text. With n = 120 it has 14641 vertices and 14400
// faces.
std::string GridObj(int n) {
    std::string text;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            text +=
                "v " + std::to_string(i) + " " + std::to_string(j) + " " + std::to_string((i * j) % 5) + "\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // OBJ counts vertices from 1, hence the + 1. With n = 120 the first face is "f 1 2 123
            // 122".
            const int a = j * (n + 1) + i + 1;
            text += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + n + 2) +
                    " " + std::to_string(a + n + 1) + "\n";
        }
    return text;
}

// The fixtures of every run, made once and removed as the program ends.
struct Places {
    fs::path root, fixtures;
    // The error code overload keeps a folder that cannot be removed from throwing out of a
    // destructor at exit.
    ~Places() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Built on the first call and kept until exit. Writers() asks for fixture paths while it fills its
// table, so the files exist before the first writer runs.
const Places& Fixtures() {
    static const Places places = [] {
        Places p;
        // The process id keeps two runs in the same working folder apart, and the remove_all below
        // clears what an earlier process with that id left. The path is absolute, so it still
        // holds after Host changes the working folder.
        p.root = fs::current_path() / ("write_limits_" + std::to_string(::getpid()));
        p.fixtures = p.root / "fixtures";
        fs::remove_all(p.root);
        // A fixed seed gives the same pixels, and so the same file sizes, on every run. Noise
        // hardly compresses, which keeps the PNG near its 3 MB of raw data.
        std::mt19937 noise(69);
        // A texture as large as its pixels: the .glb carries it, the .gltf places it beside.
        WriteText(p.fixtures / "noise.png", Png(1024, 1024, [&](int, int) { return uint32_t(noise()); }));
        WriteText(p.fixtures / "texture.json", R"({"units": "meters",
  "maps": {"Noise": {"type": "bitmap", "file": "noise.png"},
           "Bump": {"type": "normalBump", "params": {"normal_map": "Noise"}}},
  "materials": {"Painted": {"type": "physical", "params": {"bump_map": "Bump"}}},
  "meshes": {"quad": {"vertices": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]], "faces": [[0, 1, 2, 3]],
                      "channels": {"1": {"vertices": [[0, 0], [1, 0], [1, 1], [0, 1]], "faces": [[0, 1, 2, 3]]}}}},
  "nodes": [{"name": "Quad", "mesh": "quad", "material": "Painted"}]})");
        WriteText(p.fixtures / "grid.json", GridScene(30).dump());
        WriteText(p.fixtures / "grid.obj", GridObj(120));
        // Red rises with x and blue with y. At 63 each reaches 252, so neither spills into the
        // next channel.
        WriteText(p.fixtures / "textures/floor_col.png",
                  Png(64, 64, [](int x, int y) { return uint32_t(x * 4 << 16 | y * 4); }));
        // Multiplying by 0x040404 sets the three channels alike: x = 63 gives the grey 0xFCFCFC.
        WriteText(p.fixtures / "textures/floor_rough.png",
                  Png(64, 64, [](int x, int) { return uint32_t(x * 0x040404); }));
        return p;
    }();
    return places;
}

// Where one writer's run keeps its files: the host's folders and the folder of the file it replaces.
struct Place {
    fs::path host, folder, target;
};

// One row of the test: how to run a writer, and what it may leave and say. The name also names the
// folder of its runs and the test itself, so it has to be unique and made of letters, digits or
// underscores. The member defaults let a row give just the fields it changes.
struct Writer {
    const char* name = nullptr;
    std::string file;                                          // the old file's name
    std::function<fs::path(const fs::path& host)> folder = {}; // where it lies; a folder of its own otherwise
    std::function<int(const Place&)> body = {};                // writes `target`, in the child
    std::vector<std::string> besides = {};                     // what the writer leaves beside it on purpose
    std::string oldBytes = "the old file's bytes\n";
    std::function<void(const fs::path& host)> prepare = {};
    // What the writer says in place of the system's reason, where its interface fixes the text.
    const char* says = nullptr;
    bool namesFile = true; // false where that text cannot name the file
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Writer& writer, std::ostream* out) {
    *out << writer.name;
}

// zarnhost with the arguments given, "TARGET" in them standing for the file to write and "HOSTROOT" for
// the host's folder.
std::function<int(const Place&)> Host(std::vector<std::string> args) {
    // The arguments are captured by value, since the returned function runs long after Host has
    // returned. It runs in the child process, so the environment and working folder it changes are
    // not those of the test program.
    return [args](const Place& place) {
        ::setenv("ZARN_HOST_ROOT", place.host.c_str(), 1);
        ::unsetenv("ZARN_PLUGIN_PATH");
        // The scripts name "textures" by a relative path, which has to resolve inside the
        // fixtures. The code 127 is the one shells use for a command they could not start.
        if (::chdir(Fixtures().fixtures.c_str()) != 0)
            return 127;
        std::vector<std::string> all{ZARN_BINARY_DIR "/bin/zarnhost", "--plugins", ZARN_PLUGIN_DIR};
        // Each argument is copied before the path goes in, so the stored list keeps its
        // placeholders for the next run. Just the first occurrence of each placeholder in an
        // argument is replaced: exportFile @"HOSTROOT/scene.glb" gets the host folder in front of
        // /scene.glb.
        for (std::string arg : args) {
            for (const auto& [name, path] :
                 {std::pair{"TARGET", place.target}, std::pair{"HOSTROOT", place.host}})
                if (const auto at = arg.find(name); at != std::string::npos)
                    arg.replace(at, std::strlen(name), path.string());
            all.push_back(arg);
        }
        return zarn_testing::ExecProgram(all);
    };
}

std::string Fixture(const char* name) {
    return (Fixtures().fixtures / name).string();
}

std::string Example(const char* name) {
    return (fs::path(ZARN_SOURCE_DIR) / "examples" / name).string();
}

// Returns a `prepare` step rather than writing at once, because the settings file belongs in the
// host folder of each run, which is not known until the run is set up.
std::function<void(const fs::path&)> ArchiveType(const char* type) {
    return [type](const fs::path& host) {
        WriteText(host / "plugcfg/AlembicExport.ini", std::string("[General]\nArchiveType=") + type + "\n");
    };
}

// The value tree of the UV engine, saved as the host that drives the engine saves it.
int SaveValueTree(const Place& place) {
    // By default SIGXFSZ ends a process that writes past its file-size limit. With the signal
    // ignored the write fails with EFBIG instead, and the writer can report it.
    ZarnSDK::Util::IgnoreFileSizeSignal(); // as the host's main does
    NOMD::CRef tree(NOMD::VT_TABLE, NOMD::none);
    // 5000 keys with values 1/3, 1/4, 1/5 and so on, so that the saved tree is well over a few
    // blocks long and a limit can fall in the middle of it.
    for (int i = 0; i < 5000; ++i)
        tree->Add("Key" + std::to_string(i), NOMD::CRef(1.0 / (i + 3), NOMD::none));
    try {
        tree->Save(place.target.string());
    } catch (const NOMD::CEx& e) {
        // The message has to be printed, because the test looks for the file and the reason in the
        // child's output.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

const std::vector<Writer>& Writers() {
    // Makes a `folder` function for writers that choose their own place under the host folder. It
    // keeps the bare pointer, so it has to be given string literals.
    const auto in = [](const char* folder) {
        return [folder](const fs::path& host) { return host / folder; };
    };
    // Shared by the IniFile and MaterialLibrary rows, which differ in how --answer fills in the
    // dialog.
    const std::string surfaceload = "surfaceload.Import #(\"textures\"); runAction 0x76f73142 0; "
                                    "surfaceload.Import #(\"textures\")";
    // Rows that accept a path pass "TARGET". The others write under a fixed name in the host's
    // folders, so their `file` and `folder` have to match what the writer itself uses, or the test
    // would watch a file that is not touched. Where `oldBytes` is given, the old file has the
    // format the writer reads back or merges into.
    static const std::vector<Writer> writers = {
        {.name = "GltfBinary",
         .file = "old.glb",
         .body = Host({"--scene", Fixture("texture.json"), "--export", "TARGET"}),
         .besides = {"old.glb.log"}},
        {.name = "GltfWithBufferAndImage",
         .file = "old.gltf",
         .body = Host({"--scene", Fixture("texture.json"), "--export", "TARGET"}),
         .besides = {"old.gltf.log"}},
        {.name = "Iges",
         .file = "old.igs",
         .body = Host({"--scene", Fixture("grid.json"), "--export", "TARGET"}),
         .besides = {"old.igs.log"}},
        {.name = "SceneCacheOgawa",
         .file = "old.abc",
         .body = Host({"--scene", Example("cache.json"), "--export", "TARGET"}),
         .prepare = ArchiveType("1")},
        {.name = "SceneCacheHdf5",
         .file = "old.abc",
         .body = Host({"--scene", Example("cache.json"), "--export", "TARGET"}),
         .prepare = ArchiveType("0")},
        {.name = "Volume",
         .file = "old.vdb",
         .body = Host(
             {"--scene", Example("scene.json"), "--script",
              "OpenVDBInterface.PrepareVolume &h voxelSize:0.02; OpenVDBInterface.MeshToVolume "
              "(meshOf $Crate_A) h voxelSize:0.02; OpenVDBInterface.SaveVolume h @\"TARGET\" \"level\""})},
        {.name = "UvMesh",
         .file = "old.obj",
         .body =
             [](const Place& place) {
                 // Started directly rather than through Host: its paths are absolute, and it is
                 // not given the host's folders or plugins.
                 return zarn_testing::ExecProgram(
                     {ZARN_BINARY_DIR "/bin/uvsolve-run", Fixture("grid.obj"), "-o", place.target.string()});
             },
         .says = "Failed to open file for writing"},
        {.name = "UvValueTree", .file = "old.txt", .body = SaveValueTree},
        {.name = "RealTimePreset",
         .file = "gltfPreset.ini",
         .folder = in("presets/RealTimeExporter"),
         .body = Host({"--scene", Example("scene.json"), "--script", "exportFile @\"HOSTROOT/scene.glb\"",
                       "--answer", "RealtimePrepDialog: click exportUI"}),
         .oldBytes = "[General]\nPresetName=gltfPreset\nFilename=scene\n"},
        {.name = "ParameterDefaults",
         .file = "DefaultParameters.ini",
         .folder = in("settings"),
         .body = Host({"--script", "print (DefaultParamInterface.SetDefaultParamValue Standard \"diffuse\" "
                                   "[1,0,0] persistent:true)"}),
         .besides = {"zarnhost.ini"},
         .oldBytes = "[Other]\nkept=1\n",
         .says = "#iniFileWriteFailure",
         .namesFile = false},
        {.name = "GltfOptions",
         .file = "old.json",
         .body = Host({"--script", "print (GLTFExportOptions.toJsonFile @\"TARGET\")"})},
        {.name = "Kvx",
         .file = "old.kvx",
         .body = Host({"--scene", Example("scene.json"), "--export", "TARGET"})},
        {.name = "IniFile",
         .file = "surfaceload.ini",
         .folder = in("plugcfg"),
         .body = Host({"--script", surfaceload, "--answer", "surfaceloadDlg: click createMaterials"}),
         .oldBytes = "[PBR Importer]\nExpandAll=1\n"},
        {.name = "MaterialLibrary",
         .file = "old.zmt",
         .body = Host({"--script", surfaceload, "--answer",
                       "surfaceloadDlg: set makeMtlLib true; set mtlLibs \"TARGET\"; click createMaterials"}),
         .oldBytes = R"({"library": [], "maps": {}, "materials": {}})"},
        {.name = "SavedScene",
         .file = "old.zsc",
         .body = Host({"--scene", Example("scene.json"), "--save", "TARGET"})},
        {.name = "ViewportImage",
         .file = "old.png",
         .body = Host({"--scene", Example("scene.json"), "--viewport", "TARGET"})},
        {.name = "ViewportDrawing",
         .file = "old.svg",
         .body = Host({"--scene", Example("scene.json"), "--script", "viewportSVG 0 @\"TARGET\""})},
        {.name = "ScriptTextFile",
         .file = "old.txt",
         .body = Host({"--script", "writeTextFile @\"TARGET\" \"" + std::string(20000, 'x') + "\""})},
    };
    return writers;
}

class WriteLimits : public ::testing::TestWithParam<Writer> {};

// A file that is missing or cannot be examined counts as 0 bytes, so it adds nothing to the sizes
// the limits are taken from.
std::uintmax_t Size(const fs::path& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    return ec ? 0 : size;
}

// Runs the writer once freely and then under each limit. The free run proves that the writer does
// replace the old file; without it, an old file kept under a limit could simply mean that nothing
// was attempted.
TEST_P(WriteLimits, LeaveTheOldFileAndNoTemporary) {
    const Writer& writer = GetParam();
    const fs::path base = Fixtures().root / writer.name;
    // Each run gets its own host and output folder, such as Iges/none/host and Iges/none/out, so
    // settings or files left by one run cannot affect the next. The preparation happens here,
    // before a limit is in force.
    const auto place = [&](const std::string& limit) {
        Place run;
        run.host = base / limit / "host";
        run.folder = writer.folder ? writer.folder(run.host) : base / limit / "out";
        run.target = run.folder / writer.file;
        fs::create_directories(run.folder);
        if (writer.prepare)
            writer.prepare(run.host);
        return run;
    };
    // Drops the names the row lists in `besides`, such as the export log, and keeps the rest. In
    // the free run the rest are parts of the output; in a limited run they count as failures.
    const auto leftOver = [&](const LimitedRun& run) {
        std::vector<std::string> names;
        for (const auto& name : run.leftOver)
            if (std::find(writer.besides.begin(), writer.besides.end(), name) == writer.besides.end())
                names.push_back(name);
        return names;
    };

    // Without a limit the writer replaces the old file: how large its files are sets the limits.
    const Place free = place("none");
    const LimitedRun written = zarn_testing::RunUnderWriteLimit(
        WriteLimit::None, free.folder, writer.file, writer.oldBytes, 0, [&] { return writer.body(free); });
    ASSERT_TRUE(written.unavailable.empty()) << written.unavailable;
    ASSERT_FALSE(written.oldFileKept) << "the writer wrote nothing\n" << written.output;
    // A file-size limit acts on one file at a time and a full disk on all of them together, so
    // both figures are kept. A .gltf export, for example, also counts the buffer and image beside
    // it.
    std::uintmax_t largest = Size(free.target), total = Size(free.target);
    for (const auto& name : leftOver(written)) {
        largest = std::max(largest, Size(free.folder / name));
        total += Size(free.folder / name);
    }

    for (const WriteLimit limit : {WriteLimit::FileSize, WriteLimit::FullDisk, WriteLimit::ReadOnlyFolder}) {
        SCOPED_TRACE(zarn_testing::LimitName(limit));
        const Place run = place(zarn_testing::LimitName(limit));
        // Half of what the writer needs, so that it starts writing and then runs out. The disk's
        // room is rounded down to whole 4096-byte blocks: a total of 1000000 gives 500000, then
        // 122 blocks or 499712 bytes. A total below 8192 leaves no room at all.
        const std::uintmax_t room = limit == WriteLimit::FileSize ? largest / 2 : total / 2 / 4096 * 4096;
        const LimitedRun limited = zarn_testing::RunUnderWriteLimit(
            limit, run.folder, writer.file, writer.oldBytes, room, [&] { return writer.body(run); });
        // A limit that this machine cannot impose is printed and passed over, and the remaining
        // limits are still tried.
        if (!limited.unavailable.empty()) {
            std::printf("%s: not here: %s\n", zarn_testing::LimitName(limit), limited.unavailable.c_str());
            continue;
        }
        // The writer has to end by itself; being killed by a signal fails the test even if the old
        // file survived.
        EXPECT_EQ(limited.signal, 0) << limited.output;
        EXPECT_TRUE(limited.oldFileKept) << limited.output;
        EXPECT_EQ(leftOver(limited), std::vector<std::string>()) << limited.output;
        // One line names the file, or its folder, and what the system said.
        const std::string reason = writer.says ? writer.says : zarn_testing::LimitReason(limit);
        // The reason and the name have to stand on the same line; finding them on two different
        // lines does not count. Rows with `namesFile` false need the reason alone.
        bool told = false;
        std::istringstream lines(limited.output);
        for (std::string line; std::getline(lines, line) && !told;)
            told = line.find(reason) != std::string::npos &&
                   (!writer.namesFile || line.find(writer.file) != std::string::npos ||
                    line.find(run.folder.string()) != std::string::npos);
        EXPECT_TRUE(told) << "no message names the file and \"" << reason << "\"\n" << limited.output;
    }
}

// Makes one test for each row, named after it, so that a single writer can be picked with a filter
// such as *Iges.
INSTANTIATE_TEST_SUITE_P(EveryWriter, WriteLimits, ::testing::ValuesIn(Writers()),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
