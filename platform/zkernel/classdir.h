#pragma once
// The host's directory of known classes: the host's own and those of the loaded plug-in modules.

#include "platform/zarnutil/exports.h"
#include "platform/zkernel/classdesc.h"

#include <optional>
#include <vector>

class ZARN_EXPORT ClassDirectory {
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
