#pragma once
// A reference target that stands for a node: it hears the node and, when asked to, passes the node's
// transform changes on to its own dependents, and nothing else of the node's, so that a maker can follow
// a node's moves without depending on the node (and without the node's other notices coming back
// round to it).

#include "platform/zkernel/animatable.h"
#include "platform/zkernel/zkernel_export.h"

class INode;

class ZKERNEL_EXPORT INodeTransformMonitor : public ReferenceTarget {
public:
    INodeTransformMonitor() = default;
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    Class_ID ClassID() override { return NODETRANSFORMMONITOR_CLASS_ID; }
    ReferenceTarget* Clone() override;

    INode* GetNode() const;
    void SetNode(INode* node);
    bool GetForwardTransformChangeMsgs() const { return forward_; }
    void SetForwardTransformChangeMsgs(bool forward) { forward_ = forward; }

    RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override;

private:
    RefWatch<ReferenceTarget> node_;
    bool forward_ = false;
};

// A new object of a class the class directory knows, made by its descriptor; null when none.
ZKERNEL_EXPORT void* CreateInstance(SClass_ID superClassID, Class_ID classID);
