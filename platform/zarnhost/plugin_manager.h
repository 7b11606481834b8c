#pragma once
// Loads plug-in modules from plug-in folders and keeps them until the host ends.

#include "platform/zarnhost/deferred_classes.h"
#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/plugapi.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zarnhost {

struct PluginClass {
    ClassDesc* desc = nullptr;
    std::string name;
    std::string category;
    SClass_ID superClass = 0;
    Class_ID classId;
};

struct PluginModule {
    std::filesystem::path path;
    std::string description;
    bool autoDefer = false;
    // Not loaded yet: its classes are placeholders until one is asked for.
    bool deferred = false;
    std::vector<PluginClass> classes;
};

struct PluginFailure {
    std::filesystem::path path;
    std::string reason;
};

// True for the host's plug-in module file extensions (".zqe", ".zqu", ...).
bool IsPluginModuleFile(const std::filesystem::path& path);

class PluginManager {
public:
    PluginManager() = default;
    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;
    // Closes what the modules show (their utility, their command modes), runs LibShutdown of every
    // initialised module, last loaded first, runs the before-unload step, takes back every callback into
    // a module still registered with the host, and then unloads them.
    ~PluginManager();

    // What the host does once the modules are shut down and before it unloads them: destroy the windows
    // their code runs.
    void SetBeforeUnload(std::function<void()> step) { beforeUnload_ = std::move(step); }
    // A check every module must pass before it is opened (the host's signed-modules mode).
    void SetModuleCheck(std::function<bool(const std::filesystem::path&)> check) { check_ = std::move(check); }

    // Loads every plug-in module file of the folder, in name order. Returns the number loaded.
    int LoadFolder(const std::filesystem::path& folder);
    // Loads one module; on failure records the reason, unloads it and returns false. The classes of a
    // loaded module join the host's class directory (numbered by module) until the manager ends.
    // With a class cache, a module that may be deferred and is listed there unchanged is not loaded:
    // placeholders of its classes join the directory, and asking for one loads the module.
    bool LoadModule(const std::filesystem::path& path);

    // Turns deferred loading on: the file keeps the class lists of the modules that may be deferred.
    // A cache that cannot be read is reported and every module loads.
    void SetClassCache(std::filesystem::path file);
    // Writes the class lists of the modules that may be deferred; false with the reason on failure.
    bool SaveClassCache(std::string& error) const;
    // Loads a deferred module now: its classes replace their placeholders, each announced to the
    // host's notifications (NOTIFY_CLASSDESC_REPLACED). True when it is loaded.
    bool LoadDeferred(size_t module);
    // Told of each deferred module once it is loaded.
    void SetOnDeferredLoad(std::function<void(const PluginModule&)> told) {
        onDeferredLoad_ = std::move(told);
    }

    const std::vector<PluginModule>& Modules() const { return modules_; }
    const std::vector<PluginFailure>& Failures() const { return failures_; }

    // The descriptor of a loaded class, or null.
    ClassDesc* FindClass(SClass_ID superClass, Class_ID classId) const;
    std::vector<ClassDesc*> ClassesOf(SClass_ID superClass) const;

private:
    struct Handle {
        void* dl = nullptr;
        HINSTANCE base = nullptr; // the module's load address: what ModuleHandleOf answers for its code
        LibShutdownFn shutdown = nullptr;
        bool loading = false;
        bool failed = false;
        // For the class cache: what a module that may be deferred was when its classes were listed.
        std::optional<CachedModule> record;
        std::vector<std::unique_ptr<DeferredClassDesc>> placeholders;
    };
    // A module opened, initialised and listed, not yet part of the manager.
    struct Opened {
        Handle handle;
        PluginModule module;
    };
    bool Fail(const std::filesystem::path& path, std::string reason, void* dl);
    bool Open(const std::filesystem::path& path, Opened& opened);
    void AddDeferred(const CachedModule& cached);
    ClassDesc* LoadFor(ClassDesc* placeholder);

    std::vector<PluginModule> modules_;
    std::vector<Handle> handles_;
    std::vector<size_t> loadOrder_;
    std::vector<PluginFailure> failures_;
    std::optional<std::filesystem::path> cacheFile_;
    std::vector<CachedModule> cache_;
    std::function<void(const PluginModule&)> onDeferredLoad_;
    std::function<void()> beforeUnload_;
    std::function<bool(const std::filesystem::path&)> check_;
};

} // namespace zarnhost
