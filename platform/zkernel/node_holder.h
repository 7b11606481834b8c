#pragma once
// The host's node holder: a reference target that keeps a list of nodes (empty items allowed) and
// passes their change notices on to its own dependents, so that a maker that holds it hears the nodes.
// SingleRefMaker: a maker of one reference that hears its target.

#include "platform/zkernel/animatable.h"
#include "platform/zkernel/zkernel_export.h"

#include <vector>

class INode;

inline constexpr Class_ID NODE_HOLDER_CLASS_ID(0xA1692EDF, 0xD681173F);

class ZKERNEL_EXPORT NodeHolder : public ReferenceTarget {
public:
    ~NodeHolder() override;
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    Class_ID ClassID() override { return NODE_HOLDER_CLASS_ID; }
    int Count() const { return static_cast<int>(items_.size()); }
    // Null for an empty item or one past the list.
    INode* GetItem(int i) const;
    // Grows the list as needed; null empties the item.
    void SetItem(int i, INode* node);
    RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override;

private:
    std::vector<RefWatch<ReferenceTarget>> items_;
};

class ZKERNEL_EXPORT SingleRefMaker : public ReferenceMaker {
public:
    ~SingleRefMaker() override;
    SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? ref_.get() : nullptr; }
    void SetReference(int i, ReferenceTarget* target) override;
    ReferenceTarget* GetRef() const { return ref_.get(); }
    void SetRef(ReferenceTarget* target) { ReplaceReference(0, target); }

private:
    RefHolder<ReferenceTarget> ref_;
};
