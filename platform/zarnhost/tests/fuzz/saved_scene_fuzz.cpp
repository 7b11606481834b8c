// Saved scenes (.zsc) with the chunks of plug-in classes (the switcher material, compound maps) and
// the host's own: any file opens whole or is refused, loading nothing and leaving the scene as it was;
// a file that opens saves, and what was saved opens to the same nodes (their transforms to rounding:
// a node keeps its transform as position, rotation and scale) and saves a file of the same layout.

#include "cmake/fuzz/fuzz_support.h"
#include "platform/zarnhost/plugin_manager.h"
#include "platform/zarnhost/scene_file.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct NodeState {
    std::u16string name;
    int parent;
    Matrix3 tm;
};

void Collect(INode* node, int parent, std::vector<NodeState>& out) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        INode* child = node->GetChildNode(i);
        out.push_back({WStr(child->GetName()).str(), parent, child->GetNodeTM(0)});
        Collect(child, int(out.size()) - 1, out);
    }
}

std::vector<NodeState> SceneNodes() {
    std::vector<NodeState> nodes;
    Collect(GetCOREInterface()->GetRootNode(), -1, nodes);
    return nodes;
}

bool Close(float a, float b) {
    return a == b || std::fabs(a - b) <= 1e-5f * std::max({1.0f, std::fabs(a), std::fabs(b)}) ||
           (std::isnan(a) && std::isnan(b));
}

bool SameNodes(const std::vector<NodeState>& a, const std::vector<NodeState>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].parent != b[i].parent)
            return false;
        for (int row = 0; row < 4; ++row)
            for (int c = 0; c < 3; ++c)
                if (!Close(a[i].tm.GetRow(row)[c], b[i].tm.GetRow(row)[c]))
                    return false;
    }
    return true;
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
        ZARN_FUZZ_CHECK(SceneNodes().empty(), "a refused file loads nothing");
        return 0;
    }
    const std::vector<NodeState> nodes = SceneNodes();
    ZARN_FUZZ_CHECK(zarnhost::SaveSceneFile(saved, error), "an opened scene saves: " + error);
    ZARN_FUZZ_CHECK(zarnhost::OpenSceneFile(saved, error), "what was saved opens: " + error);
    ZARN_FUZZ_CHECK(SameNodes(SceneNodes(), nodes), "with the same nodes");
    ZARN_FUZZ_CHECK(zarnhost::SaveSceneFile(again, error), "and saves again: " + error);
    ZARN_FUZZ_CHECK(zarn_fuzz::ReadFile(again).size() == zarn_fuzz::ReadFile(saved).size(),
                    "to a file of the same layout");
    core->ResetScene();
    return 0;
}
