// Script functions over the scene: delete <node, array of nodes or node set> deletes the nodes and
// answers how many it deleted.

#include "platform/ZARNScrpt/array.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/host_core.h"
#include "platform/ZARNScrpt/hostvalues.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"

#include <vector>

namespace {

class NodeCollector : public ValueMapper {
public:
    void map(Value* element) override {
        if (element->tag == &ZarnNode_class)
            if (INode* node = static_cast<ZarnNode*>(element)->node())
                nodes.push_back(RefWatch<ReferenceTarget>(node));
    }
    std::vector<RefWatch<ReferenceTarget>> nodes;
};

Value* Delete(Value** args, int count) {
    if (positional_count(args, count) != 1)
        throw ArgCountError(u"delete", 1, positional_count(args, count));
    Value* what = args[0]->eval();
    NodeCollector collected;
    if (what->tag == &ZarnNode_class)
        collected.map(what);
    else if (what->tag == &Array_class || what->tag == &ObjectSet_class)
        what->map(collected);
    else
        throw TypeError(u"delete needs a node or a collection of nodes, got:", what);
    int deleted = 0;
    Interface* core = ScriptHostCore();
    // A node deleted earlier may have taken others with it: each is looked at when its turn comes.
    for (const auto& watch : collected.nodes) {
        if (auto* node = static_cast<INode*>(watch.get()); node && !node->IsRootNode()) {
            core->DeleteNode(node);
            ++deleted;
        }
    }
    return Integer::intern(deleted);
}

Primitive g_delete(u"delete", Delete);

} // namespace
