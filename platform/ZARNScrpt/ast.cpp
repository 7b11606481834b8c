#include "platform/ZARNScrpt/ast.h"

#include <utility>

namespace ZarnScript {

namespace {

bool HasChildren(const Node& n) {
    if (n.a || n.b)
        return true;
    for (const Arg& arg : n.args)
        if (arg.value)
            return true;
    for (const Param& param : n.params)
        if (param.keywordDefault)
            return true;
    return false;
}

// Moves out the children of `n` that would take others down with them: those this node owns alone and
// that have children of their own. Leaves, and children shared with another owner, stay and go as
// members do.
void TakeDeepChildren(Node& n, std::vector<NodePtr>& pending) {
    const auto take = [&pending](NodePtr& child) {
        if (child && child.use_count() == 1 && HasChildren(*child))
            pending.push_back(std::move(child));
    };
    take(n.a);
    take(n.b);
    for (Arg& arg : n.args)
        take(arg.value);
    for (Param& param : n.params)
        take(param.keywordDefault);
}

} // namespace

Node::~Node() {
    std::vector<NodePtr> pending;
    TakeDeepChildren(*this, pending);
    while (!pending.empty()) {
        NodePtr next = std::move(pending.back());
        pending.pop_back();
        // Its deep children are taken before it goes, so its own destructor takes nothing apart. Nodes
        // are made mutable and only handed out as const; this is the last owner.
        TakeDeepChildren(const_cast<Node&>(*next), pending);
    }
}

} // namespace ZarnScript
