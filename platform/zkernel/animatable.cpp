#include "platform/zkernel/animatable.h"

#include "platform/zkernel/classdir.h"
#include "platform/zkernel/custattrib.h"

#include <algorithm>

Animatable::~Animatable() = default;

void Animatable::GetClassName(WStr& name, bool localized) {
    name = WStr();
    if (ClassDesc* cd = ClassDirectory::Get().FindClass(SuperClassID(), ClassID()))
        name = localized ? cd->ClassName() : cd->NonLocalizedClassName();
}

void* Animatable::GetInterface(ULONG) {
    return nullptr;
}
BaseInterface* Animatable::GetInterface(Interface_ID) {
    return nullptr;
}
IParamBlock2* Animatable::GetParamBlock(int) {
    return nullptr;
}

IParamBlock2* Animatable::GetParamBlockByID(BlockID) {
    return nullptr;
}

WStr Animatable::SubAnimName(int, bool) {
    return WStr();
}

ICustAttribContainer* Animatable::AllocCustAttribContainer() {
    if (!custAttribs_)
        custAttribs_.reset(new ICustAttribContainer);
    return custAttribs_.get();
}

void Animatable::CustAttribContainerDeleter::operator()(ICustAttribContainer* c) const {
    delete c;
}

void ReferenceMaker::DeleteMe() {
    delete this;
}

ReferenceTarget::~ReferenceTarget() {
    for (ReferenceTarget** link : watchers_)
        *link = nullptr;
}

void ReferenceTarget::DeleteMe() {
    if (dependents_ == 0 && DeletedWhenUnreferenced())
        delete this;
}

void ReferenceTarget::RemoveDependent() {
    if (--dependents_ == 0 && DeletedWhenUnreferenced())
        delete this;
}

void ReferenceTarget::RemoveWatcher(ReferenceTarget** link) {
    watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), link), watchers_.end());
}
