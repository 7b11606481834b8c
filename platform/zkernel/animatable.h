#pragma once
// The base of every host object: class identity, interface queries and counted references.
//
// A ReferenceTarget is shared by the makers that hold a RefHolder to it and is deleted when the last
// one lets go. Until something holds it, whoever made it owns it. RefWatch is a non-owning link that
// reads null once its target is gone.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/heap.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/ids.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/ioapi.h"
#include "platform/zkernel/zkernel_export.h"

#include <memory>
#include <utility>
#include <vector>

class BaseInterface;
class IParamBlock2;
class ICustAttribContainer;
class ReferenceTarget;
class RemapDir;
class ReferenceSaveManager;

using BlockID = short;
// A number for an animatable that no other animatable of this run of the host has, given on first ask.
using AnimHandle = unsigned long long;

// Numbered interfaces that objects answer through Animatable::GetInterface(ULONG).
inline constexpr ULONG I_CONTROLLER = 0x1010;
inline constexpr ULONG I_PARTICLEOBJ = 0x10D0;
inline constexpr ULONG I_SCRIPTEDPLUGIN = 0x11D0;
inline constexpr ULONG I_MULTIMTL = 0x11E0;

// Animatable flags (Animatable::SetAFlag).
inline constexpr DWORD A_MOD_BEING_EDITED = 0x40;      // a modifier whose rollups are open
inline constexpr DWORD A_DEPENDENCY_TEST = 0x04000000; // reached by a dependency test

// Messages of reference notices.
using RefMessage = unsigned int;
inline constexpr RefMessage REFMSG_TARGET_DELETED = 0x20;
inline constexpr RefMessage REFMSG_CHANGE = 0x50;
inline constexpr RefMessage REFMSG_BEGIN_EDIT = 0x90;
inline constexpr RefMessage REFMSG_END_EDIT = 0xA0;
inline constexpr RefMessage REFMSG_MOD_DISPLAY_ON = 0xF2;
inline constexpr RefMessage REFMSG_MOD_DISPLAY_OFF = 0xF3;
inline constexpr RefMessage REFMSG_TEST_DEPENDENCY = 0x107;

// The parts of an object that a notice says changed (the channels of objects, and the transform).
using PartID = unsigned long;
inline constexpr PartID PART_TOPO = 0x1;
inline constexpr PartID PART_GEOM = 0x2;
inline constexpr PartID PART_TEXMAP = 0x4;
inline constexpr PartID PART_MTL = 0x8;
inline constexpr PartID PART_SELECT = 0x10;
inline constexpr PartID PART_SUBSEL_TYPE = 0x20;
inline constexpr PartID PART_DISPLAY = 0x40;
inline constexpr PartID PART_VERTCOLOR = 0x80;
inline constexpr PartID PART_GFX_DATA = 0x100;
inline constexpr PartID PART_DISP_APPROX = 0x200;
inline constexpr PartID PART_TM = 0x400;
inline constexpr PartID PART_EXTENSION = 0x2000;
inline constexpr PartID PART_ALL = 0x800037FF;

// The answer of a reference notice: REF_STOP keeps it from going on to the maker's own dependents.
enum RefResult { REF_FAIL = 0, REF_SUCCEED = 1, REF_DONTCARE = 2, REF_STOP = 3, REF_INVALID = 4 };

// NotifyDependents: every dependent, whatever its super class.
inline constexpr SClass_ID NOTIFY_ALL = 0xFFFFFFF0;

class ZKERNEL_EXPORT Animatable : public ZarnHeapOperators {
public:
    Animatable() = default;
    Animatable(const Animatable&) = delete;
    Animatable& operator=(const Animatable&) = delete;
    virtual ~Animatable();

    virtual Class_ID ClassID() { return Class_ID(0, 0); }
    virtual SClass_ID SuperClassID() = 0;
    // The class's name as the class directory knows it; `localized` asks for the user-interface form.
    virtual void GetClassName(WStr& name, bool localized = true);

    // Interfaces by number (scripted plug-ins, particle systems, controllers); null when not answered.
    virtual void* GetInterface(ULONG id);
    // Published mixin interfaces by id; null when not answered.
    virtual BaseInterface* GetInterface(Interface_ID id);

    // Parameter blocks the object owns.
    virtual int NumParamBlocks() { return 0; }
    virtual IParamBlock2* GetParamBlock(int i);
    virtual IParamBlock2* GetParamBlockByID(BlockID id);

    // Sub-animatables: the animatable parts (parameter blocks, controllers, custom attributes) that
    // the track view shows below this one, with their names.
    virtual int NumSubs() { return 0; }
    virtual Animatable* SubAnim(int) { return nullptr; }
    virtual WStr SubAnimName(int, bool localized = true);

    // The custom attributes added to this animatable; null until the first is added.
    ICustAttribContainer* GetCustAttribContainer() { return custAttribs_.get(); }
    // The container, made when there is none.
    ICustAttribContainer* AllocCustAttribContainer();

    // The animatable's handle (0 for null); the same for the object's whole life, never reused.
    static AnimHandle GetHandleByAnim(Animatable* anim);
    // The animatable of a handle, or null once it is gone (or for a handle never given).
    static Animatable* GetAnimByHandle(AnimHandle handle);

    // Flags of the host's bookkeeping (A_MOD_BEING_EDITED, A_DEPENDENCY_TEST, ...).
    void SetAFlag(DWORD mask) { aflags_ |= mask; }
    void ClearAFlag(DWORD mask) { aflags_ &= ~mask; }
    bool TestAFlag(DWORD mask) const { return (aflags_ & mask) != 0; }

private:
    struct CustAttribContainerDeleter {
        void operator()(ICustAttribContainer* c) const;
    };
    std::unique_ptr<ICustAttribContainer, CustAttribContainerDeleter> custAttribs_;
    DWORD aflags_ = 0;
};

// Reference notices: a target tells the makers that hear it (its dependents) that it changed; each
// maker answers through NotifyRefChanged and, unless it answers REF_STOP, passes the notice on to its
// own dependents. Within one notice a target passes each message and part on once, so circles of
// references end. A maker hears a target from ListenTo (or ReplaceReference) until StopListening, its
// own end or the target's; the end of a target is told as REFMSG_TARGET_DELETED.
class ZKERNEL_EXPORT ReferenceMaker : public Animatable {
public:
    ReferenceMaker() = default;
    ~ReferenceMaker() override;
    // Deletes the object; a target that something still holds stays alive.
    virtual void DeleteMe();

    // The numbered references the object holds (parameter blocks, sub-objects).
    virtual int NumRefs() { return 0; }
    virtual ReferenceTarget* GetReference(int) { return nullptr; }
    virtual void SetReference(int, ReferenceTarget*) {}
    // Sets reference `which` and hears the new target instead of the old one.
    RefResult ReplaceReference(int which, ReferenceTarget* target);

    // A target this maker hears changed; `partID` may be changed for the notice passed on.
    virtual RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* hTarget, PartID& partID,
                                       RefMessage message, BOOL propagate);

    // Hearing a target's notices; each ListenTo is undone by one StopListening.
    void ListenTo(ReferenceTarget* target);
    void StopListening(ReferenceTarget* target);

    // Saving with the scene: the object writes its own chunks; the host saves its references (those
    // SpecifySaveReferences gives) and hands them back through SetReference before Load runs.
    virtual IOResult Save(ISave* isave);
    virtual IOResult Load(ILoad* iload);
    // The references saved with the object; by default every reference as GetReference answers it.
    virtual bool SpecifySaveReferences(ReferenceSaveManager& manager);

private:
    friend class ReferenceTarget;
    std::vector<ReferenceTarget*> heard_;
};

class ZKERNEL_EXPORT ReferenceTarget : public ReferenceMaker {
public:
    ~ReferenceTarget() override;
    void DeleteMe() override;
    int NumDependents() const { return dependents_; }
    // Deletes the target when nothing holds it any more (a target made and then not used); a held
    // target, or one owned elsewhere, stays.
    void MaybeAutoDelete();
    // A new object equal to this one, owned by the caller; null for classes that cannot be copied.
    virtual ReferenceTarget* Clone() { return nullptr; }
    // The copy made within a copy of several objects: what they share stays shared among the copies
    // (RemapDir). The default copies as Clone() does.
    virtual ReferenceTarget* Clone(RemapDir& remap);
    // What every copy takes over from its source (custom attributes are not copied here).
    void BaseClone(ReferenceTarget* from, ReferenceTarget* to, RemapDir& remap);

    // Tells the makers that hear this target; `sclass` limits it to makers of that super class.
    RefResult NotifyDependents(const Interval& changeInt, PartID partID, RefMessage message,
                               SClass_ID sclass = NOTIFY_ALL, BOOL propagate = TRUE,
                               ReferenceTarget* hTarget = nullptr);
    // The makers that hear this target, each once.
    std::vector<ReferenceMaker*> Listeners() const;

protected:
    // Objects owned elsewhere (scene nodes) survive their last holder.
    virtual bool DeletedWhenUnreferenced() const { return true; }

private:
    template <class T>
    friend class RefHolder;
    template <class T>
    friend class RefWatch;
    void AddDependent() { ++dependents_; }
    // Deletes the target when this was the last holder.
    void RemoveDependent();
    void AddWatcher(ReferenceTarget** link) { watchers_.push_back(link); }
    void RemoveWatcher(ReferenceTarget** link);
    friend class ReferenceMaker;

    int dependents_ = 0;
    std::vector<ReferenceTarget**> watchers_;
    std::vector<ReferenceMaker*> listeners_; // one entry per ListenTo
};

// The host's dependency test: whether `maker` depends on `target`, that is whether a notice of the target
// reaches it (through the makers that hear the target, and theirs). Clears and then reads the maker's
// A_DEPENDENCY_TEST flag.
ZKERNEL_EXPORT bool DependsOn(ReferenceMaker* maker, ReferenceTarget* target);

// The references of one object as the scene saves them: slots may be emptied or replaced.
class ZKERNEL_EXPORT ReferenceSaveManager {
public:
    explicit ReferenceSaveManager(ReferenceMaker& maker);
    int NumRefs() const { return static_cast<int>(refs_.size()); }
    ReferenceTarget* GetReference(int i) const;
    // False for a slot outside the list.
    bool ReplaceReferenceSlot(int i, ReferenceTarget* target);

private:
    std::vector<ReferenceTarget*> refs_;
};

// A copy of several objects that refer to one another: each source is copied once, and the copies
// refer to the copies.
class ZKERNEL_EXPORT RemapDir {
public:
    RemapDir() = default;
    RemapDir(const RemapDir&) = delete;
    RemapDir& operator=(const RemapDir&) = delete;
    // The copy of `from` made within this copy, made now when there is none; null for null.
    ReferenceTarget* CloneRef(ReferenceTarget* from);
    // The copy already made of `from`, or null.
    ReferenceTarget* FindMapping(ReferenceTarget* from) const;
    void AddEntry(ReferenceTarget* from, ReferenceTarget* to);

private:
    std::vector<std::pair<ReferenceTarget*, ReferenceTarget*>> map_;
};

// A counted reference: keeps the target alive while held.
template <class T>
class RefHolder {
public:
    RefHolder() = default;
    RefHolder(T* target) { Reset(target); }
    RefHolder(const RefHolder& other) { Reset(other.get()); }
    RefHolder& operator=(const RefHolder& other) {
        Reset(other.get());
        return *this;
    }
    RefHolder& operator=(T* target) {
        Reset(target);
        return *this;
    }
    ~RefHolder() { Reset(nullptr); }

    void Reset(T* target) {
        if (target == target_)
            return;
        if (target)
            static_cast<ReferenceTarget*>(target)->AddDependent();
        T* old = std::exchange(target_, target);
        if (old)
            static_cast<ReferenceTarget*>(old)->RemoveDependent();
    }
    T* get() const { return target_; }
    T* operator->() const { return target_; }
    explicit operator bool() const { return target_ != nullptr; }

private:
    T* target_ = nullptr;
};

// A non-owning reference that becomes null when its target is deleted.
template <class T>
class RefWatch {
public:
    RefWatch() = default;
    RefWatch(T* target) { Reset(target); }
    RefWatch(const RefWatch& other) { Reset(other.get()); }
    RefWatch& operator=(const RefWatch& other) {
        Reset(other.get());
        return *this;
    }
    ~RefWatch() { Reset(nullptr); }

    void Reset(T* target) {
        if (link_)
            link_->RemoveWatcher(&link_);
        link_ = target;
        if (link_)
            link_->AddWatcher(&link_);
    }
    T* get() const { return static_cast<T*>(link_); }

private:
    ReferenceTarget* link_ = nullptr;
};

// A private copy of the object and what it refers to, through one remap directory so that what the
// parts share stays shared among the copies; the caller owns it.
template <class T>
T* CloneRefHierarchy(T* target) {
    if (!target)
        return nullptr;
    RemapDir remap;
    return static_cast<T*>(remap.CloneRef(target));
}
