// The document and its files: .gltf with a .bin beside it, .glb, what a failed write does, and the
// small document operations the mesh and material code share.

#include "export/meshsink/document_writer.h"
#include "export/meshsink/tests/test_model.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <map>
#include <sys/resource.h>

using namespace meshsink_test;
using Testing::SimpleFile;
using Testing::SimpleGeometricSet;

namespace {

namespace fs = std::filesystem;

// Builds the value from little-endian bytes whatever the host's own order: the loop starts at the
// highest byte, so the byte at offset ends up in the low bits and 78 00 00 00 gives 0x78. The cast
// to unsigned char keeps bytes from 0x80 up from being sign-extended, and at() throws when the
// text is too short.
uint32_t U32At(const std::string& bytes, std::size_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(offset + std::size_t(i)));
    return value;
}

// A file, one geometric set and a square mesh.
void AddSquareScene(TestProducer& producer) {
    producer.Add<SimpleFile>("F", u"", kMeter).children = {"G"};
    producer.Add<SimpleGeometricSet>("G", u"Set", kMeter).children = {"m"};
    MakeSquare(producer.Add<TestMesh>("m", u"Square"));
}

TEST(DocumentWriter, GltfKeepsItsBufferInABinFileNamedAfterTheOutput) {
    TempFolder folder("gltf");
    TestProducer producer;
    AddSquareScene(producer);
    const fs::path output = folder / "my scene.gltf";
    ASSERT_TRUE(Translate(producer, output).ok);
    // file_size below throws when the file is missing, so the test has to stop here first.
    ASSERT_TRUE(fs::exists(folder / "my scene.bin"));
    // Four vertices of 24 bytes and six indices of 4 bytes: 96 + 24 = 120, the number byteLength
    // must repeat below.
    EXPECT_EQ(fs::file_size(folder / "my scene.bin"), 4u * 24 + 6 * 4);
    const std::string text = ReadFileBytes(output);
    EXPECT_NE(text.find("\n  \"asset\""), std::string::npos); // pretty-printed
    const auto json = nlohmann::json::parse(text);
    // The file on disk keeps its space; only the reference to it is encoded.
    EXPECT_EQ(json["buffers"][0]["uri"], "my%20scene.bin");
    EXPECT_EQ(json["buffers"][0]["byteLength"], 120);
    EXPECT_EQ(json["asset"]["version"], "2.0");
    EXPECT_FALSE(json.contains("scene"));
    ExpectValid(output);
}

// The offsets follow the GLB layout: a 12-byte header of magic, version and total length, then two
// chunks, each with 4 bytes of length and 4 of type before its data. The JSON text thus starts at
// 20 and the second chunk's header at 20 + jsonLength.
TEST(DocumentWriter, GlbHoldsJsonAndBufferInAlignedChunks) {
    TempFolder folder("glb");
    TestProducer producer;
    AddSquareScene(producer);
    ASSERT_TRUE(Translate(producer, folder / "scene.glb").ok);
    EXPECT_FALSE(fs::exists(folder / "scene.bin"));
    const std::string bytes = ReadFileBytes(folder / "scene.glb");
    ASSERT_GE(bytes.size(), 28u);
    EXPECT_EQ(bytes.substr(0, 4), "glTF");
    EXPECT_EQ(U32At(bytes, 4), 2u);
    EXPECT_EQ(U32At(bytes, 8), bytes.size());
    const uint32_t jsonLength = U32At(bytes, 12);
    EXPECT_EQ(jsonLength % 4, 0u);
    // The chunk type is the ASCII text JSON read as a little-endian number; the second chunk's
    // type further down is BIN and a zero byte.
    EXPECT_EQ(U32At(bytes, 16), 0x4E4F534Au);
    const auto json = nlohmann::json::parse(bytes.substr(20, jsonLength));
    EXPECT_FALSE(json["buffers"][0].contains("uri"));
    EXPECT_EQ(U32At(bytes, 20 + jsonLength), 120u);
    EXPECT_EQ(U32At(bytes, 24 + jsonLength), 0x004E4942u);
    // 12 + 8 + 8 bytes of headers, the JSON and the buffer. 120 is already a multiple of 4, so the
    // buffer chunk needs no padding.
    EXPECT_EQ(bytes.size(), 28u + jsonLength + 120);
    ExpectValid(folder / "scene.glb");
}

// Files no larger than `bytes` while it lives: a write past the limit fails as on a full disk.
class FileSizeLimit {
public:
    // SIGXFSZ ends the process by default, so it is ignored before the limit is set; a write past
    // the limit then fails with an error the writer can report. Only the soft limit drops: an
    // unprivileged process could not raise a lowered hard limit again in the destructor. Both
    // settings hold for the whole process, so an instance should live no longer than the write
    // under test.
    explicit FileSizeLimit(rlim_t bytes) : m_ignored(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        const rlimit limit{bytes, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back first: with the old handler restored before it, a write in between could
    // still end the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_ignored);
    }

private:
    // The handler that was in place before, as std::signal returned it, not the ignoring one.
    void (*m_ignored)(int);
    rlimit m_old{};
};

TEST(DocumentWriter, AFileThatCannotBeWrittenFailsTheTranslationAndLeavesTheOldFiles) {
    TempFolder folder("unwritable");
    std::ofstream(folder / "not-a-folder") << "a file where a folder would be";
    // The parent folder is fine in this case; only the output's own name is taken.
    fs::create_directories(folder / "folder.gltf");
    const struct {
        fs::path output;
        const char* reason;
    } cases[] = {
        {folder / "missing" / "scene.glb", "does not exist"},
        {folder / "not-a-folder" / "scene.gltf", "is not a folder"},
        {folder / "folder.gltf", "a folder of that name is in the way"},
    };
    for (const auto& c : cases) {
        TestProducer producer;
        AddSquareScene(producer);
        const RunResult run = Translate(producer, c.output);
        EXPECT_FALSE(run.ok) << c.output;
        ASSERT_FALSE(run.errors.empty()) << c.output;
        EXPECT_NE(run.errors.back().find(c.reason), std::string::npos) << run.errors.back();
    }

    // A full disk in the middle of an export over an earlier one: the .gltf does not fit after its
    // .bin was written; both old files stay as they were and nothing else is left.
    for (const char* name : {"full.gltf", "full.glb"}) {
        SCOPED_TRACE(name);
        TempFolder out("full");
        std::ofstream(out / name) << "the old file";
        // The .glb run gets an old full.bin too, which it must leave alone.
        std::ofstream(out / "full.bin") << "the old buffer";
        const auto before = FolderContents(out.path);
        TestProducer producer;
        AddSquareScene(producer);
        RunResult run;
        {
            // The inner block lifts the limit before the checks. For the .glb everything goes into
            // one file: 28 bytes of headers and 120 of buffer leave 52 for the JSON, which needs
            // more.
            const FileSizeLimit limit(200); // the buffer's 120 bytes fit, the JSON does not
            run = Translate(producer, out / name);
        }
        EXPECT_FALSE(run.ok);
        ASSERT_FALSE(run.errors.empty());
        // "File too large" is the system's text for EFBIG, the error a write past the limit gives.
        // The path must be the output asked for, not that of some temporary file.
        EXPECT_NE(run.errors.back().find("cannot write " + (out / name).string() + ": File too large"),
                  std::string::npos)
            << run.errors.back();
        // Comparing the whole folder also catches a stray temporary file.
        EXPECT_EQ(FolderContents(out.path), before);
    }
}

TEST(DocumentWriter, ImagesBesideTheFileAreReferencedByUriAlone) {
    TempFolder folder("image_uris");
    GltfDocument document;
    document.model.images.resize(2);
    document.model.images[0].uri = "a.png";
    document.model.images[1].uri = "b.png";
    std::string error;
    ASSERT_TRUE(WriteDocument(UTF16String::FromUTF8((folder / "uris.gltf").string()), document, false,
                              nullptr, error));
    EXPECT_EQ(nlohmann::json::parse(ReadFileBytes(folder / "uris.gltf"))["images"],
              nlohmann::json::parse(R"([{"uri": "a.png"}, {"uri": "b.png"}])"));
}

// Removal runs down the chain. Image 1 goes, so images 0 and 2 become 0 and 1. Texture 0 pointed
// at image 1 and goes too, so textures 1 and 2 become 0 and 1, with sources 1 and 0. The slots
// follow: those that used texture 0 disappear, the base colour moves from 1 to 0 and the sheen
// roughness from 2 to 1.
TEST(DocumentWriter, ImagesNothingCanLoadLeaveWithTheirTextures) {
    TempFolder folder("images");
    GltfDocument document;
    tinygltf::Model& model = document.model;
    model.images.resize(3);
    model.images[0].uri = "wood grain.png";
    model.images[2].uri = "b.png"; // image 1 has neither uri nor buffer view
    model.textures.resize(3);
    model.textures[0].source = 1;
    model.textures[1].source = 2;
    model.textures[2].source = 0;
    model.samplers.resize(1);
    tinygltf::Material material;
    // 0xC3 opens a two-byte UTF-8 sequence that a parenthesis cannot continue. The stray byte
    // comes out as U+FFFD, the bytes EF BF BD, and the parenthesis stays.
    material.name = "bad \xC3( name";
    material.normalTexture.index = 0;
    material.pbrMetallicRoughness.baseColorTexture.index = 1;
    // Extension textures sit in generic values rather than typed slots, so the renumbering has to
    // reach them as well.
    tinygltf::Value::Object sheen;
    sheen["sheenColorTexture"] = tinygltf::Value(tinygltf::Value::Object{{"index", tinygltf::Value(0)}});
    sheen["sheenRoughnessTexture"] = tinygltf::Value(tinygltf::Value::Object{{"index", tinygltf::Value(2)}});
    material.extensions["KHR_materials_sheen"] = tinygltf::Value(sheen);
    model.materials.push_back(material);

    EventManager events;
    std::string error;
    ASSERT_TRUE(WriteDocument(UTF16String::FromUTF8((folder / "images.gltf").string()), document, false,
                              &events, error))
        << error;
    // One lost image gives one warning; the texture and the slots that go with it add none.
    ASSERT_EQ(events.EventCount(), 1u);
    EXPECT_EQ(events.EventAt(0)->Message(), UTF16String(kUnplacedImageWarning));
    const auto json = nlohmann::json::parse(ReadFileBytes(folder / "images.gltf"));
    EXPECT_EQ(json["images"].size(), 2u);
    EXPECT_EQ(json["images"][0], nlohmann::json::parse(R"({"uri": "wood%20grain.png"})"));
    EXPECT_EQ(json["textures"], nlohmann::json::parse(R"([{"source": 1}, {"source": 0}])"));
    const auto& gltfMaterial = json["materials"][0];
    EXPECT_EQ(gltfMaterial["name"], "bad \xEF\xBF\xBD( name");
    EXPECT_FALSE(gltfMaterial.contains("normalTexture"));
    EXPECT_EQ(gltfMaterial["pbrMetallicRoughness"]["baseColorTexture"]["index"], 0);
    const auto& sheenJson = gltfMaterial["extensions"]["KHR_materials_sheen"];
    EXPECT_FALSE(sheenJson.contains("sheenColorTexture"));
    EXPECT_EQ(sheenJson["sheenRoughnessTexture"]["index"], 1);
    EXPECT_FALSE(json.contains("buffers")); // no data: no buffer and no side file
    EXPECT_FALSE(fs::exists(folder / "images.bin"));
}

// The percent sign must be encoded itself, or decoding would change the name. Slashes stay as
// separators, and text outside ASCII is encoded byte by byte: C3 A9 becomes %C3%A9.
TEST(DocumentWriter, UrisArePercentEncoded) {
    const std::pair<const char*, const char*> cases[] = {
        {"scene.bin", "scene.bin"},
        {"my scene.bin", "my%20scene.bin"},
        {"tex/a-b_c~d.png", "tex/a-b_c~d.png"},
        {"100%#?.bin", "100%25%23%3F.bin"},
        {"\xC3\xA9t\xC3\xA9.bin", "%C3%A9t%C3%A9.bin"},
    };
    for (const auto& [path, uri] : cases)
        EXPECT_EQ(PercentEncodeUri(path), uri);
}

TEST(GltfDocument, StartsWithOneSceneAndVersion2) {
    const GltfDocument document;
    EXPECT_EQ(document.model.scenes.size(), 1u);
    EXPECT_TRUE(document.model.scenes[0].nodes.empty());
    EXPECT_EQ(document.model.asset.version, "2.0");
    EXPECT_EQ(document.model.defaultScene, -1);
}

TEST(GltfDocument, AccessorsAreAppendedInOrder) {
    tinygltf::Model model;
    EXPECT_EQ(
        AddAccessor(model, TINYGLTF_COMPONENT_TYPE_FLOAT, 3, TINYGLTF_TYPE_VEC3, 4, {0, 0, 0}, {1, 1, 1}, 12),
        0);
    EXPECT_EQ(AddAccessor(model, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, 4, TINYGLTF_TYPE_SCALAR, 6, 0), 1);
    EXPECT_EQ(model.accessors[0].byteOffset, 12u);
    EXPECT_EQ(model.accessors[0].maxValues, (std::vector<double>{1, 1, 1}));
    EXPECT_TRUE(model.accessors[1].minValues.empty());
    EXPECT_FALSE(model.accessors[1].normalized);
}

TEST(GltfDocument, MaterialUsesTexturesLooksAtCoreSlotsAndExtensionTextures) {
    tinygltf::Model model;
    auto add = [&](auto fill) {
        tinygltf::Material material;
        fill(material);
        model.materials.push_back(material);
        return int(model.materials.size()) - 1;
    };
    const int factorsOnly = add([](tinygltf::Material&) {});
    const int occlusion = add([](tinygltf::Material& m) { m.occlusionTexture.index = 0; });
    // The value under the key is a bare number, not an object with an index: the key's name is
    // enough to make the extension count.
    const int sheen = add([](tinygltf::Material& m) {
        m.extensions["KHR_materials_sheen"] =
            tinygltf::Value(tinygltf::Value::Object{{"sheenRoughnessTexture", tinygltf::Value(1)}});
    });
    // Here the name is the extension's value and not a key, so it must not count.
    const int notAnObject = add([](tinygltf::Material& m) {
        m.extensions["KHR_materials_sheen"] = tinygltf::Value(std::string("sheenRoughnessTexture"));
    });
    const int otherKey = add([](tinygltf::Material& m) {
        m.extensions["KHR_materials_volume"] =
            tinygltf::Value(tinygltf::Value::Object{{"thicknessFactor", tinygltf::Value(1.0)}});
    });
    EXPECT_FALSE(MaterialUsesTextures(model, factorsOnly));
    EXPECT_TRUE(MaterialUsesTextures(model, occlusion));
    EXPECT_TRUE(MaterialUsesTextures(model, sheen));
    EXPECT_FALSE(MaterialUsesTextures(model, notAnObject));
    EXPECT_FALSE(MaterialUsesTextures(model, otherKey));
    // Indices outside the list, below or above it, answer false instead of being looked up.
    EXPECT_FALSE(MaterialUsesTextures(model, -1));
    EXPECT_FALSE(MaterialUsesTextures(model, 99));
}

TEST(GltfDocument, FindMeshForMaterialsWantsTheSameListInOrder) {
    MeshRecord record;
    // Pairs of a mesh index and the material list it stands for. {2, 5} belongs to 6 and 7, and
    // the first wins; {2, 5, 5} differs in length and {5, 2} in order. The empty list is a key
    // like the others and finds 8, while a null record finds nothing.
    record.meshByMaterials = {{3, {5, 2}}, {4, {2, 5, 5}}, {6, {2, 5}}, {7, {2, 5}}, {8, {}}};
    EXPECT_EQ(FindMeshForMaterials({2, 5}, &record), 6);
    EXPECT_EQ(FindMeshForMaterials({5, 2}, &record), 3);
    EXPECT_EQ(FindMeshForMaterials({}, &record), 8);
    EXPECT_EQ(FindMeshForMaterials({2}, &record), -1);
    EXPECT_EQ(FindMeshForMaterials({2, 5}, nullptr), -1);
}

// The folder and the last extension stay. The base name can end up empty, as in the third case,
// and an accented letter is dropped rather than replaced by its plain form.
TEST(GltfDocument, SanitizedPathsKeepOnlyLettersDigitsAndUnderscoresInTheBaseName) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"/tex/Wood Oak (1).png", u"/tex/WoodOak1.png"},
        {u"/tex/my_map2.jpeg", u"/tex/my_map2.jpeg"},
        {u"/tex/() .png", u"/tex/.png"},
        {u"/tex/caf\u00e9.png", u"/tex/caf.png"},
        {u"plain-name.tga", u"plainname.tga"},
    };
    for (const auto& [path, sanitized] : cases)
        EXPECT_EQ(SanitizeFilePath(path), UTF16String(sanitized)) << UTF16String(path).ToUTF8Std();
}

} // namespace
