/*
 * Finds scene nodes by name, exactly or with wildcards, with or without regard to case. A lookup
 * through the cache tries the remembered node first and walks the tree only if that fails, while
 * find_node_in_level always walks, starting from the current level. Both share Search and its name
 * test, and the script function getNodeByName goes through the cache.
 */
#include "platform/ZARNScrpt/scene_names.h"

#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/host_core.h"
#include "platform/ZARNScrpt/hostvalues.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/time_context.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"

#include <string_view>
#include <vector>

namespace {

bool SameChar(MCHAR a, MCHAR b, bool caseSensitive) {
    return caseSensitive ? a == b : ZarnSDK::Util::FoldCase(a) == ZarnSDK::Util::FoldCase(b);
}

// Iterative wildcard match: the last '*' seen is where a mismatch backs up to.
bool Matches(std::u16string_view name, std::u16string_view pattern, bool caseSensitive) {
    size_t n = 0, p = 0;
    size_t starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        // A star in the pattern is kept out of the literal comparison, so it acts as a wildcard
        // even where the name itself has a star.
        if (p < pattern.size() && (pattern[p] == u'?' || (pattern[p] != u'*' && SameChar(pattern[p], name[n], caseSensitive)))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // The star first stands for nothing; the match goes on behind it, with this place
            // remembered.
            starP = p++;
            starN = n;
        } else if (starP != std::u16string_view::npos) {
            // Lets the last star swallow one more character and tries again. With B*2 and Box012,
            // the star grows over o, x, 0 and 1 until the 2 fits and both strings end together.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over can stand for nothing, but other leftovers need a character: Box* fits Box,
    // Box? doesn't.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool NameFits(INode* node, std::u16string_view name, bool caseSensitive, bool wildcards) {
    const std::u16string_view nodeName(node->GetName());
    if (wildcards)
        return Matches(nodeName, name, caseSensitive);
    if (caseSensitive)
        return nodeName == name;
    return ZarnSDK::Util::EqualsNoCase(nodeName, name);
}

INode* Search(INode* under, std::u16string_view name, bool caseSensitive, bool wildcards) {
    // Tree order without recursion: a deep hierarchy must not exhaust the stack.
    std::vector<INode*> pending{under};
    while (!pending.empty()) {
        INode* node = pending.back();
        pending.pop_back();
        // The starting node is never an answer itself, only what lies below it.
        if (node != under && NameFits(node, name, caseSensitive, wildcards))
            return node;
        // Children go on the stack last to first, so the first child is popped next and its whole
        // branch is searched before its siblings.
        for (int i = node->NumberOfChildren(); i-- > 0;)
            pending.push_back(node->GetChildNode(i));
    }
    return nullptr;
}

// getNodeByName <name>: the scene's first node of that name (without regard to case), or undefined.
Value* GetNodeByName(Value** args, int count) {
    if (positional_count(args, count) != 1)
        throw ArgCountError(u"getNodeByName", 1, positional_count(args, count));
    INode* node = SceneNodeByNameCache::GetInst().GetSceneNodeByName(args[0]->to_string(), false, false);
    return node ? static_cast<Value*>(ZarnNode::intern(node)) : &undefined;
}

Primitive g_getNodeByName(u"getNodeByName", GetNodeByName);

} // namespace

bool zarn_node_name_match(const MCHAR* nodeName, const MCHAR* pattern, bool caseSensitive) {
    if (!nodeName || !pattern)
        return false;
    return Matches(nodeName, pattern, caseSensitive);
}

SceneNodeByNameCache& SceneNodeByNameCache::GetInst() {
    static auto* cache = new SceneNodeByNameCache; // lookups may come after static destruction began
    return *cache;
}

INode* SceneNodeByNameCache::GetSceneNodeByName(const MCHAR* name, bool caseSensitive, bool wildcards) {
    if (!name)
        return nullptr;
    // The two leading letters keep lookups of one name with different options apart: Box without
    // regard to case and without wildcards is stored as inBox.
    const std::u16string key = std::u16string(caseSensitive ? u"s" : u"i") + (wildcards ? u"w" : u"n") + name;
    std::lock_guard guard(mutex_);
    if (const auto it = found_.find(key); it != found_.end()) {
        auto* node = static_cast<INode*>(it->second.get());
        // The remembered node may be gone or renamed by now, so it must pass the name test again;
        // otherwise the entry is dropped and the tree searched afresh.
        if (node && NameFits(node, name, caseSensitive, wildcards))
            return node;
        found_.erase(it);
    }
    INode* node = Search(ScriptHostCore()->GetRootNode(), name, caseSensitive, wildcards);
    // Only finds are remembered, so a name that failed is searched for again next time and a node
    // added since can be found.
    if (node)
        found_[key] = RefWatch<ReferenceTarget>(node);
    return node;
}

INode* find_node_in_level(const MCHAR* name) {
    if (!name)
        return nullptr;
    INode* level = current_level_node();
    // Without a current level the search covers the whole scene. The match is exact, case
    // included.
    return Search(level ? level : ScriptHostCore()->GetRootNode(), name, true, false);
}
