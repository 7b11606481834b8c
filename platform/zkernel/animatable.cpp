/*
 * Keeps the bookkeeping shared by host objects: handles, listening links, change notices, copies
 * and deletion by count. Each listening link is stored twice, in the maker's heard_ and the
 * target's listeners_, and both sides must change together, since either destructor uses its own
 * list to unlink the other. Notices walk listeners_ depth first, with a per-thread record that
 * ends circles. Holder counts are separate from listening: hearing a target does not keep it
 * alive.
 */
#include "platform/zkernel/animatable.h"

#include "platform/zkernel/classdir.h"
#include "platform/zkernel/custattrib.h"

#include <algorithm>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace {

// Handles of the animatables that were asked for one; any thread may ask.
struct Handles {
    std::mutex mutex;
    // Starts at 1 because 0 is the handle of null.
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
    // Only animatables that were asked for a handle have an entry. Both maps are cleared under one
    // lock, so a lookup never finds half of a pair.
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
    // Inserts only on the first ask: the first animatable gets 1 and the next 2, while asking
    // again for the first finds 1 and leaves the counter at 3.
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
    // Emptied first, so a class the directory does not know answers an empty name.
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

// Defined here because the header only forward-declares the container, and deleting it needs the
// full type.
void Animatable::CustAttribContainerDeleter::operator()(ICustAttribContainer* c) const {
    delete c;
}

namespace {

// The targets that passed a message and part on within the notice running on this thread.
struct NoticeRun {
    int depth = 0;
    std::vector<std::tuple<const ReferenceTarget*, RefMessage, PartID>> passed;
};
thread_local NoticeRun t_notice;

// Removes the first match only, so repeated ListenTo calls are undone one at a time.
template <class T>
void EraseOne(std::vector<T*>& list, T* item) {
    const auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

} // namespace

ReferenceMaker::~ReferenceMaker() {
    // heard_ has one entry per ListenTo, so a target heard twice loses both of its entries for
    // this maker.
    for (ReferenceTarget* target : heard_)
        EraseOne(target->listeners_, static_cast<ReferenceMaker*>(this));
}

void ReferenceMaker::DeleteMe() {
    delete this;
}

RefResult ReferenceMaker::NotifyRefChanged(const Interval&, ReferenceTarget*, PartID&, RefMessage, BOOL) {
    return REF_SUCCEED;
}

IOResult ReferenceMaker::Save(ISave*) {
    return IO_OK;
}

IOResult ReferenceMaker::Load(ILoad*) {
    return IO_OK;
}

bool ReferenceMaker::SpecifySaveReferences(ReferenceSaveManager&) {
    return true;
}

// The slots are a copy of the list, so replacing one changes what is saved and leaves the maker's
// own references alone.
ReferenceSaveManager::ReferenceSaveManager(ReferenceMaker& maker) {
    for (int i = 0; i < maker.NumRefs(); ++i)
        refs_.push_back(maker.GetReference(i));
}

ReferenceTarget* ReferenceSaveManager::GetReference(int i) const {
    return i >= 0 && i < NumRefs() ? refs_[static_cast<size_t>(i)] : nullptr;
}

bool ReferenceSaveManager::ReplaceReferenceSlot(int i, ReferenceTarget* target) {
    if (i < 0 || i >= NumRefs())
        return false;
    refs_[static_cast<size_t>(i)] = target;
    return true;
}

void ReferenceMaker::ListenTo(ReferenceTarget* target) {
    if (!target || target == this)
        return;
    heard_.push_back(target);
    target->listeners_.push_back(this);
}

void ReferenceMaker::StopListening(ReferenceTarget* target) {
    if (!target || std::find(heard_.begin(), heard_.end(), target) == heard_.end())
        return;
    EraseOne(heard_, target);
    EraseOne(target->listeners_, static_cast<ReferenceMaker*>(this));
}

RefResult ReferenceMaker::ReplaceReference(int which, ReferenceTarget* target) {
    ReferenceTarget* old = GetReference(which);
    // An unchanged reference returns early, without calling SetReference or adding a second
    // listening entry.
    if (old == target)
        return REF_SUCCEED;
    // Hear the new target first: setting the reference may free the old one, which then unlinks itself.
    ListenTo(target);
    if (old)
        StopListening(old);
    SetReference(which, target);
    return REF_SUCCEED;
}

ReferenceTarget::~ReferenceTarget() {
    // Watchers are cleared before any notice goes out, so a maker answering REFMSG_TARGET_DELETED
    // already reads null through its RefWatch.
    for (ReferenceTarget** link : watchers_)
        *link = nullptr;
    const std::vector<ReferenceMaker*> listeners = Listeners();
    for (ReferenceMaker* maker : listeners) {
        // An earlier maker's answer may have unlinked or destroyed this one; the pointer is only
        // compared until it is known to be listed still.
        if (std::find(listeners_.begin(), listeners_.end(), maker) == listeners_.end())
            continue;
        PartID part = PART_ALL;
        maker->NotifyRefChanged(FOREVER, this, part, REFMSG_TARGET_DELETED, FALSE);
    }
    // Makers that kept listening are unlinked here, one heard_ entry per listeners_ entry, so none
    // later reaches into a dead target.
    for (ReferenceMaker* maker : listeners_)
        EraseOne(maker->heard_, static_cast<ReferenceTarget*>(this));
    listeners_.clear();
}

ReferenceTarget* ReferenceTarget::Clone(RemapDir&) {
    return Clone();
}

void ReferenceTarget::BaseClone(ReferenceTarget*, ReferenceTarget*, RemapDir&) {}

std::vector<ReferenceMaker*> ReferenceTarget::Listeners() const {
    std::vector<ReferenceMaker*> once;
    for (ReferenceMaker* maker : listeners_) {
        if (std::find(once.begin(), once.end(), maker) == once.end())
            once.push_back(maker);
    }
    return once;
}

RefResult ReferenceTarget::NotifyDependents(const Interval& changeInt, PartID partID, RefMessage message,
                                            SClass_ID sclass, BOOL propagate, ReferenceTarget* hTarget) {
    ReferenceTarget* from = hTarget ? hTarget : this;
    // If A and B hear each other, A's notice reaches B, B passes it on to A, and A's second call
    // finds its key and returns. A maker that changes the part makes a new key, so that notice can
    // pass the same target again.
    const auto key = std::make_tuple(static_cast<const ReferenceTarget*>(this), message, partID);
    if (std::find(t_notice.passed.begin(), t_notice.passed.end(), key) != t_notice.passed.end())
        return REF_SUCCEED;
    t_notice.passed.push_back(key);
    ++t_notice.depth;
    // Runs on every way out. Only the outermost call empties the record, so notices started from
    // inside an answer share it.
    struct End {
        ~End() {
            if (--t_notice.depth == 0)
                t_notice.passed.clear();
        }
    } end;
    for (ReferenceMaker* maker : Listeners()) {
        // A maker that stopped hearing during this notice is not told any more.
        if (std::find(listeners_.begin(), listeners_.end(), maker) == listeners_.end())
            continue;
        // A maker left out by its super class also cuts off the makers that could be reached only
        // through it.
        if (sclass != NOTIFY_ALL && maker->SuperClassID() != sclass)
            continue;
        // Set before the maker answers, so one that answers REF_STOP still counts as reached.
        if (message == REFMSG_TEST_DEPENDENCY)
            maker->SetAFlag(A_DEPENDENCY_TEST);
        // A fresh copy for each maker: a part changed in one answer goes on to that maker's
        // dependents but not to its siblings.
        PartID part = partID;
        const RefResult answer = maker->NotifyRefChanged(changeInt, from, part, message, propagate);
        if (!propagate || answer == REF_STOP)
            continue;
        // Without hTarget, the next makers are told that this maker changed, not the original
        // target. A maker that is no target ends the path.
        if (auto* target = dynamic_cast<ReferenceTarget*>(maker))
            target->NotifyDependents(changeInt, part, message, sclass, propagate);
    }
    return REF_SUCCEED;
}

bool DependsOn(ReferenceMaker* maker, ReferenceTarget* target) {
    if (!maker || !target)
        return false;
    if (maker == target)
        return true;
    // Clears what an earlier test left; the flag is set again only if the notice arrives.
    maker->ClearAFlag(A_DEPENDENCY_TEST);
    target->NotifyDependents(FOREVER, 0, REFMSG_TEST_DEPENDENCY);
    return maker->TestAFlag(A_DEPENDENCY_TEST);
}

ReferenceTarget* RemapDir::CloneRef(ReferenceTarget* from) {
    if (!from)
        return nullptr;
    if (ReferenceTarget* done = FindMapping(from))
        return done;
    ReferenceTarget* copy = from->Clone(*this);
    // Entered after Clone returns. If that Clone already entered a copy for this source, AddEntry
    // keeps the first entry.
    if (copy)
        AddEntry(from, copy);
    return copy;
}

ReferenceTarget* RemapDir::FindMapping(ReferenceTarget* from) const {
    for (const auto& [source, copy] : map_) {
        if (source == from)
            return copy;
    }
    return nullptr;
}

void RemapDir::AddEntry(ReferenceTarget* from, ReferenceTarget* to) {
    if (from && to && !FindMapping(from))
        map_.emplace_back(from, to);
}

void ReferenceTarget::DeleteMe() {
    if (dependents_ == 0 && DeletedWhenUnreferenced())
        delete this;
}

void ReferenceTarget::MaybeAutoDelete() {
    if (dependents_ == 0 && DeletedWhenUnreferenced())
        delete this;
}

void ReferenceTarget::RemoveDependent() {
    // The target may be gone when this returns, so RefHolder::Reset swaps its pointer before
    // calling.
    if (--dependents_ == 0 && DeletedWhenUnreferenced())
        delete this;
}

void ReferenceTarget::RemoveWatcher(ReferenceTarget** link) {
    watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), link), watchers_.end());
}
