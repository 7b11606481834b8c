#include "halvex/hub/src/api/hubLayers.h"

#include <unistd.h>

#include <atomic>
#include <stdexcept>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace Corvane {

namespace {

// Because this never returns, the overrides below need no return statement after calling it.
[[noreturn]] void missing(const char* layer) {
    throw std::runtime_error(std::string(layer) + " is not available in this build");
}

// Stands in until the link layer binds itself: nothing to start or stop, no links to find.
class UnboundLinks final : public AppLinkLayer {
public:
    std::shared_ptr<AppLinkView> findAppLink(HalvexLinkId) override { missing("the link layer"); }
    std::vector<HalvexLinkId> getExistingAppLinks(HalvexAppInfoId) override { missing("the link layer"); }
    HalvexLinkId create(const char*, const char*, uint16_t) override { missing("the link layer"); }
    HalvexLinkId create(const AppInfoView&, std::shared_ptr<ChildIdHolderView>) override {
        missing("the link layer");
    }
    bool addLinkStartedCallback(void*, Halvex_LinkStartedCallback) override { missing("the link layer"); }
    bool removeLinkStartedCallback(void*, Halvex_LinkStartedCallback) override { missing("the link layer"); }
    bool startServer(uint16_t) override { missing("the link server"); }
    // Stopping, querying the server, initialize and finalize do not throw, so client tokens can be
    // taken and released with no link layer bound.
    void stopServer() override {}
    bool isServerRunning() override { return false; }
    void initialize() override {}
    void finalize() override {}
    // Must answer as well, because the first Halvex_Init_initialize logs the protocol before it
    // initializes the links.
    const char* getProtocolId() override { return "HvxProto/1.0"; }
};

class UnboundDirectory final : public AppDirLayer {
public:
    uint64_t getNbAppInfos() override { missing("the application directory"); }
    const AppInfoView* getAppInfoById(HalvexAppInfoId) override { missing("the application directory"); }
    HalvexAppInfoId getAppInfoId(const AppInfoView*) override { missing("the application directory"); }
    HalvexAppInfoId getLatestInfo(const char*) override { missing("the application directory"); }
};

class UnboundProcesses final : public AppProcessLayer {
public:
    // The C runtime's live array, not a copy: later changes to the environment can show in it or
    // invalidate it.
    const char* const* getEnvironment() override { return environ; }
    const AppInfoView* getLocalAppInfo() override { missing("the process layer"); }
    const char* getLocalAppName() override { missing("the process layer"); }
    int32_t getLocalAppProcessId() override { return ::getpid(); }
    bool canStart(const AppInfoView&) override { missing("the process layer"); }
    std::shared_ptr<ChildIdHolderView> start(const AppInfoView&, const std::vector<std::string>&,
                                             const std::optional<std::vector<std::string>>&) override {
        missing("the process layer");
    }
};

UnboundLinks g_unboundLinks;
UnboundDirectory g_unboundDirectory;
UnboundProcesses g_unboundProcesses;
const HubLayers g_unbound{&g_unboundLinks, &g_unboundDirectory, &g_unboundProcesses};

// Constant-initialised, so a binding made by another file's static initialiser cannot be
// overwritten when this file's own initialisers run.
std::atomic<const HubLayers*> g_bound{nullptr};

} // namespace

const HubLayers& hubLayers() {
    // Pairs with the release store in bindHubLayers: a thread that sees the new pointer also sees
    // the filled-in HubLayers behind it.
    const HubLayers* bound = g_bound.load(std::memory_order_acquire);
    return bound ? *bound : g_unbound;
}

// Only the pointer is stored, so the struct and the layers it names must outlive every later call.
void bindHubLayers(const HubLayers* layers) {
    g_bound.store(layers, std::memory_order_release);
}

} // namespace Corvane
