/*
 * Loads the installer service's shared library, starts it, and hands its events on to the
 * registered reactors. Initialize loads the library, installs the log callback and the table of
 * event callbacks, and only then calls the service's own start; Uninitialize goes back in reverse
 * and unloads. The service's callbacks are static functions, so they find their wrapper through
 * two process-wide pointers, and an event that finds none is dropped. Entry points are looked up
 * by name at each use, and null means that the service lacks one or is not loaded.
 */
#include "services/setupbridge/installer_api_wrapper.h"

#include "platform/win/services/known_folders.h"
#include "platform/zarnutil/trusted_file.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

namespace Korvell::Installer {

namespace {

// The wrapper whose table the service holds, and the one whose log callback it holds: the callbacks
// carry no wrapper of their own.
std::atomic<InstallerAPIWrapperImpl*> g_registered{nullptr};
std::atomic<InstallerAPIWrapperImpl*> g_logging{nullptr};

// The library is code that runs in the host: only a file no other user could have put there.
std::int32_t TrustedLibrary(const std::string& path) {
    return ZarnSDK::Util::IsTrustedFile(path) ? 0 : kStatusUntrusted;
}

} // namespace

InstallerAPIWrapperImpl& InstallerAPIWrapperImpl::Get() {
    static InstallerAPIWrapperImpl wrapper;
    return wrapper;
}

InstallerAPIWrapperImpl::InstallerAPIWrapperImpl() : pathCheck_(TrustedLibrary) {}

InstallerAPIWrapperImpl::~InstallerAPIWrapperImpl() {
    InstallerAPIWrapperImpl* self = this;
    // Clears the pointer only if it still names this wrapper. A failed exchange overwrites self
    // with the value found, hence the new assignment before the second one.
    g_registered.compare_exchange_strong(self, nullptr);
    self = this;
    g_logging.compare_exchange_strong(self, nullptr);
}

// A path already set is answered as it is. Otherwise the default place is probed by opening the
// file for reading, and an empty path means it could not be opened. Load passes libraryPath_
// itself, so a failed probe leaves it empty and the next Load probes again.
void InstallerAPIWrapperImpl::ResolveLibraryPath(std::string& path) {
    if (!libraryPath_.empty()) {
        path = libraryPath_;
        return;
    }
    path = (ZarnSDK::Win::ProgramFilesFolder() / "Korvell" / "KvTharn" / "V1" / "Setup" / "Quillset.so")
               .string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        path.clear();
    else
        ::close(fd);
}

void InstallerAPIWrapperImpl::SetLibraryPath(const std::string& path) {
    libraryPath_ = path;
}

std::int32_t InstallerAPIWrapperImpl::Load() {
    if (libraryHandle_)
        return 0;
    if (libraryPath_.empty())
        ResolveLibraryPath(libraryPath_);
    if (libraryPath_.empty())
        return kStatusMissing;
    // The file checked is the file loaded: a link changed after the check changes nothing.
    std::error_code gone;
    const std::string file = std::filesystem::canonical(libraryPath_, gone).string();
    if (gone)
        return kStatusMissing;
    if (pathCheck_)
        if (const std::int32_t status = pathCheck_(file); status != 0)
            return status;
    // RTLD_NOW resolves the library's undefined functions here, so a missing one gives
    // kStatusNotLoadable and not a failure at some later call. RTLD_LOCAL keeps its symbols from
    // serving libraries loaded later.
    libraryHandle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    return libraryHandle_ ? 0 : kStatusNotLoadable;
}

bool InstallerAPIWrapperImpl::Unload() {
    if (!libraryHandle_)
        return true;
    const bool released = ::dlclose(libraryHandle_) == 0;
    // Forgotten even if dlclose reports a failure, so GetEntryPoint answers null from here on and
    // a later Load opens the library anew.
    libraryHandle_ = nullptr;
    return released;
}

void* InstallerAPIWrapperImpl::GetEntryPoint(const std::string& name) {
    if (!libraryHandle_ || name.empty())
        return nullptr;
    return ::dlsym(libraryHandle_, name.c_str());
}

std::int32_t InstallerAPIWrapperImpl::Initialize(const char* guid, const char* product, const char* year,
                                                 const char* language) {
    if (const std::int32_t status = Load(); status != 0)
        return status;
    if (auto setLogger = reinterpret_cast<QuillsetSetLogger>(GetEntryPoint("SetLogger"))) {
        // Set before the callback is handed over, so a line logged during that very call already
        // finds its wrapper; g_registered below follows the same order.
        g_logging = this;
        setLogger(&OnLog);
    }
    reactorTable_ = {&OnStateChanged, &OnProgress, &OnFinished, &OnCancelled, &OnClosed};
    if (auto addReactor = reinterpret_cast<QuillsetAddReactor>(GetEntryPoint("AddReactor"))) {
        g_registered = this;
        addReactor(&reactorTable_);
        reactorTableRegistered_ = true;
    }
    // The answer that stands when the library has no "Initialize".
    std::int32_t status = kStatusMissing;
    if (auto initialize = reinterpret_cast<QuillsetInitialize>(GetEntryPoint("Initialize")))
        status = initialize(guid, product, year, language);
    available_ = status == 0;
    // A service that did not start must not call into this library once it is gone.
    if (!available_)
        RemoveReactorTable();
    return status;
}

bool InstallerAPIWrapperImpl::Uninitialize() {
    if (!available_)
        return true;
    auto uninitialize = reinterpret_cast<QuillsetUninitialize>(GetEntryPoint("Uninitialize"));
    if (!uninitialize)
        return false;
    // The service stops first, then the table is withdrawn, then the library is unloaded.
    // RemoveReactorTable has to come before Unload because it looks up "RemoveReactor" in the
    // loaded library.
    const bool answer = uninitialize();
    RemoveReactorTable();
    reactors_.clear();
    available_ = false;
    // Unload stands on the left so that it runs even when the service answered false.
    return Unload() && answer;
}

void InstallerAPIWrapperImpl::Shutdown() {
    if (available_)
        Uninitialize();
    // Without "Uninitialize" the service stays loaded, but it may no longer call into this library.
    RemoveReactorTable();
}

void InstallerAPIWrapperImpl::RemoveReactorTable() {
    if (!reactorTableRegistered_)
        return;
    if (auto removeReactor = reinterpret_cast<QuillsetRemoveReactor>(GetEntryPoint("RemoveReactor")))
        removeReactor(&reactorTable_);
    // Cleared even when the service has no "RemoveReactor", which makes a second call do nothing.
    // Events that still arrive find g_registered null and go nowhere.
    reactorTableRegistered_ = false;
    InstallerAPIWrapperImpl* self = this;
    g_registered.compare_exchange_strong(self, nullptr);
}

void InstallerAPIWrapperImpl::RemoveReactorObject(InstallerReactor* reactor) {
    // The entry is set to null and not erased, so a reactor may remove itself or another from
    // inside an event: the loop in ToReactors keeps valid iterators and skips the nulls.
    std::replace(reactors_.begin(), reactors_.end(), reactor, static_cast<InstallerReactor*>(nullptr));
}

// Nothing thrown while an event is handed on may reach the service, which cannot take it; a listener
// that fails does not keep the event from the others.
template <typename Call>
void InstallerAPIWrapperImpl::ToReactors(Call call) {
    InstallerAPIWrapperImpl* wrapper = g_registered.load();
    if (!wrapper)
        return;
    for (InstallerReactor* reactor : wrapper->reactors_) {
        try {
            if (reactor)
                call(*reactor);
        } catch (...) {
        }
    }
}

void InstallerAPIWrapperImpl::OnLog(const char* category, const char* message) {
    try {
        InstallerAPIWrapperImpl* wrapper = g_logging.load();
        if (wrapper && wrapper->logSink_)
            wrapper->logSink_(category ? category : "", message ? message : "");
    } catch (...) {
    }
}

void InstallerAPIWrapperImpl::OnStateChanged(std::uint32_t state) {
    ToReactors([&](InstallerReactor& r) { r.OnStateChanged(state); });
}

void InstallerAPIWrapperImpl::OnProgress(const QuillsetProgressRecord* record) {
    if (!record)
        return;
    const QuillsetProgressRecord copy = *record;
    // ToReactors catches what the reactors throw, but the texts are converted before it runs and
    // that can throw too, so the conversion needs its own guard.
    try {
        const std::string text = copy.text ? copy.text : "";
        const WStr message = ServiceText(copy.message);
        ToReactors([&](InstallerReactor& r) { r.OnProgress(text, message, copy.current, copy.total); });
    } catch (...) {
    }
}

void InstallerAPIWrapperImpl::OnFinished(const QuillsetResultRecord* record) {
    if (!record)
        return;
    const QuillsetResultRecord copy = *record;
    try {
        const WStr message = ServiceText(copy.message);
        // Converted once, before any reactor is called; the reactors are all given these same
        // lists.
        const std::vector<WStr> installed = ServiceList(copy.installed), failed = ServiceList(copy.failed);
        ToReactors(
            [&](InstallerReactor& r) { r.OnFinished(copy.succeeded != 0, message, installed, failed); });
    } catch (...) {
    }
}

void InstallerAPIWrapperImpl::OnCancelled() {
    ToReactors([](InstallerReactor& r) { r.OnCancelled(); });
}

void InstallerAPIWrapperImpl::OnClosed() {
    ToReactors([](InstallerReactor& r) { r.OnClosed(); });
}

} // namespace Korvell::Installer
