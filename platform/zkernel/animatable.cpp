#include "platform/zkernel/animatable.h"

#include "platform/zkernel/classdir.h"
#include "platform/zkernel/custattrib.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

// Handles of the animatables that were asked for one; any thread may ask.
struct Handles {
    std::mutex mutex;
    AnimHandle next = 1;
    std::unordered_map<const Animatable*, AnimHandle> byAnim;
    std::unordered_map<AnimHandle, Animatable*> byHandle;
};

Handles& TheHandles() {
    static auto* handles = new Handles; // animatables may outlive static destruction
    return *handles;
}

} // namespace

Animatable::~Animatable() {
    Handles& h = TheHandles();
    std::lock_guard guard(h.mutex);
    if (const auto it = h.byAnim.find(this); it != h.byAnim.end()) {
        h.byHandle.erase(it->second);
        h.byAnim.erase(it);
    }
}

AnimHandle Animatable::GetHandleByAnim(Animatable* anim) {
    if (!anim)
        return 0;
    Handles& h = TheHandles();
    std::lock_guard guard(h.mutex);
    const auto [it, added] = h.byAnim.try_emplace(anim, h.next);
    if (added) {
        h.byHandle.emplace(h.next, anim);
        ++h.next;
    }
    return it->second;
}

Animatable* Animatable::GetAnimByHandle(AnimHandle handle) {
    Handles& h = TheHandles();
    std::lock_guard guard(h.mutex);
    const auto it = h.byHandle.find(handle);
    return it == h.byHandle.end() ? nullptr : it->second;
}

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
