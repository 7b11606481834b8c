#pragma once
// The host's directory of known classes: the host's own and those of the loaded plug-in modules.

#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/zkernel_export.h"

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

    ClassDesc* FindClass(SClass_ID superClass, Class_ID classId) const;
    // The class whose internal name or class name matches, ignoring case; null when none.
    ClassDesc* FindClassByName(const MCHAR* name) const;
    std::vector<ClassDesc*> ClassesOf(SClass_ID superClass) const;
    int Count() const { return static_cast<int>(entries_.size()); }
    ClassDesc* At(int i) const;
    // The module that brought the class (-1 for the host's own); nothing when the class is not listed.
    std::optional<int> ModuleOf(ClassDesc* cd) const;

private:
    struct Entry {
        ClassDesc* cd;
        int module;
    };
    std::vector<Entry> entries_;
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
