#pragma once
// The installer service's library, loaded at run time from its fixed folder below the program files,
// and the table of event callbacks handed to it.

#include "platform/Quillset/quillset_api.h"
#include "services/setupbridge/installer_reactor.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Korvell::Installer {

// Statuses of the wrapper's own.
inline constexpr std::int32_t kStatusNotLoadable = 1000; // the library is there but does not load
inline constexpr std::int32_t kStatusMissing = 1001;     // no library, or no "Initialize" in it
inline constexpr std::int32_t kStatusUntrusted = 1002;   // a file that others could have changed

class InstallerAPIWrapperImpl {
public:
    using PathCheck = std::function<std::int32_t(const std::string& path)>;
    using LogSink = std::function<void(const std::string& category, const std::string& message)>;

    // The process's wrapper, made on first use.
    static InstallerAPIWrapperImpl& Get();
    // A wrapper of its own (tests); its path check is the trusted-file check.
    InstallerAPIWrapperImpl();
    // Leaves the library as it is (see Shutdown).
    virtual ~InstallerAPIWrapperImpl();
    InstallerAPIWrapperImpl(const InstallerAPIWrapperImpl&) = delete;
    InstallerAPIWrapperImpl& operator=(const InstallerAPIWrapperImpl&) = delete;

    // The stored path when set, else "<program files>/Korvell/KvTharn/V1/Setup/Quillset.so" when that file
    // can be opened for reading, else empty.
    virtual void ResolveLibraryPath(std::string& path);
    virtual void SetLibraryPath(const std::string& path);
    // 0, or kStatusMissing, the path check's status, or kStatusNotLoadable.
    virtual std::int32_t Load();
    // True when no library was loaded or it was released.
    virtual bool Unload();
    // The library's export of that name; null with no library, an empty name or no such export.
    virtual void* GetEntryPoint(const std::string& name);

    // Loads the library and starts the service: 0 when it is available. A start that fails after the
    // reactor table was registered takes the table back at once.
    std::int32_t Initialize(const char* guid, const char* product, const char* year, const char* language);
    // Shuts the service down: true when it was not started, or it shut down cleanly and was released.
    bool Uninitialize();
    // At the bridge's unload: shuts the service down when it is available, and in every case takes the
    // reactor table back before this library's code can go.
    void Shutdown();

    bool Available() const { return available_; }
    // Installed by no one in the bridge itself; for the host and the tests.
    void SetPathCheck(PathCheck check) { pathCheck_ = std::move(check); }
    void SetLogSink(LogSink sink) { logSink_ = std::move(sink); }
    // Not owned; must stay until removed.
    void AddReactorObject(InstallerReactor* reactor) { reactors_.push_back(reactor); }
    void RemoveReactorObject(InstallerReactor* reactor);
    bool ReactorTableRegistered() const { return reactorTableRegistered_; }

private:
    // Calls "RemoveReactor" with the table when the table is registered.
    void RemoveReactorTable();
    static void OnLog(const char* category, const char* message);
    static void OnStateChanged(std::uint32_t state);
    static void OnProgress(const QuillsetProgressRecord* record);
    static void OnFinished(const QuillsetResultRecord* record);
    static void OnCancelled();
    static void OnClosed();
    template <typename Call>
    static void ToReactors(Call call);

    void* libraryHandle_ = nullptr;
    std::string libraryPath_;
    bool available_ = false;
    PathCheck pathCheck_;
    LogSink logSink_;
    QuillsetReactorTable reactorTable_{};
    std::vector<InstallerReactor*> reactors_;
    bool reactorTableRegistered_ = false;
};

} // namespace Korvell::Installer
