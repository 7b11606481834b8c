/*
 * Loads plug-in modules as shared libraries and registers their classes with the class directory.
 * A module is either opened at once or, when the class cache has a matching record, entered with
 * placeholder classes and opened when one of them is needed. The lists modules_ and handles_ grow
 * together, and a module's index in them is also its number in the class directory. loadOrder_
 * holds the indices of the opened modules, which the destructor closes in reverse. SetClassCache
 * must come before loading for the cache to have an effect, and SaveClassCache after it.
 */
#include "platform/zarnhost/plugin_manager.h"

#include "platform/zarnutil/utf.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/modulehooks.h"
#include "platform/zkernel/notify.h"
#include "platform/zresources/resources.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace zarnhost {

namespace {

constexpr std::array<std::string_view, 24> kPluginExtensions = {
    ".zqz", ".zqu", ".zqo", ".zqm", ".zqc", ".zqi", ".zqt", ".zqe", ".zqv", ".zqk", ".zqb", ".zqf",
    ".zqr", ".zqh", ".zqn", ".zqa", ".zqs", ".zqy", ".zqx", ".zwf", ".zwi", ".zws", ".zkt", ".zhx"};

std::string Utf8(const MCHAR* s) { return s ? ZarnSDK::Util::Utf16ToUtf8(s) : std::string(); }

// Gives null when the module does not export the name, which is how optional entry points are told
// apart.
template <typename Fn>
Fn Symbol(void* dl, const char* name) {
    return reinterpret_cast<Fn>(dlsym(dl, name));
}

constexpr const char* kUntrusted = "not signed by a publisher this machine trusts";

char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

// Compares the extension without regard to ASCII case, so "Tool.ZQM" counts as a plug-in.
bool IsPluginModuleFile(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ToLower);
    return std::find(kPluginExtensions.begin(), kPluginExtensions.end(), ext) != kPluginExtensions.end();
}

PluginManager::~PluginManager() {
    // The loader installed by AddDeferred captures this manager, so it is taken out first and a
    // class lookup during the teardown cannot open another module.
    if (std::any_of(handles_.begin(), handles_.end(),
                    [](const Handle& h) { return !h.placeholders.empty(); }))
        ClassDirectory::Get().SetDeferredLoader(nullptr);
    for (auto it = loadOrder_.rbegin(); it != loadOrder_.rend(); ++it)
        ZarnSDK::CloseModuleUI(handles_[*it].base);
    // The host forgets a module's classes before the module goes.
    for (size_t i = 0; i < handles_.size(); ++i)
        ClassDirectory::Get().RemoveModule(static_cast<int>(i));
    for (auto it = loadOrder_.rbegin(); it != loadOrder_.rend(); ++it) {
        if (handles_[*it].shutdown)
            handles_[*it].shutdown();
    }
    // The module list holds raw pointers to class descriptors that live in the modules, so it is
    // emptied while these are still mapped.
    modules_.clear();
    if (beforeUnload_)
        beforeUnload_();
    // Code of an unloaded module must never be called: whatever still points into one goes first.
    for (auto it = loadOrder_.rbegin(); it != loadOrder_.rend(); ++it)
        ZarnSDK::ReleaseModuleHooks(handles_[*it].base);
    // A loop of its own, so that the hooks of all modules are released before the first one is
    // unmapped.
    for (auto it = loadOrder_.rbegin(); it != loadOrder_.rend(); ++it)
        dlclose(handles_[*it].dl);
}

int PluginManager::LoadFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec) && IsPluginModuleFile(entry.path()))
            files.push_back(entry.path());
    }
    if (ec) {
        failures_.push_back({folder, "plug-in folder cannot be read: " + ec.message()});
        return 0;
    }
    // Directory order is unspecified; sorting makes the load order, and with it the module
    // numbers, the same from run to run.
    std::sort(files.begin(), files.end());
    int loaded = 0;
    // Modules entered from the class cache count as loaded too, and one failure does not stop the
    // rest.
    for (const auto& file : files)
        loaded += LoadModule(file) ? 1 : 0;
    return loaded;
}

// Closes the library if there is one, prints and records the reason, and returns false so that
// callers can return the call itself. Pass null for dl when nothing has been opened yet.
bool PluginManager::Fail(const std::filesystem::path& path, std::string reason, void* dl) {
    if (dl)
        dlclose(dl);
    std::fprintf(stderr, "zarnhost: plug-in %s not loaded: %s\n", path.c_str(), reason.c_str());
    failures_.push_back({path, std::move(reason)});
    return false;
}

// Opens one module and fills opened, without touching the manager's module lists or the class
// directory; LoadModule and LoadDeferred each enter the result in their own way.
bool PluginManager::Open(const std::filesystem::path& path, Opened& opened) {
    if (check_ && !check_(path))
        return Fail(path, kUntrusted, nullptr);
    // RTLD_NOW makes unresolved symbols fail here instead of at some later call, and RTLD_LOCAL
    // keeps one module's symbols from being used to resolve another's.
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        const char* err = dlerror();
        return Fail(path, std::string("cannot be opened: ") + (err ? err : "unknown error"), nullptr);
    }

    const auto description = Symbol<LibDescriptionFn>(dl, "LibDescription");
    const auto numberClasses = Symbol<LibNumberClassesFn>(dl, "LibNumberClasses");
    const auto classDesc = Symbol<LibClassDescFn>(dl, "LibClassDesc");
    const auto version = Symbol<LibVersionFn>(dl, "LibVersion");
    for (const auto& [fn, name] : {std::pair<bool, const char*>{description != nullptr, "LibDescription"},
                                   {numberClasses != nullptr, "LibNumberClasses"},
                                   {classDesc != nullptr, "LibClassDesc"},
                                   {version != nullptr, "LibVersion"}}) {
        if (!fn)
            return Fail(path, std::string("missing entry point ") + name, dl);
    }
    ULONG sdk = 0;
    // The version is asked for before any other entry point is called, and it must match exactly:
    // a module built for another SDK never gets as far as LibInitialize.
    try {
        sdk = version();
    } catch (const std::exception& e) {
        return Fail(path, std::string("LibVersion failed: ") + e.what(), dl);
    }
    if (sdk != ZARN_SDK_VERSION) {
        char text[96];
        std::snprintf(text, sizeof text, "built for SDK version 0x%lx, the host is 0x%lx", sdk, ZARN_SDK_VERSION);
        return Fail(path, text, dl);
    }

    // These three are optional. Without LibInitialize the module counts as initialised, and
    // without CanAutoDefer it is not deferred.
    const auto initialize = Symbol<LibInitializeFn>(dl, "LibInitialize");
    const auto shutdown = Symbol<LibShutdownFn>(dl, "LibShutdown");
    const auto autoDefer = Symbol<CanAutoDeferFn>(dl, "CanAutoDefer");
    try {
        if (initialize && !initialize())
            return Fail(path, "LibInitialize failed", dl);
    } catch (const std::exception& e) {
        return Fail(path, std::string("LibInitialize failed: ") + e.what(), dl);
    }

    PluginModule module;
    module.path = path;
    try {
        module.description = Utf8(description());
        module.autoDefer = autoDefer && autoDefer() != 0;
        const int count = numberClasses();
        for (int i = 0; i < count; ++i) {
            ClassDesc* desc = classDesc(i);
            if (!desc)
                continue;
            module.classes.push_back({desc, Utf8(desc->ClassName()), Utf8(desc->Category()),
                                      desc->SuperClassID(), desc->ClassID()});
        }
    } catch (const std::exception& e) {
        // The module has been initialised by now, so it gets its shutdown call before the library
        // is closed.
        if (shutdown)
            shutdown();
        return Fail(path, std::string("threw while listing its classes: ") + e.what(), dl);
    }
    opened.handle.dl = dl;
    // Any address inside the module identifies it, and LibVersion is known to exist at this point.
    opened.handle.base = ZarnSDK::ModuleHandleOf(reinterpret_cast<const void*>(version));
    opened.handle.shutdown = shutdown;
    // Only modules that allow deferring get a cache record. If the file cannot be stamped there is
    // no record either, and the next run opens the module in full.
    if (module.autoDefer) {
        CachedModule record;
        if (StampModule(path, record)) {
            record.description = module.description;
            for (const auto& c : module.classes)
                record.classes.push_back(DescribeClass(*c.desc));
            opened.handle.record = std::move(record);
        }
    }
    opened.module = std::move(module);
    return true;
}

bool PluginManager::LoadModule(const std::filesystem::path& path) {
    if (cacheFile_) {
        CachedModule now;
        if (StampModule(path, now)) {
            for (const auto& cached : cache_) {
                // Path, size and modification time must all agree; a plug-in file that was
                // replaced falls through to a full load, which describes its classes afresh.
                if (cached.path == now.path && cached.size == now.size && cached.modified == now.modified) {
                    // The check runs here as well, since no library is opened on this path and
                    // placeholders would otherwise appear for a refused file.
                    if (check_ && !check_(path))
                        return Fail(path, kUntrusted, nullptr);
                    AddDeferred(cached);
                    return true;
                }
            }
        }
    }
    Opened opened;
    if (!Open(path, opened))
        return false;
    // Taken before the lists grow, so it equals the index that the new entries get below.
    const int number = static_cast<int>(handles_.size());
    for (const auto& c : opened.module.classes)
        ClassDirectory::Get().AddClass(c.desc, number);
    modules_.push_back(std::move(opened.module));
    handles_.push_back(std::move(opened.handle));
    loadOrder_.push_back(handles_.size() - 1);
    return true;
}

// Enters a module from its cache record alone. It gets no loadOrder_ entry, so the destructor
// makes no calls into it unless LoadDeferred opens it later.
void PluginManager::AddDeferred(const CachedModule& cached) {
    const int number = static_cast<int>(handles_.size());
    PluginModule module;
    module.path = cached.path;
    module.description = cached.description;
    module.autoDefer = true;
    module.deferred = true;
    Handle handle;
    // Keeping the record lets SaveClassCache write the module again even if it is never opened in
    // this run.
    handle.record = cached;
    for (const auto& c : cached.classes) {
        auto placeholder = std::make_unique<DeferredClassDesc>(c);
        module.classes.push_back({placeholder.get(), ZarnSDK::Util::Utf16ToUtf8(c.name),
                                  ZarnSDK::Util::Utf16ToUtf8(c.category), c.superClass, c.classId});
        ClassDirectory::Get().AddDeferredClass(placeholder.get(), number);
        // The handle owns the placeholder; the module list and the class directory were given the
        // plain pointer.
        handle.placeholders.push_back(std::move(placeholder));
    }
    modules_.push_back(std::move(module));
    handles_.push_back(std::move(handle));
    ClassDirectory::Get().SetDeferredLoader([this](ClassDesc* placeholder) { return LoadFor(placeholder); });
}

// Opens the module behind a placeholder and returns the real class. The placeholder itself comes
// back when it is unknown here, when loading fails, or when the opened module does not have that
// class.
ClassDesc* PluginManager::LoadFor(ClassDesc* placeholder) {
    for (size_t i = 0; i < handles_.size(); ++i) {
        for (const auto& p : handles_[i].placeholders) {
            if (p.get() != placeholder)
                continue;
            LoadDeferred(i);
            return p->IsLoaded() ? p->Loaded() : placeholder;
        }
    }
    return placeholder;
}

bool PluginManager::LoadDeferred(size_t index) {
    if (index >= handles_.size())
        return false;
    // Asking again for an open module succeeds without work. A module that failed is not tried
    // twice, and a request made while it is still loading gets false instead of opening it again.
    if (handles_[index].dl || handles_[index].failed || handles_[index].loading)
        return handles_[index].dl != nullptr;
    // The path is copied, and the handle is looked up only after Open, because module code runs in
    // between and a list that grew would leave references dangling.
    const std::filesystem::path path = modules_[index].path;
    Opened opened;
    handles_[index].loading = true;
    const bool ok = Open(path, opened);
    Handle& handle = handles_[index];
    handle.loading = false;
    if (!ok) {
        handle.failed = true;
        return false;
    }
    handle.dl = opened.handle.dl;
    handle.base = opened.handle.base;
    handle.shutdown = opened.handle.shutdown;
    if (opened.handle.record)
        handle.record = std::move(opened.handle.record);
    loadOrder_.push_back(index);

    std::vector<ClassDescReplaced> replaced;
    for (const auto& c : opened.module.classes) {
        DeferredClassDesc* placeholder = nullptr;
        for (const auto& p : handle.placeholders) {
            // Classes are matched by superclass and class id. Skipping placeholders already filled
            // lets two classes with equal ids each take their own.
            if (!p->IsLoaded() && p->SuperClassID() == c.superClass && p->ClassID() == c.classId)
                placeholder = p.get();
        }
        if (placeholder) {
            placeholder->SetLoaded(c.desc);
            ClassDirectory::Get().ReplaceClass(placeholder, c.desc);
            replaced.push_back({placeholder, c.desc});
        } else {
            // A class that the cache record did not list is added under the same module number, so
            // RemoveModule covers it too.
            ClassDirectory::Get().AddClass(c.desc, static_cast<int>(index));
        }
    }
    PluginModule& module = modules_[index];
    module.description = opened.module.description;
    module.autoDefer = opened.module.autoDefer;
    module.deferred = false;
    module.classes = std::move(opened.module.classes);
    if (onDeferredLoad_)
        onDeferredLoad_(module);
    // Announced once every class of the module is in place, so a listener finds its neighbours too.
    for (auto& r : replaced)
        BroadcastNotification(NOTIFY_CLASSDESC_REPLACED, &r);
    return true;
}

void PluginManager::SetClassCache(std::filesystem::path file) {
    std::string error;
    if (!ReadClassCache(file, cache_, error))
        std::fprintf(stderr, "zarnhost: plug-in class cache %s not used: %s\n", file.c_str(), error.c_str());
    // Set even when reading failed, so that SaveClassCache can write a fresh file.
    cacheFile_ = std::move(file);
}

bool PluginManager::SaveClassCache(std::string& error) const {
    if (!cacheFile_) {
        error = "no class cache was set";
        return false;
    }
    std::vector<CachedModule> records;
    // Records come from the modules entered in this run, not from the cache as read, so plug-ins
    // that are gone drop out of the file.
    for (const auto& h : handles_) {
        if (h.record)
            records.push_back(*h.record);
    }
    return WriteClassCache(*cacheFile_, records, error);
}

// The first module in number order wins when two have the same class. For a deferred module the
// result is the placeholder, and the search does not open the module.
ClassDesc* PluginManager::FindClass(SClass_ID superClass, Class_ID classId) const {
    for (const auto& module : modules_) {
        for (const auto& c : module.classes) {
            if (c.superClass == superClass && c.classId == classId)
                return c.desc;
        }
    }
    return nullptr;
}

std::vector<ClassDesc*> PluginManager::ClassesOf(SClass_ID superClass) const {
    std::vector<ClassDesc*> result;
    for (const auto& module : modules_) {
        for (const auto& c : module.classes) {
            if (c.superClass == superClass)
                result.push_back(c.desc);
        }
    }
    return result;
}

} // namespace zarnhost
