// Saving and loading volume files, checked against the library's own tools, and malformed files.

#include "meshtools/voxeltool/mesh_workers.h"
#include "meshtools/voxeltool/tests/voxel_fixtures.h"
#include "meshtools/voxeltool/volume_file_reader.h"

#include <gtest/gtest.h>
#include <openvdb/io/File.h>
#include <openvdb/io/Stream.h>
#include <openvdb/tools/LevelSetSphere.h>
#include <openvdb/tools/Prune.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

using namespace voxel_test;
namespace fs = std::filesystem;

namespace {

// Gives each test its own folder under the system's temporary folder. The process id and test name
// in the path keep parallel runs apart, and the folder is removed when the test ends.
struct VoxelFiles : ::testing::Test {
    void SetUp() override {
        dir = fs::temp_directory_path() / ("voxeltool-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id and test name may have left behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // A test may have made the folder read-only, and its entries could not be deleted then, so
        // the permissions are restored first.
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    WStr Path(const char* name) const { return WStr::FromUTF8((dir / name).string()); }
    // A file that cannot be opened yields an empty string, not an error.
    std::string Bytes(const char* name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
};

// Writes a cube of side 2 at voxel size 0.25 under the grid name "cube" and returns the handle, so
// that callers can compare a file with the grid it came from. Tests that search the bytes rely on
// that name.
int SavedCube(const WStr& path) {
    const int h = Prepare(0.25f);
    Mesh cube = Cube(Point3(0, 0, 0), 2.0f);
    Matrix3 tm;
    EXPECT_TRUE(TheVDBInterface().MeshToVolume(cube, 0.25f, h, tm));
    EXPECT_TRUE(TheVDBInterface().SaveVolume(h, path, u"cube"));
    return h;
}

// Returns what the command prints and drops its exit status, so callers judge by the text. They
// add 2>&1 where error messages should show in a failed check. If the pipe cannot be opened the
// result is empty.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        // The output may be longer than one buffer, and fread returns 0 only at its end or on an
        // error.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

} // namespace

TEST_F(VoxelFiles, SavedFileReadsBackEqualAndInTheLibrarysTools) {
    VDBInterface& vdb = TheVDBInterface();
    const WStr path = Path("cube.vdb");
    const int h = SavedCube(path);
    int count = 0;
    Tab<int> classes;
    ASSERT_TRUE(vdb.VolumeFileInfo(path, count, classes));
    ASSERT_EQ(count, 1);
    // Classes are reported as the library's own numbers, in which 1 is a level set.
    EXPECT_EQ(classes[0], 1);

    // Prepared with voxel size 1.0, so the equal transforms below show that loading brings the
    // file's 0.25 along.
    const int other = Prepare(1.0f);
    ASSERT_TRUE(vdb.LoadVolume(other, path, 0));
    auto a = vdb.Grid(h), b = vdb.Grid(other);
    EXPECT_EQ(b->getName(), "cube");
    EXPECT_EQ(b->getGridClass(), openvdb::GRID_LEVEL_SET);
    EXPECT_EQ(b->transform(), a->transform());
    EXPECT_EQ(b->activeVoxelCount(), a->activeVoxelCount());
    // Exact equality, since the file holds the floats without loss.
    for (auto it = a->cbeginValueOn(); it; ++it)
        ASSERT_EQ(b->tree().getValue(it.getCoord()), *it);

    const std::string printed = Output("vdb_print -l '" + path.ToUTF8() + "' 2>&1");
    EXPECT_NE(printed.find("cube"), std::string::npos) << printed;
    EXPECT_NE(printed.find("level set"), std::string::npos) << printed;
    // An independent reader opens the grid by name. A voxel size of 0.25 is exact in binary, so
    // Python prints it without trailing digits.
    const std::string python =
        Output("/usr/bin/python3 -c \"import pyopenvdb as vdb; g = vdb.read('" + path.ToUTF8() +
               "', 'cube'); print(g.activeVoxelCount(), g.transform.voxelSize()[0])\"");
    EXPECT_EQ(python, std::to_string(a->activeVoxelCount()) + " 0.25\n");

    // A second save under another name writes the new name.
    ASSERT_TRUE(vdb.SaveVolume(h, Path("renamed.vdb"), u"renamed"));
    EXPECT_NE(Output("vdb_print '" + Path("renamed.vdb").ToUTF8() + "' 2>&1").find("renamed"),
              std::string::npos);
}

TEST_F(VoxelFiles, FailedSaveReportsFalseAndKeepsTheOldFile) {
    VDBInterface& vdb = TheVDBInterface();
    const WStr path = Path("kept.vdb");
    const int h = SavedCube(path);
    const std::string old = Bytes("kept.vdb");
    // The superuser is not bound by folder permissions, so this step would not fail as intended
    // there.
    if (::geteuid() != 0) {
        // Without write permission no entry can be created or renamed in the folder, though an
        // existing file could still be overwritten in place. The expected failure therefore also
        // shows that a save needs a new entry in the folder.
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(vdb.SaveVolume(h, path, u"other"));
        // Restored before the next steps, so that their failures come from their own causes.
        fs::permissions(dir, fs::perms::owner_all);
    }
    EXPECT_FALSE(vdb.SaveVolume(h, Path("missing-folder/x.vdb"), u"other"));
    // Compares the whole content, which would catch a save that emptied or partly rewrote the file
    // before failing.
    EXPECT_EQ(Bytes("kept.vdb"), old);
    EXPECT_FALSE(vdb.SaveVolume(999999, path, u"x"));
    EXPECT_EQ(Bytes("kept.vdb"), old);
}

TEST_F(VoxelFiles, GridsOfOtherValueTypesAreRefusedAndTheGridKept) {
    VDBInterface& vdb = TheVDBInterface();
    const std::string file = (dir / "mixed.vdb").string();
    // Two float grids that share the name "density" but differ in class, and a vector grid between
    // them, which the interface cannot load.
    const std::string script =
        "import pyopenvdb as vdb\n"
        "f = vdb.FloatGrid(); f.name = 'density'; f.gridClass = vdb.GridClass.FOG_VOLUME\n"
        "f.fill((0, 0, 0), (3, 3, 3), 1.0)\n"
        "v = vdb.Vec3SGrid(); v.name = 'velocity'; v.fill((0, 0, 0), (1, 1, 1), (1, 0, 0))\n"
        "s = vdb.createLevelSetSphere(1.0, voxelSize=0.1); s.name = 'density'\n"
        "vdb.write('" +
        file + "', grids=[f, v, s])\n";
    std::ofstream(dir / "make.py") << script;
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + (dir / "make.py").string() + "'").c_str()), 0);

    int count = 0;
    Tab<int> classes;
    ASSERT_TRUE(vdb.VolumeFileInfo(WStr::FromUTF8(file), count, classes));
    ASSERT_EQ(count, 3);
    std::vector<int> seen{classes[0], classes[1], classes[2]};
    // Sorted so that the check does not depend on the order in which the writer stored the grids.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2})); // twin names keep their own classes

    const int h = Prepare(0.5f);
    auto before = vdb.Grid(h);
    int loaded = 0;
    for (int i = 0; i < count; ++i)
        loaded += vdb.LoadVolume(h, WStr::FromUTF8(file), i) ? 1 : 0;
    // Both float grids load and the vector grid is refused.
    EXPECT_EQ(loaded, 2);
    ASSERT_TRUE(vdb.Grid(h)); // the vector grid never replaced it
    // Three grids have places 0 to 2, so both 3 and -1 are out of range.
    EXPECT_FALSE(vdb.LoadVolume(h, WStr::FromUTF8(file), 3));
    EXPECT_FALSE(vdb.LoadVolume(h, WStr::FromUTF8(file), -1));
    EXPECT_FALSE(vdb.LoadVolume(999999, WStr::FromUTF8(file), 0));
}

TEST_F(VoxelFiles, MalformedFilesAreRefusedWithoutLosingTheGrid) {
    VDBInterface& vdb = TheVDBInterface();
    SavedCube(Path("good.vdb"));
    const std::string good = Bytes("good.vdb");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text.vdb", "this is not a volume file\n"},
        {"empty.vdb", ""},
        {"header.vdb", good.substr(0, 16)},
        {"half.vdb", good.substr(0, good.size() / 2)},
        {"tail.vdb", good.substr(0, good.size() - 7)},
        {"flipped.vdb",
         [&] {
             // Inverts all bits of every 97th byte from 200 on, which leaves the start of the file
             // readable and damages what follows.
             std::string b = good;
             for (size_t i = 200; i < b.size(); i += 97)
                 b[i] = char(~b[i]);
             return b;
         }()},
    };
    const int h = Prepare(0.5f);
    Mesh cube = Cube(Point3(0, 0, 0), 1.0f);
    Matrix3 tm;
    ASSERT_TRUE(vdb.MeshToVolume(cube, 0.5f, h, tm));
    auto before = ActiveCount(h);
    for (const auto& c : cases) {
        std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
        // A value no file would give, so an unchanged -3 shows that a failed call did not write to
        // its output.
        int count = -3;
        Tab<int> classes;
        const bool info = vdb.VolumeFileInfo(Path(c.name), count, classes);
        if (!info) {
            EXPECT_EQ(count, -3) << c.name;
        }
        const bool loaded = vdb.LoadVolume(h, Path(c.name), 0);
        if (!loaded) {
            EXPECT_EQ(ActiveCount(h), before) << c.name;
        }
        ASSERT_TRUE(vdb.Grid(h)) << c.name;
        // The damaged grid has replaced the old one, so a sound file is loaded over it and its
        // count becomes the reference for the cases that follow.
        if (loaded) { // a damaged tree the library did read must still be a usable grid
            ASSERT_TRUE(vdb.LoadVolume(h, Path("good.vdb"), 0));
            before = ActiveCount(h);
        }
    }
    EXPECT_FALSE(vdb.LoadVolume(h, Path("missing.vdb"), 0));
    int count = -3;
    Tab<int> classes;
    EXPECT_FALSE(vdb.VolumeFileInfo(Path("missing.vdb"), count, classes));
    EXPECT_EQ(count, -3);
}

namespace {

// OBJ counts vertices from 1 while the mesh counts from 0, hence the added one. Coordinates are
// written with the stream's default of six significant digits.
void WriteObj(const fs::path& path, const Mesh& mesh) {
    std::ofstream out(path);
    for (const Point3& v : mesh.verts)
        out << "v " << v.x << " " << v.y << " " << v.z << "\n";
    for (const Face& f : mesh.faces)
        out << "f " << f.v[0] + 1 << " " << f.v[1] + 1 << " " << f.v[2] + 1 << "\n";
}

// The largest difference, over the active voxels of `expected`, of the distance `got` holds there.
float LargestDifference(const openvdb::FloatGrid& expected, const openvdb::FloatGrid& got) {
    // A voxel that `got` lacks reads as its background or an enclosing tile, so a missing voxel
    // shows up as a difference.
    auto acc = got.getConstAccessor();
    float worst = 0;
    // Looks in one direction only: voxels active in `got` alone go unnoticed, which is why some
    // callers also compare the active counts.
    for (auto it = expected.cbeginValueOn(); it; ++it)
        worst = std::max(worst, std::abs(acc.getValue(it.getCoord()) - *it));
    return worst;
}

} // namespace

TEST_F(VoxelFiles, UnionOfTwoMeshesMatchesTheLibrarysTool) {
    VDBInterface& vdb = TheVDBInterface();
    const Mesh a = Cube(Point3(0, 0, 0), 1.0f), b = Cube(Point3(0.5f, 0.3f, 0.2f), 1.0f);
    WriteObj(dir / "a.obj", a);
    WriteObj(dir / "b.obj", b);
    const std::string file = (dir / "tool.vdb").string();
    // The cd comes first so that the short file names resolve in the test's folder, and && lets a
    // failure of any part reach the exit status checked below.
    const std::string command = "cd '" + dir.string() +
                                "' && vdb_tool -read a.obj -mesh2ls voxel=0.1 width=3 -read b.obj -mesh2ls "
                                "voxel=0.1 width=3 -union -write '" +
                                file + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const int theirs = Prepare(0.1f);
    ASSERT_TRUE(vdb.LoadVolume(theirs, WStr::FromUTF8(file), 0));
    const int ours = Prepare(0.1f);
    Matrix3 tm;
    Mesh ma = a, mb = b;
    ASSERT_TRUE(vdb.MeshToVolume(ma, 0.1f, ours, tm));
    ASSERT_TRUE(vdb.MeshToVolume(mb, 0.1f, ours, tm));
    auto expected = vdb.Grid(theirs), got = vdb.Grid(ours);
    // With no active voxels LargestDifference would return 0 and the comparison would pass without
    // testing anything.
    ASSERT_GT(expected->activeVoxelCount(), 0u);
    EXPECT_LT(LargestDifference(*expected, *got), 1e-4f);
}

namespace {

// The bytes with the 32-bit or 64-bit field at `at` set to `value`.
std::string Patched(std::string bytes, size_t at, std::uint64_t value, size_t width = 4) {
    // Copies the first `width` bytes of the 64-bit value, which are its low bytes on a
    // little-endian machine. The value 2 at width 4 becomes 02 00 00 00. The string came in by
    // value, so the caller's copy stays whole.
    std::memcpy(bytes.data() + at, &value, width);
    return bytes;
}

// The position of the length field that comes right before `text`.
size_t LengthOf(const std::string& bytes, const std::string& text) {
    // Finds the first occurrence, so the text must not appear earlier in the file for another
    // reason.
    const size_t at = bytes.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    // The length is a 32-bit count stored directly before the characters, hence four bytes back.
    return at - 4;
}

} // namespace

TEST_F(VoxelFiles, DeclaredSizesPastTheFileAreRefusedBeforeTheLibraryReads) {
    VDBInterface& vdb = TheVDBInterface();
    SavedCube(Path("streamed.vdb"));
    {
        // The library's own file writer puts offsets into the file.
        auto grid = vdb.Grid(SavedCube(Path("scratch.vdb")));
        openvdb::io::File file((dir / "offsets.vdb").string());
        file.write({grid});
        file.close();
    }
    const int h = Prepare(0.5f);
    Mesh cube = Cube(Point3(0, 0, 0), 1.0f);
    Matrix3 tm;
    ASSERT_TRUE(vdb.MeshToVolume(cube, 0.5f, h, tm));
    const auto before = ActiveCount(h);
    // The fields before it take 8 + 4 + 8 + 1 + 36 = 57 bytes. The number of grids follows at 61
    // because these files hold no metadata entries of their own.
    constexpr size_t kFileMetaCount = 57; // after the magic, versions, offsets flag and identifier
    for (const char* source : {"streamed.vdb", "offsets.vdb"}) {
        const std::string good = Bytes(source);
        std::string why;
        voxeltool::VolumeFile checked;
        // The undamaged file has to open first, otherwise the refusals below would say nothing
        // about the patched field.
        ASSERT_TRUE(checked.Open((dir / source).string(), why)) << why;
        // Skips the four length bytes, the 16 characters of the type name and the length of an
        // empty string after it. The three positions take 8 bytes each, so the last one is at
        // descriptor + 16.
        const size_t descriptor = LengthOf(good, "Tree_float_5_4_3") + 4 + 16 + 4; // its three positions
        // Skips the 15 characters of the map's name and the 120 bytes after it. From there the
        // buffer count is at 0, the background at 4, the tile count at 8 and the child count at
        // 12.
        const size_t tree = good.find("UniformScaleMap") + 15 + 120;               // after the transform
        // Each name doubles as the text the refusal must contain, so rewording a message in the
        // reader means changing the name here too.
        const struct {
            const char* name;
            std::string bytes;
        } cases[] = {
            {"grid name", Patched(good, LengthOf(good, "cube"), 0xfffffff0u)},
            {"grid type name", Patched(good, LengthOf(good, "Tree_float_5_4_3"), 0x7ffffff0u)},
            {"metadata value", Patched(good, LengthOf(good, "level set"), 0xfffffff0u)},
            {"metadata name", Patched(good, LengthOf(good, "class"), 0xfffffff0u)},
            {"more metadata entries", Patched(good, kFileMetaCount, 0x80000000u)},
            {"negative number of grids", Patched(good, kFileMetaCount + 4, 0xffffffffu)},
            {"past the end", Patched(good, descriptor + 16, std::uint64_t(1) << 40, 8)},
            {"transform type", Patched(good, LengthOf(good, "UniformScaleMap"), 0x7ffffff0u)},
            // The tree: one buffer, the background, then the root's counts of tiles and children.
            {"other than one buffer", Patched(good, tree, 2)},
            {"more root tiles", Patched(good, tree + 8, 0x7fffffffu)},
            {"more root children", Patched(good, tree + 12, 0x7fffffffu)},
        };
        for (const auto& c : cases) {
            // Converted to std::string so that the contents are compared and not the pointers.
            if (c.name == std::string("past the end") && source == std::string("streamed.vdb"))
                continue; // a streamed file has no positions
            // The temporary stream is closed at the end of this statement, so the whole file is on
            // disk before it is opened below.
            std::ofstream(dir / "damaged.vdb", std::ios::binary) << c.bytes;
            // Emptied so that a message from an earlier case cannot satisfy the search below.
            why.clear();
            int count = -3;
            Tab<int> classes;
            voxeltool::VolumeFile damaged;
            const bool opened = damaged.Open((dir / "damaged.vdb").string(), why);
            if (opened) { // a file with offsets reads a grid's tree only when it loads the grid
                // Opening may succeed when the damage lies in the tree. The grid is then counted,
                // and reading it must fail and fill in the reason.
                EXPECT_TRUE(damaged.GridCount() == 1 && !damaged.ReadGrid(0, why)) << source << " " << c.name;
            } else {
                EXPECT_FALSE(vdb.VolumeFileInfo(Path("damaged.vdb"), count, classes))
                    << source << " " << c.name;
                EXPECT_EQ(count, -3);
            }
            EXPECT_NE(why.find(c.name), std::string::npos) << source << " " << c.name << ": " << why;
            // Whichever stage notices the damage, the public call must refuse the file and leave
            // the grid's voxels as they were.
            EXPECT_FALSE(vdb.LoadVolume(h, Path("damaged.vdb"), 0));
            EXPECT_EQ(ActiveCount(h), before);
        }
    }
}

namespace {

// Level sets written as the library writes them: streamed by the module, and with grid offsets by the
// library's file writer, blosc, zip or no compression, full or half floats.
struct Written {
    const char* name;
    // Writes the given grid to the path. The grid is shared between the entries, so a writer that
    // needs other settings works on a copy.
    std::function<void(const fs::path&, openvdb::FloatGrid::Ptr)> write;
};

void WriteWithOffsets(const fs::path& path, openvdb::GridPtrVec grids, std::uint32_t compression) {
    openvdb::io::File file(path.string());
    // The setting applies to grids written afterwards, so it has to come before write.
    file.setCompression(compression);
    file.write(grids);
    file.close();
}

const Written kWritten[] = {
    {"streamed.vdb",
     [](const fs::path& path, openvdb::FloatGrid::Ptr grid) {
         // The stream is closed when the lambda returns, so the file is complete when the test
         // reads it.
         std::ofstream out(path, std::ios::binary);
         openvdb::io::Stream(out).write({grid});
     }},
    {"offsets.vdb",
     [](const fs::path& path, openvdb::FloatGrid::Ptr grid) {
         WriteWithOffsets(path, {grid}, openvdb::io::COMPRESS_BLOSC | openvdb::io::COMPRESS_ACTIVE_MASK);
     }},
    {"zipped-half.vdb",
     [](const fs::path& path, openvdb::FloatGrid::Ptr grid) {
         // The half-float setting is stored on the grid, so it goes on a copy. Otherwise the later
         // entries would write half floats too.
         auto half = grid->deepCopy();
         half->setSaveFloatAsHalf(true);
         WriteWithOffsets(path, {half}, openvdb::io::COMPRESS_ZIP | openvdb::io::COMPRESS_ACTIVE_MASK);
     }},
    {"raw.vdb",
     [](const fs::path& path, openvdb::FloatGrid::Ptr grid) {
         WriteWithOffsets(path, {grid}, openvdb::io::COMPRESS_NONE);
     }},
};

// A level set made by the library itself, centred on (1.5, 1.5, 1.5) and named "sphere", as a
// reference that does not pass through the module.
openvdb::FloatGrid::Ptr Sphere(float radius, float voxel) {
    // Grid types must be registered before files are read or written. Repeated calls do no harm.
    openvdb::initialize();
    auto grid = openvdb::tools::createLevelSetSphere<openvdb::FloatGrid>(radius, openvdb::Vec3f(1.5f), voxel);
    grid->setName("sphere");
    return grid;
}

} // namespace

TEST_F(VoxelFiles, FilesTheLibraryWritesLoadWithTheirVoxels) {
    VDBInterface& vdb = TheVDBInterface();
    const auto sphere = Sphere(1.0f, 0.1f);
    for (const Written& w : kWritten) {
        w.write(dir / w.name, sphere);
        const int h = Prepare(0.5f);
        ASSERT_TRUE(vdb.LoadVolume(h, Path(w.name), 0)) << w.name;
        const auto got = vdb.Grid(h);
        EXPECT_EQ(got->getName(), "sphere") << w.name;
        EXPECT_EQ(got->getGridClass(), openvdb::GRID_LEVEL_SET) << w.name;
        ASSERT_EQ(got->activeVoxelCount(), sphere->activeVoxelCount()) << w.name;
        // Half floats lose precision, so that file gets a tolerance, picked by the word "half" in
        // its name. The others must match exactly.
        const float tolerance = std::string(w.name).find("half") != std::string::npos ? 1e-3f : 0.0f;
        auto acc = got->getConstAccessor();
        // Goes over inactive values and tiles as well as the active band, so the constant inside
        // and outside values are compared too.
        for (auto it = sphere->cbeginValueAll(); it; ++it)
            ASSERT_NEAR(acc.getValue(it.getCoord()), *it, tolerance) << w.name;
        vdb.DisposeVolume(h);
    }
}

// One-byte changes of real files, every place of the header and about 600 places after it, are
// each refused or load a grid that saves and reads back; none takes the host down.
TEST_F(VoxelFiles, ByteFlipsOfRealFilesAreRefusedOrLoaded) {
    VDBInterface& vdb = TheVDBInterface();
    // Only three voxels across the diameter, which keeps the files small enough to load hundreds
    // of altered copies.
    const auto sphere = Sphere(0.3f, 0.2f);
    std::mt19937 random(70);
    for (const Written& w : kWritten) {
        w.write(dir / w.name, sphere);
        const std::string good = Bytes(w.name);
        constexpr size_t kHeader = 256;
        // The average step that spreads about 600 places over the rest of the file. With 6256
        // bytes it is 6000 / 600 = 10.
        const size_t stride = std::max<size_t>(1, (good.size() - kHeader) / 600);
        int loaded = 0, refused = 0;
        // Goes byte by byte through the first 256 places, then moves on by 1 to 2 * stride bytes.
        // A stride of 10 gives steps of 1 to 20.
        for (size_t at = 0; at < good.size(); at += at < kHeader ? 1 : 1 + random() % (2 * stride)) {
            std::string bytes = good;
            // One bit, or any other byte.
            bytes[at] = char(at % 2 ? bytes[at] ^ char(1 << (at / 2 % 8))
                                    : char(bytes[at] + 1 + int(random() % 255)));
            std::ofstream(dir / "flipped.vdb", std::ios::binary) << bytes;
            int count = -1;
            Tab<int> classes;
            if (vdb.VolumeFileInfo(Path("flipped.vdb"), count, classes)) {
                // Even for a damaged file that is accepted, the table must have one class for each
                // grid counted.
                ASSERT_EQ(classes.Count(), count);
            }
            const int h = Prepare(0.5f);
            const auto before = vdb.Grid(h);
            if (!vdb.LoadVolume(h, Path("flipped.vdb"), 0)) {
                // Compares the grid pointers, so a refused load must leave the very same grid
                // object in place, not an equal one.
                ASSERT_EQ(vdb.Grid(h), before) << w.name << " at " << at;
                ++refused;
            } else {
                ++loaded;
                const auto grid = vdb.Grid(h);
                // A grid that loaded must also be sound enough to traverse and write, which the
                // save and second load put to the test.
                ASSERT_TRUE(vdb.SaveVolume(h, Path("again.vdb"), u"again")) << w.name << " at " << at;
                const int again = Prepare(0.5f);
                ASSERT_TRUE(vdb.LoadVolume(again, Path("again.vdb"), 0)) << w.name << " at " << at;
                ASSERT_EQ(vdb.Grid(again)->activeVoxelCount(), grid->activeVoxelCount())
                    << w.name << " at " << at;
                vdb.DisposeVolume(again);
            }
            // Disposed of in each round, as hundreds of grids would otherwise stay registered
            // until the end.
            vdb.DisposeVolume(h);
        }
        // Both outcomes must occur for each kind of file. Otherwise the changes would have
        // exercised only one of the two paths.
        EXPECT_GT(refused, 0) << w.name;
        EXPECT_GT(loaded, 0) << w.name; // a changed value or name still loads
    }
}

// Grids are taken by their place in the file, whatever their names: twins, and names out of order.
TEST_F(VoxelFiles, GridsAreLoadedByTheirPlace) {
    VDBInterface& vdb = TheVDBInterface();
    const auto sphere = Sphere(1.0f, 0.1f);
    sphere->setName("density");
    // A vector grid with the same name as the sphere, so a lookup by name could return the wrong
    // one of the two.
    auto vectors = openvdb::Vec3SGrid::create();
    vectors->setName("density");
    vectors->fill(openvdb::CoordBBox({0, 0, 0}, {3, 3, 3}), openvdb::Vec3s(1, 0, 0));
    auto fog = openvdb::FloatGrid::create();
    fog->setName("a");
    fog->setGridClass(openvdb::GRID_FOG_VOLUME);
    fog->fill(openvdb::CoordBBox({0, 0, 0}, {1, 1, 1}), 1.0f);
    // A grid that shares the sphere's tree is written as an instance of it.
    auto twin = sphere->copyGrid();
    twin->setName("twin");
    // The order of the grids is the order expected on loading. In "order.vdb" the name "density"
    // comes before "a", so a reader that sorted by name would swap them.
    const struct {
        const char* name;
        openvdb::GridPtrVec grids;
        bool offsets;
    } files[] = {
        {"twins.vdb", {vectors, sphere}, true},
        {"twins-streamed.vdb", {vectors, sphere}, false},
        {"order.vdb", {sphere, fog}, true},
        {"instance.vdb", {sphere, twin}, true},
    };
    for (const auto& f : files) {
        if (f.offsets) {
            WriteWithOffsets(dir / f.name, f.grids,
                             openvdb::io::COMPRESS_BLOSC | openvdb::io::COMPRESS_ACTIVE_MASK);
        } else {
            // The stream goes out of scope with this branch, so the file is complete before the
            // checks below open it.
            std::ofstream out(dir / f.name, std::ios::binary);
            openvdb::io::Stream(out).write(f.grids);
        }
        std::string why;
        voxeltool::VolumeFile checked;
        ASSERT_TRUE(checked.Open((dir / f.name).string(), why)) << f.name << ": " << why;
        int count = 0;
        Tab<int> classes;
        ASSERT_TRUE(vdb.VolumeFileInfo(Path(f.name), count, classes)) << f.name;
        ASSERT_EQ(count, int(f.grids.size())) << f.name;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(classes[i], int(f.grids[size_t(i)]->getGridClass())) << f.name << " " << i;
            const int h = Prepare(0.5f);
            const bool isFloat = f.grids[size_t(i)]->isType<openvdb::FloatGrid>();
            // Only float grids can be loaded, so the result must be false for the vector grid and
            // true for the others, whatever their names.
            ASSERT_EQ(vdb.LoadVolume(h, Path(f.name), i), isFloat) << f.name << " " << i;
            if (isFloat) {
                EXPECT_EQ(vdb.Grid(h)->getName(), f.grids[size_t(i)]->getName()) << f.name << " " << i;
                // For the instance this shows that the shared tree was found, since a grid without
                // it would have no active voxels.
                EXPECT_EQ(vdb.Grid(h)->activeVoxelCount(), f.grids[size_t(i)]->activeVoxelCount())
                    << f.name << " " << i;
            }
            vdb.DisposeVolume(h);
        }
        const int h = Prepare(0.5f);
        // Places count from 0, so the number of grids is the first place past the end.
        EXPECT_FALSE(vdb.LoadVolume(h, Path(f.name), count)) << f.name;
        vdb.DisposeVolume(h);
    }
}

// The level-set operations against the library's own command-line tool at the same settings: every
// active voxel of the tool's result holds the same distance in ours.
TEST_F(VoxelFiles, LevelSetOperationsMatchTheLibrarysTool) {
    VDBInterface& vdb = TheVDBInterface();
    const Mesh a = Cube(Point3(0, 0, 0), 1.0f), b = Cube(Point3(0.5f, 0.3f, 0.2f), 1.0f);
    WriteObj(dir / "a.obj", a);
    WriteObj(dir / "b.obj", b);
    // The tool measures in voxels and the interface in world units: a radius of 2 at voxel size
    // 0.1 is passed as 0.2. Filter types 0, 1 and 2 stand for gauss, median and mean.
    const struct {
        const char* tool;                       // what follows the two level sets a, b (b most recent)
        // VolumeBoolean writes into its first argument, so y is passed first to leave the result
        // in b. The filters ignore the first handle.
        std::function<bool(int a, int b)> ours; // the result in b
    } cases[] = {
        {"-difference", [&](int x, int y) { return vdb.VolumeBoolean(y, x, 1); }}, // the tool's b - a
        {"-intersection", [&](int x, int y) { return vdb.VolumeBoolean(y, x, 2); }},
        {"-dilate radius=2", [&](int, int y) { return vdb.DilateVolume(y, 0.2f, -1); }},
        {"-erode radius=1", [&](int, int y) { return vdb.ErodeVolume(y, 0.1f, -1); }},
        {"-gauss size=1", [&](int, int y) { return vdb.FilterVolume(y, 0, 1, -1); }},
        {"-median size=2", [&](int, int y) { return vdb.FilterVolume(y, 1, 2, -1); }},
        {"-mean size=1", [&](int, int y) { return vdb.FilterVolume(y, 2, 1, -1); }},
    };
    for (const auto& c : cases) {
        const std::string file = (dir / "tool.vdb").string();
        const std::string command =
            "cd '" + dir.string() +
            "' && vdb_tool -read a.obj -mesh2ls voxel=0.1 width=3 -read b.obj -mesh2ls "
            "voxel=0.1 width=3 " +
            c.tool + " -write '" + file + "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.tool;
        const int theirs = Prepare(0.1f);
        ASSERT_TRUE(vdb.LoadVolume(theirs, WStr::FromUTF8(file), 0)) << c.tool;
        // New level sets for each case, since the operation changes y in place.
        const int x = Prepare(0.1f), y = Prepare(0.1f);
        Matrix3 tm;
        Mesh ma = a, mb = b;
        ASSERT_TRUE(vdb.MeshToVolume(ma, 0.1f, x, tm));
        ASSERT_TRUE(vdb.MeshToVolume(mb, 0.1f, y, tm));
        ASSERT_TRUE(c.ours(x, y)) << c.tool;
        auto got = vdb.Grid(y);
        auto expected = vdb.Grid(theirs);
        ASSERT_GT(expected->activeVoxelCount(), 0u) << c.tool;
        // LargestDifference looks only at the tool's active voxels, so equal counts are needed to
        // rule out extra ones in our result.
        EXPECT_EQ(got->activeVoxelCount(), expected->activeVoxelCount()) << c.tool;
        EXPECT_LT(LargestDifference(*expected, *got), 1e-4f) << c.tool;
    }
}

TEST_F(VoxelFiles, SpheresAroundPointsMatchTheLibrarysTool) {
    VDBInterface& vdb = TheVDBInterface();
    std::vector<Point3> points;
    // The steps of 0.03 to 0.08 are smaller than the sphere's diameter of 0.12, so many spheres
    // overlap.
    for (int i = 0; i < 40; ++i)
        points.emplace_back(0.05f * float(i % 7), 0.08f * float(i % 5), 0.03f * float(i));
    {
        std::ofstream out(dir / "p.obj");
        // Only vertices are written, since the tool needs points and no faces. The enclosing block
        // closes the file before the tool runs.
        for (const Point3& p : points)
            out << "v " << p.x << " " << p.y << " " << p.z << "\n";
    }
    const std::string file = (dir / "tool.vdb").string();
    const std::string command = "cd '" + dir.string() +
                                "' && vdb_tool -read p.obj -points2ls voxel=0.02 radius=3 width=3 -write '" +
                                file + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const int theirs = Prepare(0.02f);
    ASSERT_TRUE(vdb.LoadVolume(theirs, WStr::FromUTF8(file), 0));
    const int ours = Prepare(0.02f);
    Tab<Point3> table;
    for (const Point3& p : points)
        table.AppendItem(p);
    // The tool's radius of 3 voxels at size 0.02 is 0.06 in world units.
    ASSERT_TRUE(vdb.PointsSRToVolume(table, 0.06f, 0.02f, ours));
    auto expected = vdb.Grid(theirs), got = vdb.Grid(ours);
    ASSERT_GT(expected->activeVoxelCount(), 0u);
    // The tool's clean-up of the band's outer edge may drop a few voxels more.
    EXPECT_NEAR(double(got->activeVoxelCount()), double(expected->activeVoxelCount()),
                double(expected->activeVoxelCount()) / 1000.0);
    EXPECT_LT(LargestDifference(*expected, *got), 1e-4f);
}

namespace {

// An OBJ file's vertices and faces, polygons as fans.
Mesh ReadObj(const fs::path& path) {
    // Lines of other kinds are ignored, and a file that cannot be opened gives an empty mesh, so
    // the caller has to check the number of faces.
    Mesh mesh;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v") {
            Point3 p;
            words >> p.x >> p.y >> p.z;
            mesh.verts.push_back(p);
        } else if (kind == "f") {
            std::vector<DWORD> corners;
            // stoul stops at the first character that is not a digit, so a corner such as 12/3/4
            // gives 12. Subtracting one turns it into an index from 0.
            for (std::string corner; words >> corner;)
                corners.push_back(DWORD(std::stoul(corner) - 1));
            // Corners 0 1 2 3 become the triangles 0 1 2 and 0 2 3. Writing i + 1 < size avoids
            // the unsigned wrap that size - 1 would have on a line without corners.
            for (size_t i = 1; i + 1 < corners.size(); ++i) {
                Face f;
                f.setVerts(corners[0], corners[i], corners[i + 1]);
                mesh.faces.push_back(f);
            }
        }
    }
    return mesh;
}

// Builds a closed sphere from two poles and rings - 1 circles of vertices, with the faces turned
// outwards. With 40 rings and 80 segments that is 2 + 39 * 80 = 3122 vertices and 6240 triangles.
// It needs no demo data, so it is available on every machine.
Mesh UvSphere(float radius, int rings, int segments) {
    Mesh m;
    m.verts.emplace_back(0, 0, radius);
    // Rings 0 and `rings` are the poles, which are single vertices added before and after this
    // loop.
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const float theta = 3.14159265f * float(r) / float(rings),
                        phi = 6.2831853f * float(s) / float(segments);
            m.verts.emplace_back(radius * std::sin(theta) * std::cos(phi),
                                 radius * std::sin(theta) * std::sin(phi), radius * std::cos(theta));
        }
    m.verts.emplace_back(0, 0, -radius);
    const auto south = DWORD(m.verts.size() - 1);
    // Vertex 0 is the north pole, so ring 1 starts at index 1. The remainder joins the last
    // segment to the first: with 80 segments v(1, 80) is v(1, 0), so the seam has no duplicate
    // vertices.
    auto v = [&](int r, int s) { return DWORD(1 + (r - 1) * segments + s % segments); };
    auto face = [&](DWORD a, DWORD b, DWORD c) {
        Face f;
        f.setVerts(a, b, c);
        m.faces.push_back(f);
    };
    for (int s = 0; s < segments; ++s) {
        face(0, v(1, s), v(1, s + 1));
        // The order of s and s + 1 is reversed against the north cap, so that these faces point
        // outwards as well.
        face(south, v(rings - 1, s + 1), v(rings - 1, s));
        // The bands between the circles have four corners each and are split into two triangles
        // along the same diagonal.
        for (int r = 1; r + 1 < rings; ++r) {
            face(v(r, s), v(r + 1, s), v(r + 1, s + 1));
            face(v(r, s), v(r + 1, s + 1), v(r, s + 1));
        }
    }
    return m;
}

} // namespace

// Remeshing through a level set against the library's tool doing the same (-mesh2ls then -ls2mesh): our
// vertices lie within a voxel of its surface, sides agree at samples off the surface, and Open3D finds
// our surface closed.
TEST_F(VoxelFiles, RemeshesMatchTheLibrarysToolOnDemoMeshes) {
    const struct {
        const char* name;
        Mesh mesh;
        float voxel;
    } cases[] = {
        {"bunny", DemoMesh("bunny00.off"), 0.03f},
        {"elephant", DemoMesh("elephant.off"), 0.015f},
        {"sphere", UvSphere(1.0f, 40, 80), 0.04f},
    };
    std::vector<std::string> remeshed;
    // A missing demo mesh drops only its own case, and the generated sphere is still compared.
    for (const auto& c : cases) {
        if (c.mesh.faces.empty())
            continue; // CGAL's demo data missing
        WriteObj(dir / "in.obj", c.mesh);
        const std::string voxel = std::to_string(c.voxel);
        const std::string command = "cd '" + dir.string() +
                                    "' && vdb_tool -read in.obj -mesh2ls voxel=" + voxel +
                                    " width=3 -ls2mesh adapt=0 -write theirs.obj > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.name;
        const Mesh theirs = ReadObj(dir / "theirs.obj");
        ASSERT_GT(theirs.faces.size(), 100u) << c.name;
        Mesh ours;
        // Calls the worker directly to pass the band width of 3 voxels that the tool is given as
        // width=3. The 0.0 matches its adapt=0.
        ASSERT_TRUE(MeshToVolumeToMeshWorker(c.mesh, c.voxel, 3.0f, ours, 0.0f, false)) << c.name;
        ASSERT_GT(ours.faces.size(), 100u) << c.name;

        // The tool's surface and the input mesh are fixed references here: the first for distances
        // and sides, the second for choosing the sample points.
        const CgalInside theirSurface(theirs), input(c.mesh);
        double worst = 0;
        // Measured from our vertices to the tool's surface only. The side test below covers parts
        // that our mesh might lack.
        for (const Point3& p : ours.verts)
            worst = std::max(worst, theirSurface.Distance(p));
        EXPECT_LT(worst, c.voxel) << c.name;
        // Samples further than two voxels from the input's surface lie on the same side of both.
        const CgalInside ourSurface(ours);
        std::mt19937 random(5);
        // The samples are drawn from the input's bounding box, which holds points on both sides of
        // the surface.
        Box3 box;
        for (const Point3& p : c.mesh.verts)
            box += p;
        std::uniform_real_distribution<float> ux(box.pmin.x, box.pmax.x), uy(box.pmin.y, box.pmax.y),
            uz(box.pmin.z, box.pmax.z);
        int compared = 0;
        for (int i = 0; i < 400; ++i) {
            const Point3 p(ux(random), uy(random), uz(random));
            if (input.Distance(p) < 2.0 * c.voxel)
                continue;
            ++compared;
            EXPECT_EQ(ourSurface(p), theirSurface(p)) << c.name << " at " << p.x << " " << p.y << " " << p.z;
        }
        // Makes sure that enough of the 400 samples were far from the surface to give the
        // comparison weight.
        EXPECT_GT(compared, 100) << c.name;

        // Each result is kept under its own name for the joint check at the end, while in.obj and
        // theirs.obj are overwritten by the next case.
        WriteObj(dir / (std::string(c.name) + ".obj"), ours);
        remeshed.push_back((dir / (std::string(c.name) + ".obj")).string());
    }
    // One Open3D run for all: each closed (every edge on two faces) and manifold at its vertices.
    std::string files;
    // Each path is quoted and followed by a comma. Python accepts the trailing comma in a list.
    for (const std::string& f : remeshed)
        files += "'" + f + "',";
    const std::string closed = Output("/usr/bin/python3 -c \"import open3d as o\nfor f in [" + files +
                                      "]:\n m = o.io.read_triangle_mesh(f)\n print(m.is_edge_manifold("
                                      "allow_boundary_edges=False) and m.is_vertex_manifold())\" 2>&1");
    // The script prints one line for each mesh, so the count shows that it got through all of
    // them. An error text, caught by 2>&1, would normally change the count, and the message shows
    // the output.
    EXPECT_EQ(std::count(closed.begin(), closed.end(), '\n'), std::ptrdiff_t(remeshed.size())) << closed;
    EXPECT_EQ(closed.find("False"), std::string::npos) << closed;
}
