#include "platform/zkernel/node_monitor.h"

#include "platform/zkernel/classdir.h"
#include "platform/zkernel/inode.h"

namespace {
HostClassDesc g_monitorDesc(u"NodeTransformMonitor", u"NodeTransformMonitor", u"", REF_TARGET_CLASS_ID,
                            NODETRANSFORMMONITOR_CLASS_ID,
                            [] { return static_cast<void*>(new INodeTransformMonitor); });
}

ReferenceTarget* INodeTransformMonitor::Clone() {
    auto* copy = new INodeTransformMonitor;
    copy->SetNode(GetNode());
    copy->forward_ = forward_;
    return copy;
}

INode* INodeTransformMonitor::GetNode() const {
    return static_cast<INode*>(node_.get());
}

void INodeTransformMonitor::SetNode(INode* node) {
    if (node == GetNode())
        return;
    StopListening(GetNode());
    ListenTo(node);
    node_.Reset(node);
}

RefResult INodeTransformMonitor::NotifyRefChanged(const Interval&, ReferenceTarget* hTarget, PartID& partID,
                                                  RefMessage message, BOOL) {
    // The monitor stands between a maker and the node so that the maker does not depend on the node:
    // it hears the node, but no dependency test passes through it (the flag the test set on it goes).
    if (message == REFMSG_TEST_DEPENDENCY) {
        ClearAFlag(A_DEPENDENCY_TEST);
        return REF_STOP;
    }
    if (hTarget != node_.get())
        return REF_STOP;
    if (message == REFMSG_TARGET_DELETED) {
        node_.Reset(nullptr);
        return REF_STOP;
    }
    const bool move = message == REFMSG_CHANGE && (partID & PART_TM) != 0;
    if (!move || !forward_)
        return REF_STOP;
    partID = PART_TM;
    return REF_SUCCEED;
}

void* CreateInstance(SClass_ID superClassID, Class_ID classID) {
    ClassDesc* cd = ClassDirectory::Get().FindClass(superClassID, classID);
    return cd ? cd->Create(FALSE) : nullptr;
}
