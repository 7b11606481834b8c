/*
 * Walks the node trees below the given roots and records a name and a scanned parent for each node
 * it keeps. A scan starts by dropping the last results and storing the separator, which both the
 * cleaning and the later path building read. Names are made unique among siblings only, so nodes
 * under different parents may share one and it takes the full path to tell them apart.
 */
#include "platform/zkernel/node_sanitizer.h"

#include "platform/zkernel/inode.h"

#include <set>

namespace ZarnSDK::Util {

namespace {

// The node or one of its descendants is selected.
bool HoldsSelection(INode* node) {
    // A selected descendant is enough, which keeps the ancestors of a selected node in the scan.
    if (node->Selected())
        return true;
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        if (INode* child = node->GetChildNode(i); child && HoldsSelection(child))
            return true;
    }
    return false;
}

} // namespace

NodeSanitizer& NodeSanitizer::GetInstance() {
    static NodeSanitizer sanitizer;
    return sanitizer;
}

void NodeSanitizer::Clear() {
    names_.clear();
    parents_.clear();
}

WStr NodeSanitizer::Clean(const WStr& name, bool replaceInvalid) const {
    if (!replaceInvalid)
        return name;
    std::u16string out = name.str();
    for (char16_t& c : out) {
        if (c < 0x20 || c == 0x7F || (separator_.length() == 1 && c == separator_.str()[0]))
            c = u'_';
    }
    if (separator_.length() > 1) {
        // Each match becomes as many underscores as the separator is long: with "::", "a::b" gives
        // "a__b". Searching on from at + 1 ends the loop even for a separator made of underscores.
        for (size_t at = out.find(separator_.str()); at != std::u16string::npos;
             at = out.find(separator_.str(), at + 1))
            out.replace(at, separator_.length(), std::u16string(separator_.length(), u'_'));
    }
    return WStr(out);
}

void NodeSanitizer::Scan(INode* node, bool selectedOnly, bool replaceInvalid) {
    std::set<std::u16string> taken;
    std::vector<std::pair<INode*, std::u16string>> wanted;
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        INode* child = node->GetChildNode(i);
        if (!child || (selectedOnly && !HoldsSelection(child)))
            continue;
        // Names are compared after cleaning: with separator "/", "a/b" and "a_b" both become "a_b"
        // and the second needs a number.
        wanted.emplace_back(child, Clean(WStr(child->GetName()), replaceInvalid).str());
        taken.insert(wanted.back().second);
    }
    // A name seen before gets the first free number; the first bearer keeps it plain.
    std::set<std::u16string> given;
    for (auto& [child, name] : wanted) {
        std::u16string unique = name;
        // Numbers that would take a sibling's own name are passed over: "a", "a", "a_1" become
        // "a", "a_2", "a_1".
        for (int n = 1; given.count(unique) || (unique != name && taken.count(unique)); ++n)
            unique = name + u"_" + WStr::Format(u"%d", n).str();
        given.insert(unique);
        names_[child] = WStr(unique);
        // A root left out of the scan is not in names_, so paths end below it. The node's own name
        // must be stored before the scan goes down, or its children would find no parent.
        parents_[child] = names_.count(node) ? node : nullptr;
        Scan(child, selectedOnly, replaceInvalid);
    }
}

void NodeSanitizer::Initialize(const std::vector<INode*>& roots, const WStr& separator, bool includeRoots,
                               bool selectedOnly, bool replaceInvalid) {
    Clear();
    separator_ = separator;
    for (INode* root : roots) {
        if (!root)
            continue;
        if (includeRoots && (!selectedOnly || HoldsSelection(root))) {
            names_[root] = Clean(WStr(root->GetName()), replaceInvalid);
            parents_[root] = nullptr;
        }
        Scan(root, selectedOnly, replaceInvalid);
    }
}

bool NodeSanitizer::IsScannedNode(INode* node) const {
    return node && names_.count(node) != 0;
}

WStr NodeSanitizer::GetUniqueName(INode* node, bool fullPath) const {
    const auto found = names_.find(node);
    if (found == names_.end())
        return WStr();
    if (!fullPath)
        return found->second;
    std::u16string path = found->second.str();
    for (auto up = parents_.find(node); up != parents_.end() && up->second; up = parents_.find(up->second))
        path = names_.at(up->second).str() + separator_.str() + path;
    return WStr(path);
}

} // namespace ZarnSDK::Util
