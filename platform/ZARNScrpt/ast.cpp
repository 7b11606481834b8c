#include "platform/ZARNScrpt/ast.h"

#include <utility>

namespace ZarnScript {

Node::~Node() {
    std::vector<NodePtr> pending;
    auto takeChildren = [&pending](Node& n) {
        for (NodePtr* child : {&n.a, &n.b})
            if (*child)
                pending.push_back(std::move(*child));
        for (Arg& arg : n.args)
            if (arg.value)
                pending.push_back(std::move(arg.value));
        for (Param& param : n.params)
            if (param.keywordDefault)
                pending.push_back(std::move(param.keywordDefault));
    };
    takeChildren(*this);
    while (!pending.empty()) {
        NodePtr next = std::move(pending.back());
        pending.pop_back();
        // The last owner: its children are taken before it goes, so its own destructor finds none.
        // Nodes are made mutable and only handed out as const.
        if (next.use_count() == 1)
            takeChildren(const_cast<Node&>(*next));
    }
}

} // namespace ZarnScript
