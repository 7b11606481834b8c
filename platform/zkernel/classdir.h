#pragma once
// The host's directory of known classes: the host's own and those of the loaded plug-in modules.

#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/zkernel_export.h"

#include <functional>
#include <optional>
#include <vector>

class ZKERNEL_EXPORT ClassDirectory {
public:
    static ClassDirectory& Get();

    // Adds a class; a descriptor already listed is not listed twice. `module` numbers the plug-in
    // module that brought it, -1 for the host's own classes.
    void AddClass(ClassDesc* cd, int module = -1);
    void RemoveClass(ClassDesc* cd);
    // Removes every class that `module` brought (the module is being unloaded).
    void RemoveModule(int module);

    // A class of a deferred module: `placeholder` stands for it until the module is loaded, which the
    // loader does when the class is asked for by id or name (or created through the placeholder).
    void AddDeferredClass(ClassDesc* placeholder, int module);
    // The loaded class takes the placeholder's place, with its module and position.
    void ReplaceClass(ClassDesc* placeholder, ClassDesc* loaded);
    // Loads the module of a placeholder; answers the loaded class, or the placeholder when it failed.
    using DeferredLoader = std::function<ClassDesc*(ClassDesc* placeholder)>;
    void SetDeferredLoader(DeferredLoader loader) { loader_ = std::move(loader); }
    // The loaded class a descriptor stands for: itself unless it is a placeholder, whose module loads.
    ClassDesc* Resolve(ClassDesc* cd) const;

    // Asking for one class loads its module when it is deferred.
    ClassDesc* FindClass(SClass_ID superClass, Class_ID classId) const;
    // The class whose internal name or class name matches, ignoring case; null when none.
    ClassDesc* FindClassByName(const MCHAR* name) const;
    // What the directory lists of a class, without loading anything: the descriptor (a placeholder
    // while deferred), its module (-1 for the host's own) and whether that module is loaded.
    struct ClassEntry {
        ClassDesc* cd = nullptr;
        int module = -1;
        bool loaded = true;
    };
    std::optional<ClassEntry> Lookup(SClass_ID superClass, Class_ID classId) const;
    // Lists placeholders as they are: what a listing reads of them needs no module.
    std::vector<ClassDesc*> ClassesOf(SClass_ID superClass) const;
    int Count() const { return static_cast<int>(entries_.size()); }
    ClassDesc* At(int i) const;
    // The module that brought the class (-1 for the host's own); nothing when the class is not listed.
    std::optional<int> ModuleOf(ClassDesc* cd) const;

private:
    struct Entry {
        ClassDesc* cd;
        int module;
        bool deferred = false;
    };
    std::vector<Entry> entries_;
    DeferredLoader loader_;
};

// A class of the host itself: listed in the class directory for as long as its descriptor lives.
class ZKERNEL_EXPORT HostClassDesc : public ClassDesc2 {
public:
    using Factory = void* (*)();
    HostClassDesc(const MCHAR* name, const MCHAR* internalName, const MCHAR* category, SClass_ID superClass,
                  Class_ID classId, Factory create);
    ~HostClassDesc() override;

    int IsPublic() override { return 1; }
    void* Create(BOOL) override { return create_ ? create_() : nullptr; }
    const MCHAR* ClassName() override { return name_; }
    const MCHAR* InternalName() override { return internalName_; }
    SClass_ID SuperClassID() override { return superClass_; }
    Class_ID ClassID() override { return classId_; }
    const MCHAR* Category() override { return category_; }

private:
    const MCHAR* name_;
    const MCHAR* internalName_;
    const MCHAR* category_;
    SClass_ID superClass_;
    Class_ID classId_;
    Factory create_;
};
