/*
 * Keeps a list of nodes and the listening that goes with it in step: filling, replacing or
 * emptying an item starts or stops the listening, and a deleted node leaves its items empty; a
 * second class holds one reference, at index 0.
 */
#include "platform/zkernel/node_holder.h"

#include "platform/zkernel/classdir.h"
#include "platform/zkernel/inode.h"

namespace {

HostClassDesc g_nodeHolderDesc(u"Node Holder", u"NodeHolder", u"", REF_TARGET_CLASS_ID, NODE_HOLDER_CLASS_ID,
                               [] { return static_cast<void*>(static_cast<ReferenceTarget*>(new NodeHolder)); });

} // namespace

NodeHolder::~NodeHolder() {
    for (auto& item : items_) {
        if (item.get())
            StopListening(item.get());
    }
}

INode* NodeHolder::GetItem(int i) const {
    return i >= 0 && i < Count() ? static_cast<INode*>(items_[static_cast<size_t>(i)].get()) : nullptr;
}

void NodeHolder::SetItem(int i, INode* node) {
    if (i < 0)
        return;
    // Setting item 4 of an empty list gives five items, 0 to 3 empty; the list grows even for a
    // null node.
    if (i >= Count())
        items_.resize(static_cast<size_t>(i) + 1);
    auto& item = items_[static_cast<size_t>(i)];
    if (item.get() == node)
        return;
    if (item.get())
        StopListening(item.get());
    item.Reset(node);
    if (node)
        ListenTo(node);
}

RefResult NodeHolder::NotifyRefChanged(const Interval&, ReferenceTarget* hTarget, PartID&, RefMessage message, BOOL) {
    if (message == REFMSG_TARGET_DELETED) {
        // The walk goes on after a match, since one node may sit in several items.
        for (auto& item : items_) {
            if (item.get() == hTarget)
                item.Reset(nullptr);
        }
    }
    return REF_SUCCEED;
}

SingleRefMaker::~SingleRefMaker() {
    ReplaceReference(0, nullptr);
}

void SingleRefMaker::SetReference(int i, ReferenceTarget* target) {
    if (i != 0)
        return;
    ref_.Reset(target);
}
