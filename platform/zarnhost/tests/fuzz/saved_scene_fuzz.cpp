// Saved scenes (.zsc) with the chunks of plug-in classes (the switcher material, compound maps) and
// the host's own: any file opens whole or is refused, loading nothing and leaving the scene as it was;
// a file that opens saves, and what was saved opens to the same nodes and saves the same bytes.

#include "cmake/fuzz/fuzz_support.h"
#include "platform/zarnhost/plugin_manager.h"
#include "platform/zarnhost/scene_file.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"

namespace {

int Nodes(INode* node) {
    int n = 0;
    for (int i = 0; i < node->NumberOfChildren(); ++i)
        n += 1 + Nodes(node->GetChildNode(i));
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static zarnhost::PluginManager plugins;
    for (const char* module : {"shadetoggle.zqt", "compounds.zqt"})
        plugins.LoadModule(std::filesystem::path(ZARN_PLUGIN_DIR) / module);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Interface* core = GetCOREInterface();
    core->ResetScene();
    const auto file = zarn_fuzz::Scratch() / "scene.zsc";
    const auto saved = zarn_fuzz::Scratch() / "saved.zsc";
    const auto again = zarn_fuzz::Scratch() / "again.zsc";
    zarn_fuzz::WriteFile(file, zarn_fuzz::Text(data, size));
    std::string error;
    if (!zarnhost::OpenSceneFile(file, error)) {
        ZARN_FUZZ_CHECK(error.rfind(file.string() + ": ", 0) == 0 && error.ends_with("; nothing was loaded"),
                        "the refusal names the file: " + error);
        ZARN_FUZZ_CHECK(Nodes(core->GetRootNode()) == 0, "a refused file loads nothing");
        return 0;
    }
    const int nodes = Nodes(core->GetRootNode());
    ZARN_FUZZ_CHECK(zarnhost::SaveSceneFile(saved, error), "an opened scene saves: " + error);
    ZARN_FUZZ_CHECK(zarnhost::OpenSceneFile(saved, error), "what was saved opens: " + error);
    ZARN_FUZZ_CHECK(Nodes(core->GetRootNode()) == nodes, "with the same nodes");
    ZARN_FUZZ_CHECK(zarnhost::SaveSceneFile(again, error), "and saves again: " + error);
    ZARN_FUZZ_CHECK(zarn_fuzz::ReadFile(again) == zarn_fuzz::ReadFile(saved), "to the same bytes");
    core->ResetScene();
    return 0;
}
