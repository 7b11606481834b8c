/*
 * Keeps an attribute's sub-animatables, and a container's attributes, in holders in the order they
 * were added. An index out of range gives null, an empty name or no change.
 */
#include "platform/zkernel/custattrib.h"

const MCHAR* CustAttrib::GetName(bool) {
    return name_.data();
}

Animatable* CustAttrib::SubAnim(int i) {
    return (i >= 0 && i < NumSubs()) ? subs_[static_cast<size_t>(i)].target.get() : nullptr;
}

WStr CustAttrib::SubAnimName(int i, bool) {
    return (i >= 0 && i < NumSubs()) ? subs_[static_cast<size_t>(i)].name : WStr();
}

void CustAttrib::AddSub(ReferenceTarget* sub, const WStr& name) {
    subs_.push_back({RefHolder<ReferenceTarget>(sub), name});
}

CustAttrib* ICustAttribContainer::GetCustAttrib(int i) const {
    return (i >= 0 && i < GetNumCustAttribs()) ? attribs_[static_cast<size_t>(i)].get() : nullptr;
}

void ICustAttribContainer::AppendCustAttrib(CustAttrib* attrib) {
    if (attrib)
        attribs_.emplace_back(attrib);
}

// Later attributes move down: after removing 1 of three, the former 2 answers to 1.
void ICustAttribContainer::RemoveCustAttrib(int i) {
    if (i >= 0 && i < GetNumCustAttribs())
        attribs_.erase(attribs_.begin() + i);
}
