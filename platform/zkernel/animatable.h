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
#include "platform/zkernel/zkernel_export.h"

#include <memory>
#include <utility>
#include <vector>

class BaseInterface;
class IParamBlock2;
class ICustAttribContainer;

using BlockID = short;
// A number for an animatable that no other animatable of this run of the host has, given on first ask.
using AnimHandle = unsigned long long;

// Numbered interfaces that objects answer through Animatable::GetInterface(ULONG).
inline constexpr ULONG I_CONTROLLER = 0x1010;
inline constexpr ULONG I_PARTICLEOBJ = 0x10D0;
inline constexpr ULONG I_SCRIPTEDPLUGIN = 0x11D0;
inline constexpr ULONG I_MULTIMTL = 0x11E0;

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

private:
    struct CustAttribContainerDeleter {
        void operator()(ICustAttribContainer* c) const;
    };
    std::unique_ptr<ICustAttribContainer, CustAttribContainerDeleter> custAttribs_;
};

class ReferenceTarget;

class ZKERNEL_EXPORT ReferenceMaker : public Animatable {
public:
    // Deletes the object; a target that something still holds stays alive.
    virtual void DeleteMe();

    // The numbered references the object holds (parameter blocks, sub-objects).
    virtual int NumRefs() { return 0; }
    virtual ReferenceTarget* GetReference(int) { return nullptr; }
    virtual void SetReference(int, ReferenceTarget*) {}
};

class ZKERNEL_EXPORT ReferenceTarget : public ReferenceMaker {
public:
    ~ReferenceTarget() override;
    void DeleteMe() override;
    int NumDependents() const { return dependents_; }
    // A new object equal to this one, owned by the caller; null for classes that cannot be copied.
    virtual ReferenceTarget* Clone() { return nullptr; }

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

    int dependents_ = 0;
    std::vector<ReferenceTarget**> watchers_;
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

// A private copy of the object and what it refers to; the caller owns it.
template <class T>
T* CloneRefHierarchy(T* target) {
    return target ? static_cast<T*>(target->Clone()) : nullptr;
}
