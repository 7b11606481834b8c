// The importer in the host program, as a person runs it: texture files become a Physical material on
// the selected node, which the glTF export writes with the right image in each slot.

#include "export/sceneship/tests/host_process.h"

#include <QColor>
#include <QImage>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The quad's channel 1 coordinates lay one whole texture over the face, and the node is saved as
// selected, so the import has a node to assign to without any selecting in the script.
constexpr char kScene[] = R"({
  "meshes": {"quad": {"vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0]], "faces": [[0,1,2,3]],
             "channels": {"1": {"vertices": [[0,0],[1,0],[1,1],[0,1]], "faces": [[0,1,2,3]]}}}},
  "nodes": [{"name": "Floor", "mesh": "quad", "selected": true}]
})";

// PNG keeps pixel values exactly, so the tests can compare them for equality. The plain function
// pointer takes only lambdas without captures. A failed save ends this helper alone: ASSERT_TRUE
// returns from Png, and the calling test runs on with the failure recorded.
void Png(const fs::path& file, QRgb (*pixel)(int x, int y)) {
    QImage image(4, 4, QImage::Format_RGB888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, pixel(x, y));
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

struct Pixels {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    // Four bytes per pixel, row after row, with the caller keeping the indices in range: in an
    // image 4 pixels wide, x 1, y 2, c 1 gives (2 * 4 + 1) * 4 + 1 = 37, the green of that pixel.
    unsigned char At(int x, int y, int c) const { return rgba[static_cast<size_t>((y * w + x) * 4 + c)]; }
};

// Four channels are asked for whatever the source holds, so a source file and an exported image
// get buffers of the same layout. When the bytes cannot be decoded, rgba stays empty and At must
// not be called.
Pixels Decode(const unsigned char* bytes, int size) {
    Pixels p;
    int n = 0;
    unsigned char* data = stbi_load_from_memory(bytes, size, &p.w, &p.h, &n, 4);
    if (data) {
        p.rgba.assign(data, data + p.w * p.h * 4);
        stbi_image_free(data);
    }
    return p;
}

Pixels DecodeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Decode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// The image of a texture index, decoded from the .glb's binary chunk.
Pixels GlbImage(const fs::path& glb, const json& gltf, int texture) {
    std::ifstream in(glb, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A .glb starts with a 12-byte header, then the JSON chunk's length and type in 4 bytes each,
    // so the JSON begins at 20. The binary chunk's own 8-byte header follows it: a JSON length of
    // 1000 puts the binary data at 1028.
    std::uint32_t jsonLength = 0;
    std::memcpy(&jsonLength, bytes.data() + 12, 4);
    const size_t bin = 20 + jsonLength + 8;
    const int image = gltf["textures"][texture]["source"];
    const json& view = gltf["bufferViews"][gltf["images"][image]["bufferView"].get<int>()];
    // glTF lets a buffer view leave out byteOffset, which then means 0.
    const size_t offset = bin + view.value("byteOffset", 0);
    return Decode(reinterpret_cast<const unsigned char*>(bytes.data() + offset),
                  view["byteLength"].get<int>());
}

TEST(SurfaceloadHost, TexturesBecomeAPhysicalMaterialOnTheSelectionAndExport) {
    // The process id keeps runs that overlap in time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("surfaceload_host_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path tex = root / "textures";
    fs::create_directories(tex);
    { std::ofstream(root / "scene.json") << kScene; }
    // Red steps along x and green along y, so a flipped or turned image would not compare equal.
    Png(tex / "floor_col.png", [](int x, int y) { return qRgb(40 * x + 10, 50 * y + 5, 200); });
    // Metalness changes only along x and roughness, below, only along y, so swapped channels in
    // the merged image would show.
    Png(tex / "floor_metal.png", [](int x, int) { return qRgb(60 * x, 60 * x, 60 * x); });
    Png(tex / "floor_rough.png", [](int, int y) { return qRgb(30 + 50 * y, 30 + 50 * y, 30 + 50 * y); });
    ::setenv("ZARN_HOST_ROOT", (root / "host").c_str(), 1);
    const fs::path out = root / "floor.glb";
    // A relative folder is taken from the host's working folder.
    const sceneship_test::ProgramRun run = sceneship_test::RunProgram(
        {ZARN_BINARY_DIR "/bin/zarnhost", "--plugins", ZARN_PLUGIN_DIR, "--scene",
         (root / "scene.json").string(), "--script", "surfaceload.Open(); surfaceload.Import #(\"textures\")",
         "--answer", "surfaceloadDlg: set materialMode \"Physical Material\"; click createMaterials",
         "--export", out.string()},
        root.string());
    ::unsetenv("ZARN_HOST_ROOT");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("still registered"), std::string::npos) << run.output;
    ASSERT_TRUE(fs::exists(out)) << run.output;

    const sceneship_test::ValidatorVerdict verdict = sceneship_test::Validate(out);
    EXPECT_EQ(verdict.errors, 0) << verdict.messages;
    const json gltf = sceneship_test::ReadGltfJson(out);
    ASSERT_EQ(gltf["materials"].size(), 1u) << gltf.dump();
    const json& mat = gltf["materials"][0];
    EXPECT_EQ(mat["name"], "floor");
    const json& pbr = mat["pbrMetallicRoughness"];

    const Pixels col = DecodeFile(tex / "floor_col.png");
    const Pixels base = GlbImage(out, gltf, pbr["baseColorTexture"]["index"]);
    ASSERT_EQ(base.w, 4);
    EXPECT_EQ(base.rgba, col.rgba);

    // The merged image: green from the roughness file, blue from the metalness file.
    const Pixels metal = DecodeFile(tex / "floor_metal.png");
    const Pixels rough = DecodeFile(tex / "floor_rough.png");
    const Pixels mr = GlbImage(out, gltf, pbr["metallicRoughnessTexture"]["index"]);
    ASSERT_EQ(mr.w, 4);
    // The sources are grey, so one channel of each is enough. At x 1, y 2 green must be 30 + 50 *
    // 2 = 130 and blue 60 * 1 = 60.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(mr.At(x, y, 1), rough.At(x, y, 0)) << x << "," << y;
            EXPECT_EQ(mr.At(x, y, 2), metal.At(x, y, 0)) << x << "," << y;
        }
    fs::remove_all(root);
}

// The importer's action opens the dialog; its materials go into a library file of the user's path, which
// the next session reads again and extends. A damaged file is left as it is.
TEST(SurfaceloadHost, TheActionOpensTheImporterAndItsLibraryFileIsReadAgain) {
    const fs::path root = fs::temp_directory_path() / ("surfaceload_lib_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "textures");
    fs::create_directories(root / "libs");
    Png(root / "textures" / "floor_col.png", [](int x, int y) { return qRgb(40 * x, 50 * y, 200); });
    Png(root / "textures" / "floor_rough.png", [](int x, int) { return qRgb(60 * x, 60 * x, 60 * x); });
    ::setenv("ZARN_HOST_ROOT", (root / "host").c_str(), 1);
    const fs::path lib = root / "libs" / "pbr.zmt";
    // Each call is a new host process, so a later one knows only what earlier ones left on disk.
    // The script tries Import before and after runAction, which gives the false, true, true looked
    // for below.
    const auto host = [&](const std::string& answer) {
        return sceneship_test::RunProgram({ZARN_BINARY_DIR "/bin/zarnhost", "--plugins", ZARN_PLUGIN_DIR,
                                           "--script",
                                           "print (surfaceload.Import #(\"textures\")); print (runAction "
                                           "0x76f73142 0); print (surfaceload.Import #(\"textures\")); print "
                                           "(actionTableInfo 0x76f73142); print (actionInfo 0x76f73142 1)",
                                           "--answer", "surfaceloadDlg: " + answer},
                                          root.string());
    };
    const auto first =
        host("set makeMtlLib true; set mtlLibs \"" + lib.string() + "\"; click createMaterials");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    // Import before the dialog exists does nothing.
    EXPECT_NE(first.output.find("false\ntrue\ntrue"), std::string::npos) << first.output;
    // 1995911490 is 0x76f73142 in decimal, the id that the script passes to runAction.
    EXPECT_NE(first.output.find("#(1995911490, \"PBRImport\", 1450517023, \"PBR Import\", 1)"),
              std::string::npos)
        << first.output;
    EXPECT_NE(first.output.find("#(0, \"Import PBR Materials\", false, true, true, undefined)"),
              std::string::npos)
        << first.output;
    std::ifstream in(lib);
    ASSERT_TRUE(in) << first.output;
    const json saved = json::parse(in);
    EXPECT_EQ(saved["library"], json::array({"floor"})) << saved.dump(2);
    const json& floor = saved["materials"]["floor"];
    EXPECT_EQ(floor["type"], "PBRMaterial");
    // The material holds a key into "maps", and the entry there names the file, with its full path
    // although the script gave a relative folder.
    const std::string roughMap = floor["params"]["roughness_map"];
    EXPECT_EQ(saved["maps"][roughMap]["file"], (root / "textures" / "floor_rough.png").string());
    EXPECT_EQ(saved["maps"][roughMap]["colorSpace"], "Raw");

    // The settings keep the library's path; the second session adds its material after the first.
    const auto second = host("click createMaterials");
    ASSERT_EQ(second.exitCode, 0) << second.output;
    std::ifstream again(lib);
    // The library read back already has a floor, so the new one is stored under another key and
    // neither is lost.
    EXPECT_EQ(json::parse(again)["library"], json::array({"floor", "floor (2)"})) << second.output;

    { std::ofstream(lib) << "{\"materials\": {\"floor\": {\"type\": \"physical\", \"params\": 3}}}"; }
    const auto third = host("click createMaterials");
    // The text is valid JSON with a number where an object belongs, so the error has to come from
    // a check of the contents and name the place in them.
    EXPECT_NE(third.output.find("pbr.zmt: materials.floor.params: must be an object"), std::string::npos)
        << third.output;
    // Comparing the whole text shows that the run did not save its own material over the file it
    // could not read.
    std::ifstream damaged(lib);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(damaged), {}),
              "{\"materials\": {\"floor\": {\"type\": \"physical\", \"params\": 3}}}");
    ::unsetenv("ZARN_HOST_ROOT");
    fs::remove_all(root);
}

} // namespace
