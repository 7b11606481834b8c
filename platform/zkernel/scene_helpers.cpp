// The core interface's node names and active grid.

#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"

#include <string>

namespace {

// Searches the tree depth first. The scene root, known by having no parent, is not compared, so
// its own name does not count as taken.
bool NameTaken(INode* node, const WStr& name) {
    if (!node)
        return false;
    if (node->GetParentNode() && WStr(node->GetName()) == name)
        return true;
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        if (NameTaken(node->GetChildNode(i), name))
            return true;
    }
    return false;
}

// A function-local static, so the watch is constructed at its first use.
RefWatch<INode>& ActiveGrid() {
    static RefWatch<INode> grid;
    return grid;
}

} // namespace

void Interface::MakeNameUnique(WStr& name) {
    if (!NameTaken(GetRootNode(), name))
        return;
    std::u16string base(name.data());
    // Trailing digits go first, so that a taken "Box012" is retried as "Box001", then "Box002"; a
    // name of digits alone leaves an empty base and becomes "001".
    while (!base.empty() && base.back() >= u'0' && base.back() <= u'9')
        base.pop_back();
    for (int n = 1;; ++n) {
        WStr candidate = WStr(base.c_str()) + WStr::Format(n < 1000 ? u"%03d" : u"%d", n);
        if (!NameTaken(GetRootNode(), candidate)) {
            name = candidate;
            return;
        }
    }
}

void Interface::SetActiveGrid(INode* grid) {
    ActiveGrid().Reset(grid);
}

INode* Interface::GetActiveGrid() {
    return ActiveGrid().get();
}
