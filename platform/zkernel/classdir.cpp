/*
 * Keeps one ordered list of class descriptors and answers searches over it by id, name, superclass
 * or position. A class from a deferred module is listed through a placeholder: FindClass and
 * FindClassByName pass their match through Resolve, which runs the loader, while Lookup, ClassesOf
 * and At return the listed descriptor as it is. Host descriptors enter and leave the list with
 * their own lifetime.
 */
#include "platform/zkernel/classdir.h"

#include "platform/zarnutil/textcase.h"

#include <algorithm>

ClassDirectory& ClassDirectory::Get() {
    // Built on first use, so a HostClassDesc with static storage can register from its constructor
    // whatever the initialisation order. The directory is then complete before that descriptor is,
    // and so is destroyed after it.
    static ClassDirectory directory;
    return directory;
}

void ClassDirectory::AddClass(ClassDesc* cd, int module) {
    // This tests whether the optional holds a value, not the number in it, so a host class with
    // module -1 counts as listed.
    if (!cd || ModuleOf(cd))
        return;
    entries_.push_back({cd, module});
}

void ClassDirectory::RemoveClass(ClassDesc* cd) {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.cd == cd; }),
        entries_.end());
}

void ClassDirectory::RemoveModule(int module) {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.module == module; }),
        entries_.end());
}

void ClassDirectory::AddDeferredClass(ClassDesc* placeholder, int module) {
    if (!placeholder || ModuleOf(placeholder))
        return;
    entries_.push_back({placeholder, module, true});
}

void ClassDirectory::ReplaceClass(ClassDesc* placeholder, ClassDesc* loaded) {
    for (auto& e : entries_) {
        if (e.cd == placeholder) {
            e.cd = loaded;
            // With the flag cleared, Resolve returns the loaded class without calling the loader
            // again.
            e.deferred = false;
        }
    }
}

ClassDesc* ClassDirectory::Resolve(ClassDesc* cd) const {
    // A descriptor that is unlisted, already loaded, or deferred while no loader is set comes back
    // unchanged.
    const bool deferred = std::any_of(entries_.begin(), entries_.end(),
                                      [&](const Entry& e) { return e.cd == cd && e.deferred; });
    // The loader changes the entries: nothing of them is held across the call.
    return deferred && loader_ ? loader_(cd) : cd;
}

std::optional<ClassDirectory::ClassEntry> ClassDirectory::Lookup(SClass_ID superClass,
                                                                 Class_ID classId) const {
    // The first match in list order wins. A placeholder is matched by the ids it reports itself,
    // so they must equal those of the class it stands for.
    for (const auto& e : entries_) {
        if (e.cd->SuperClassID() == superClass && e.cd->ClassID() == classId)
            return ClassEntry{e.cd, e.module, !e.deferred};
    }
    return std::nullopt;
}

ClassDesc* ClassDirectory::FindClass(SClass_ID superClass, Class_ID classId) const {
    const auto entry = Lookup(superClass, classId);
    return entry ? Resolve(entry->cd) : nullptr;
}

ClassDesc* ClassDirectory::FindClassByName(const MCHAR* name) const {
    if (!name)
        return nullptr;
    // The search returns straight from Resolve, because the loader may change the list and
    // invalidate this loop's iterator.
    for (const auto& e : entries_) {
        const MCHAR* internal = e.cd->InternalName();
        if ((internal && ZarnSDK::Util::EqualsNoCase(internal, name)) ||
            ZarnSDK::Util::EqualsNoCase(e.cd->ClassName(), name))
            return Resolve(e.cd);
    }
    return nullptr;
}

std::vector<ClassDesc*> ClassDirectory::ClassesOf(SClass_ID superClass) const {
    std::vector<ClassDesc*> result;
    for (const auto& e : entries_) {
        if (e.cd->SuperClassID() == superClass)
            result.push_back(e.cd);
    }
    return result;
}

ClassDesc* ClassDirectory::At(int i) const {
    return (i >= 0 && i < Count()) ? entries_[static_cast<size_t>(i)].cd : nullptr;
}

std::optional<int> ClassDirectory::ModuleOf(ClassDesc* cd) const {
    for (const auto& e : entries_) {
        if (e.cd == cd)
            return e.module;
    }
    return std::nullopt;
}

HostClassDesc::HostClassDesc(const MCHAR* name, const MCHAR* internalName, const MCHAR* category,
                             SClass_ID superClass, Class_ID classId, Factory create)
    : name_(name), internalName_(internalName), category_(category), superClass_(superClass),
      classId_(classId), create_(create) {
    ClassDirectory::Get().AddClass(this);
}

HostClassDesc::~HostClassDesc() {
    ClassDirectory::Get().RemoveClass(this);
}
