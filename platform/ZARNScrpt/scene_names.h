#pragma once
// Scene nodes by name: the match of a node name against a name pattern, the host's cache of node
// lookups by name, and the lookup of `$name`, which stays below the thread's current level.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/win/wintypes.h"
#include "platform/zkernel/animatable.h"

#include <mutex>
#include <string>
#include <unordered_map>

class INode;

// True when the node name matches the pattern: '*' stands for any text, '?' for one character, and
// letters compare without regard to case unless `caseSensitive`.
ZARNSCRPT_EXPORT bool zarn_node_name_match(const MCHAR* nodeName, const MCHAR* pattern, bool caseSensitive);

// Finds scene nodes by name. A found node is remembered and used again while it lives and keeps its
// name; otherwise the scene is searched in tree order, the first match winning.
class ZARNSCRPT_EXPORT SceneNodeByNameCache {
public:
    static SceneNodeByNameCache& GetInst();
    // The first node of that name, or null. `caseSensitive` compares letters exactly; with `wildcards`
    // the name is a pattern as for zarn_node_name_match.
    INode* GetSceneNodeByName(const MCHAR* name, bool caseSensitive, bool wildcards);

private:
    std::mutex mutex_;
    std::unordered_map<std::u16string, RefWatch<ReferenceTarget>> found_;
};

// The node that `$name` stands for: the first of that name below the thread's current level, or in the
// whole scene when the thread has no level. Null when there is none.
ZARNSCRPT_EXPORT INode* find_node_in_level(const MCHAR* name);
