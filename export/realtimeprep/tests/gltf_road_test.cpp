// The glTF road through real processes: the scene export module, loaded as the host loads it, exports
// with the preset's choices through its converter program, and the Khronos validator checks the files.

#include "export/realtimeprep/game_export_controller.h"
#include "export/realtimeprep/tests/realtimeprep_host.h"
#include "export/sceneship/tests/host_process.h"
#include "platform/zarnhost/plugin_manager.h"
#include "platform/zarnhost/sceneloader.h"

#include <QCoreApplication>

#include <link.h>

#include <set>

using namespace realtimeprep_test;
namespace K = GameExportKey;

namespace {

// Both nodes share one triangle, but only Shelled wears the shell material and is selected. So the
// material names in an exported file tell which side of the shell was taken, and the number of
// mesh nodes tells whether the selection was applied.
constexpr char kScene[] = R"({
  "materials": {
    "Original": {"type": "physical", "params": {"base_color": [0.8, 0.1, 0.1]}},
    "Baked": {"type": "physical", "params": {"base_color": [0.1, 0.1, 0.8]}},
    "Shell": {"type": "shell", "original": "Original", "baked": "Baked"}
  },
  "meshes": {"tri": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}},
  "nodes": [{"name": "Shelled", "mesh": "tri", "material": "Shell", "selected": true},
            {"name": "Plain", "mesh": "tri", "position": [3, 0, 0]}]
})";

// QCoreApplication keeps referring to the argc and argv it was given, so they are statics that
// live as long as the object. It is made on the first call and stays for the rest of the process;
// later fixtures find it in place.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "realtimeprep_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
}

// A file without materials gives an empty set, and a material without a name adds the empty
// string.
std::set<std::string> MaterialNames(const nlohmann::json& gltf) {
    std::set<std::string> names;
    for (const auto& material : gltf.value("materials", nlohmann::json::array()))
        names.insert(material.value("name", ""));
    return names;
}

// Counts only nodes that carry a mesh, since contains() adds 0 or 1. Extra nodes without a mesh do
// not disturb the expected numbers.
int MeshNodes(const nlohmann::json& gltf) {
    int count = 0;
    for (const auto& node : gltf.value("nodes", nlohmann::json::array()))
        count += node.contains("mesh");
    return count;
}

// How many loaded objects of the process are files of that name.
int LoadedCopies(const std::string& fileName) {
    struct Count {
        std::string name;
        int copies = 0;
    } count{fileName};
    // The callback is a plain C function pointer, so the lambda may capture nothing and gets the
    // counter through the data pointer. It returns 0 because any other value would end the walk
    // early.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* c = static_cast<Count*>(data);
            // Only the last part of the path is compared, so copies loaded from different folders
            // are counted together.
            if (info->dlpi_name && fs::path(info->dlpi_name).filename() == c->name)
                ++c->copies;
            return 0;
        },
        &count);
    return count.copies;
}

class GltfRoad : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        EnsureApplication();
        IPathConfigMgr::GetPathConfigMgr()->SetDir(APP_MAIN_DIR,
                                                   WStr::FromUTF8(ZARN_BINARY_DIR "/bin/").data());
        WriteText(root / "scene.json", kScene);
        std::string error;
        ASSERT_TRUE(zarnhost::LoadScene(root / "scene.json", error)) << error;
        // The failure text is evaluated only when a load fails, so Failures().back() is not called
        // on a list that may be empty.
        for (const char* module : {"sceneship.zqe", "realtimeprep.zqu"})
            ASSERT_TRUE(plugins.LoadModule(fs::path(ZARN_PLUGIN_DIR) / module))
                << module << ": " << plugins.Failures().back().reason;
    }
    // Warnings fail the test as well as errors. These are EXPECT checks, so one bad file does not
    // keep the next from being validated.
    static void ExpectValid(const fs::path& file) {
        const sceneship_test::ValidatorVerdict verdict = sceneship_test::Validate(file);
        EXPECT_EQ(verdict.errors, 0) << file << "\n" << verdict.messages;
        EXPECT_EQ(verdict.warnings, 0) << file << "\n" << verdict.messages;
    }

    // As a member of the derived fixture, it is destroyed after TearDown but before the HostTest
    // part.
    zarnhost::PluginManager plugins;
};

} // namespace

TEST_F(GltfRoad, BakedAndOriginalShellMaterialsGiveTwoValidFiles) {
    // Both modules share the scene export module's one options record.
    EXPECT_EQ(LoadedCopies("sceneship.zqe"), 1);
    EXPECT_EQ(LoadedCopies("realtimeprep.zqu"), 1);

    GameExportController controller;
    // This is a reference into the controller's own preset, so the settings changed below reach
    // the next export without being handed over.
    GameExportPreset& preset = *controller.GetCurrentPreset();
    const fs::path out = root / "out";
    preset.SetString(K::Path, W(out));
    preset.SetBool(K::UseBakedMaterials, true);
    ASSERT_TRUE(controller.ExportGltf(W(out / "baked.glb")));
    // The same controller exports again with the choice flipped, which shows that the choice is
    // read at each export. Ending on false also matters further down, where the stored option is
    // expected to be 0.
    preset.SetBool(K::UseBakedMaterials, false);
    ASSERT_TRUE(controller.ExportGltf(W(out / "original.glb")));

    for (const char* file : {"baked.glb", "original.glb"})
        ExpectValid(out / file);
    const nlohmann::json baked = sceneship_test::ReadGltfJson(out / "baked.glb");
    const nlohmann::json original = sceneship_test::ReadGltfJson(out / "original.glb");
    EXPECT_TRUE(MaterialNames(baked).count("Baked")) << baked.dump();
    EXPECT_FALSE(MaterialNames(baked).count("Original"));
    EXPECT_TRUE(MaterialNames(original).count("Original")) << original.dump();
    EXPECT_FALSE(MaterialNames(original).count("Baked"));
    EXPECT_EQ(MeshNodes(original), 2);

    // The options keep the last export's choices, in the host configuration too.
    const std::string settings = ReadText(root / "host" / "settings" / "zarnhost.ini");
    // The search text spans three lines, so it fixes the section, the order of its keys and the
    // folder: the directory of the exported file, not the file itself.
    EXPECT_NE(
        settings.find("[glTF Export Options]\nShellMaterialUseBakedMtl=0\nLastExportDir=" + out.string()),
        std::string::npos)
        << settings;
    EXPECT_FALSE(QVX_GLTF_ExportOptions::GetInstance().GetShellMaterialUseBakedMtl());

    // Any selection type exports the selected objects only.
    preset.SetInt(K::SelectionType, 2);
    ASSERT_TRUE(controller.ExportGltf(W(out / "selected.glb")));
    ExpectValid(out / "selected.glb");
    // Two mesh nodes fall to one, because Plain is not selected.
    EXPECT_EQ(MeshNodes(sceneship_test::ReadGltfJson(out / "selected.glb")), 1);
}
