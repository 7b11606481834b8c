#pragma once
// Walking the makers that hear a target, the loop test made before a new reference, and the weak single
// reference that hears one target without keeping it alive.

#include "platform/zkernel/animatable.h"
#include "platform/zkernel/ids.h"
#include "platform/zkernel/zkernel_export.h"

#include <vector>

// The makers that hear a target (its dependents), each once, as they were when the walk began.
class ZKERNEL_EXPORT DependentIterator {
public:
    explicit DependentIterator(ReferenceTarget* target);
    // The next dependent, or null at the end.
    ReferenceMaker* Next();
    // Starts again from the first.
    void Reset() { next_ = 0; }

private:
    std::vector<ReferenceMaker*> makers_;
    size_t next_ = 0;
};

// Whether making `maker` refer to `target` would close a loop: the target already hears the maker
// (directly or through others), or both are one object.
ZKERNEL_EXPORT bool MakesReferenceLoop(ReferenceMaker* maker, ReferenceTarget* target);

namespace ZarnSDK {

// One reference that hears its target's notices without holding it: it reads null once the target is
// gone (told as REFMSG_TARGET_DELETED first). Derived classes answer the notices through NotifyRefChanged.
class ZKERNEL_EXPORT SingleWeakRefMaker : public ReferenceMaker {
public:
    SingleWeakRefMaker() = default;
    ~SingleWeakRefMaker() override;
    SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }
    void GetClassName(WStr& name, bool localized = true) override;

    void SetRef(ReferenceTarget* target);
    ReferenceTarget* GetRef() const { return target_.get(); }

    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? GetRef() : nullptr; }
    void SetReference(int i, ReferenceTarget* target) override;
    RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override;

private:
    // Empties itself when the target goes, whether or not a derived class passes the notice on.
    RefWatch<ReferenceTarget> target_;
};

} // namespace ZarnSDK
