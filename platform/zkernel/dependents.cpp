/*
 * Walks a copy of a target's listeners, tests a planned reference for loops, and implements a
 * reference that listens to its target while only watching it.
 */
#include "platform/zkernel/dependents.h"

DependentIterator::DependentIterator(ReferenceTarget* target) {
    if (target)
        makers_ = target->Listeners();
}

ReferenceMaker* DependentIterator::Next() {
    return next_ < makers_.size() ? makers_[next_++] : nullptr;
}

bool MakesReferenceLoop(ReferenceMaker* maker, ReferenceTarget* target) {
    if (!maker || !target)
        return false;
    if (static_cast<ReferenceMaker*>(target) == maker)
        return true;
    // Nothing hears a maker that is no target, so nothing can loop back to it.
    auto* makerAsTarget = dynamic_cast<ReferenceTarget*>(maker);
    return makerAsTarget && DependsOn(target, makerAsTarget);
}

namespace ZarnSDK {

// Stops listening, so a surviving target does not go on notifying a destroyed maker.
SingleWeakRefMaker::~SingleWeakRefMaker() {
    SetRef(nullptr);
}

void SingleWeakRefMaker::GetClassName(WStr& name, bool) {
    name = WStr(u"ZarnSDK.SingleWeakRefMaker");
}

void SingleWeakRefMaker::SetRef(ReferenceTarget* target) {
    ReferenceTarget* old = target_.get();
    // Without this return, setting the same target again would end in StopListening on it.
    if (target == old)
        return;
    ListenTo(target);
    if (old)
        StopListening(old);
    target_.Reset(target);
}

void SingleWeakRefMaker::SetReference(int i, ReferenceTarget* target) {
    if (i == 0)
        SetRef(target);
}

// Nothing to do here for a deleted target: target_ empties itself.
RefResult SingleWeakRefMaker::NotifyRefChanged(const Interval&, ReferenceTarget*, PartID&, RefMessage, BOOL) {
    return REF_SUCCEED;
}

} // namespace ZarnSDK
