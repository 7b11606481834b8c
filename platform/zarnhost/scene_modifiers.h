#pragma once
// Node keys that put host modifiers on a node's object. A module of the host registers its key with a
// reader; the scene loader calls the reader once every node of the file is read, before anything reaches
// the scene, so that whatever can fail (a bad value, a name that names no node, a computation) fails
// there with the place in the file. What the reader returns makes the modifier once the nodes exist,
// which cannot fail. The modified node shows a derived object over its (possibly shared) object.

#include "platform/zarnhost/scene_json.h"
#include "platform/zarnhost/zarnhost_scene_export.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/object.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zarnhost {

// The file's nodes as read, before they are in the scene.
class SceneDraft {
public:
    virtual ~SceneDraft() = default;
    virtual const std::filesystem::path& Folder() const = 0;
    // The start of the animation range: the pose a modifier rests in.
    virtual TimeValue RestTime() const = 0;
    // Whether exactly one node of the file has that name.
    virtual bool NamesOneNode(const std::string& name) const = 0;
    // For a name that names one node: its world transform, its object-to-world transform, the name of
    // its parent (empty at the top).
    virtual Matrix3 NodeTM(const std::string& name, TimeValue t) const = 0;
    virtual Matrix3 ObjectTM(const std::string& name, TimeValue t) const = 0;
    virtual std::string ParentName(const std::string& name) const = 0;
};

// The node that carries the key.
struct KeyedNode {
    std::string place; // of the key, for errors
    std::string name;
    Object* object = nullptr; // what it shows; null for none
};

class PendingModifier {
public:
    virtual ~PendingModifier() = default;
    // `node` carries the key; `nodeNamed` finds the scene's node of a name the reader checked.
    virtual Modifier* Create(INode* node, const std::function<INode*(const std::string&)>& nodeNamed) = 0;
};

// Throws scenejson::LoadError for an unsound value.
using ModifierKeyReader = std::function<std::unique_ptr<PendingModifier>(
    const scenejson::json& value, const KeyedNode& node, const SceneDraft& scene)>;

ZARNHOST_SCENE_EXPORT void RegisterNodeModifierKey(const std::string& key, ModifierKeyReader reader);
// The registered keys, applied in this order (the first one lowest on the stack).
ZARNHOST_SCENE_EXPORT const std::map<std::string, ModifierKeyReader>& NodeModifierKeys();

// Registers a key for as long as the program runs.
struct NodeModifierKeyRegistration {
    NodeModifierKeyRegistration(const std::string& key, ModifierKeyReader reader) {
        RegisterNodeModifierKey(key, std::move(reader));
    }
};

} // namespace zarnhost
