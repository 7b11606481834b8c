#include "platform/zarnhost/plugin_manager.h"

#include "platform/zarnutil/utf.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/modulehooks.h"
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

template <typename Fn>
Fn Symbol(void* dl, const char* name) {
    return reinterpret_cast<Fn>(dlsym(dl, name));
}

char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

bool IsPluginModuleFile(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ToLower);
    return std::find(kPluginExtensions.begin(), kPluginExtensions.end(), ext) != kPluginExtensions.end();
}

PluginManager::~PluginManager() {
    for (auto it = handles_.rbegin(); it != handles_.rend(); ++it)
        ZarnSDK::CloseModuleUI(it->base);
    // The host forgets a module's classes before the module goes.
    for (size_t i = 0; i < handles_.size(); ++i)
        ClassDirectory::Get().RemoveModule(static_cast<int>(i));
    for (auto it = handles_.rbegin(); it != handles_.rend(); ++it) {
        if (it->shutdown)
            it->shutdown();
    }
    modules_.clear();
    if (beforeUnload_)
        beforeUnload_();
    // Code of an unloaded module must never be called: whatever still points into one goes first.
    for (auto it = handles_.rbegin(); it != handles_.rend(); ++it)
        ZarnSDK::ReleaseModuleHooks(it->base);
    for (auto it = handles_.rbegin(); it != handles_.rend(); ++it)
        dlclose(it->dl);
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
    std::sort(files.begin(), files.end());
    int loaded = 0;
    for (const auto& file : files)
        loaded += LoadModule(file) ? 1 : 0;
    return loaded;
}

bool PluginManager::Fail(const std::filesystem::path& path, std::string reason, void* dl) {
    if (dl)
        dlclose(dl);
    std::fprintf(stderr, "zarnhost: plug-in %s not loaded: %s\n", path.c_str(), reason.c_str());
    failures_.push_back({path, std::move(reason)});
    return false;
}

bool PluginManager::LoadModule(const std::filesystem::path& path) {
    if (check_ && !check_(path))
        return Fail(path, "not signed by a publisher this machine trusts", nullptr);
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
        if (shutdown)
            shutdown();
        return Fail(path, std::string("threw while listing its classes: ") + e.what(), dl);
    }
    for (const auto& c : module.classes)
        ClassDirectory::Get().AddClass(c.desc, static_cast<int>(handles_.size()));
    modules_.push_back(std::move(module));
    handles_.push_back({dl, ZarnSDK::ModuleHandleOf(reinterpret_cast<const void*>(version)), shutdown});
    return true;
}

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
