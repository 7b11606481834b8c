#pragma once
// Modules loaded on first use: what the host remembers of such a module between runs (its class list,
// in a cache file), and the placeholder descriptor that stands for each of its classes until then.

#include "platform/zkernel/classdesc.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zarnhost {

struct CachedClass {
    std::u16string name;
    std::u16string category;
    std::u16string internalName;
    bool hasInternalName = false;
    int isPublic = 1;
    SClass_ID superClass = 0;
    Class_ID classId;
};

// A module as it was when its classes were listed: a changed file is listed anew.
struct CachedModule {
    std::filesystem::path path; // canonical
    std::uintmax_t size = 0;
    std::int64_t modified = 0; // nanoseconds of the file clock
    std::string description;
    std::vector<CachedClass> classes;
};

// The file's size and modification time; false when it cannot be read.
bool StampModule(const std::filesystem::path& path, CachedModule& module);
CachedClass DescribeClass(ClassDesc& cd);

// A missing cache is an empty one. A malformed one answers false with the reason, and nothing.
bool ReadClassCache(const std::filesystem::path& file, std::vector<CachedModule>& modules,
                    std::string& error);
// Through a temporary file in the cache's folder, so a failed write keeps the old cache.
bool WriteClassCache(const std::filesystem::path& file, const std::vector<CachedModule>& modules,
                     std::string& error);

// Answers what the listing needs from the cache; whatever needs the class itself (creating an object,
// its interfaces) loads the module through the class directory and goes to the loaded class.
class DeferredClassDesc : public ClassDesc2 {
public:
    explicit DeferredClassDesc(CachedClass info) : info_(std::move(info)) {}

    // The loaded class, loading its module when it is not yet; null when that failed.
    ClassDesc* Loaded();
    void SetLoaded(ClassDesc* loaded) { loaded_ = loaded; }
    bool IsLoaded() const { return loaded_ != nullptr; }

    int IsPublic() override { return loaded_ ? loaded_->IsPublic() : info_.isPublic; }
    void* Create(BOOL loading = FALSE) override;
    const MCHAR* ClassName() override { return loaded_ ? loaded_->ClassName() : info_.name.c_str(); }
    SClass_ID SuperClassID() override { return info_.superClass; }
    Class_ID ClassID() override { return info_.classId; }
    const MCHAR* Category() override { return loaded_ ? loaded_->Category() : info_.category.c_str(); }
    const MCHAR* InternalName() override;
    HINSTANCE HInstance() override { return loaded_ ? loaded_->HInstance() : nullptr; }
    int NumFPInterfaces() override { return Loaded() ? loaded_->NumFPInterfaces() : 0; }
    FPInterface* GetFPInterface(int i) override { return Loaded() ? loaded_->GetFPInterface(i) : nullptr; }
    int NumActionTables() override { return loaded_ ? loaded_->NumActionTables() : 0; }
    ActionTable* GetActionTable(int i) override { return loaded_ ? loaded_->GetActionTable(i) : nullptr; }

private:
    CachedClass info_;
    ClassDesc* loaded_ = nullptr;
};

} // namespace zarnhost
