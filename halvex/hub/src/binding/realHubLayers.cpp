/*
 * Connects the abstract layers used by the exports to the hub's own link, directory and process
 * code. Each adapter holds no state and forwards to functions of AppLink, AppDir or AppProcess, so
 * state lives there and not here. On the way in, abstract descriptions and holders are cast back
 * to their concrete types, and an object of another type is refused with an exception.
 * realHubLayers() hands out one shared set, ready for bindHubLayers.
 */
#include "halvex/hub/src/binding/realHubLayers.h"

#include "halvex/hub/src/link/appLink.h"
#include "halvex/hub/src/registry/appDir.h"
#include "halvex/hub/src/registry/childIdHolder.h"

#include <stdexcept>

namespace Corvane {

namespace {

// Descriptions and holders reach the exports only from these layers.
const AppInfo& ownInfo(const AppInfoView& info) {
    // The pointer form of the cast gives null on a mismatch, so the error can say what was wrong
    // instead of being a bare bad_cast.
    const auto* own = dynamic_cast<const AppInfo*>(&info);
    if (!own)
        throw std::invalid_argument("not an application description of the directory");
    return *own;
}

// Calls pass through unchanged except for the create overload that takes a holder, which has to
// recover concrete types first.
class Links final : public AppLinkLayer {
public:
    std::shared_ptr<AppLinkView> findAppLink(HalvexLinkId id) override { return AppLink::findAppLink(id); }
    std::vector<HalvexLinkId> getExistingAppLinks(HalvexAppInfoId info) override {
        return AppLink::getExistingAppLinks(info);
    }
    HalvexLinkId create(const char* remoteAppName, const char* remoteAddress, uint16_t port) override {
        return AppLink::create(remoteAppName, remoteAddress, port);
    }
    HalvexLinkId create(const AppInfoView& info, std::shared_ptr<ChildIdHolderView> holder) override {
        // The result shares ownership with the holder it came from, so the child's state stays
        // alive with the link. A null holder also yields null here and is refused like one of a
        // foreign type.
        auto own = std::dynamic_pointer_cast<AppProcess::ChildIdHolder>(std::move(holder));
        if (!own)
            throw std::invalid_argument("not a child-id holder of the process layer");
        return AppLink::create(&ownInfo(info), std::move(own));
    }
    bool addLinkStartedCallback(void* userData, Halvex_LinkStartedCallback function) override {
        return AppLink::addLinkStartedCallback(userData, function);
    }
    bool removeLinkStartedCallback(void* userData, Halvex_LinkStartedCallback function) override {
        return AppLink::removeLinkStartedCallback(userData, function);
    }
    bool startServer(uint16_t port) override { return AppLink::startServer(port); }
    void stopServer() override { AppLink::stopServer(); }
    bool isServerRunning() override { return AppLink::isServerRunning(); }
    void initialize() override { AppLink::initialize(); }
    void finalize() override { AppLink::finalize(); }
    const char* getProtocolId() override { return AppLink::getProtocolId().c_str(); }
};

// Descriptions go out as plain pointers to the directory's own objects; callers neither own nor
// free them, and getAppInfoId maps such a pointer back to its id.
class Directory final : public AppDirLayer {
public:
    uint64_t getNbAppInfos() override { return AppDir::getNbAppInfos(); }
    const AppInfoView* getAppInfoById(HalvexAppInfoId id) override { return AppDir::getAppInfoById(id); }
    HalvexAppInfoId getAppInfoId(const AppInfoView* info) override { return AppDir::getAppInfoId(info); }
    HalvexAppInfoId getLatestInfo(const char* appName) override { return AppDir::getLatestInfo(appName); }
};

class Processes final : public AppProcessLayer {
public:
    const char* const* getEnvironment() override { return AppProcess::getEnvironment(); }
    const AppInfoView* getLocalAppInfo() override { return AppProcess::getLocalAppInfo(); }
    const char* getLocalAppName() override {
        const std::string& name = AppProcess::getLocalAppName();
        return name.empty() ? "" : name.c_str();
    }
    int32_t getLocalAppProcessId() override { return AppProcess::getLocalAppProcessId(); }
    // Both canStart and start go through ownInfo, so a foreign description throws before the
    // process code sees it.
    bool canStart(const AppInfoView& info) override { return AppProcess::canStart(ownInfo(info)); }
    std::shared_ptr<ChildIdHolderView> start(const AppInfoView& info, const std::vector<std::string>& args,
                                             const std::optional<std::vector<std::string>>& env) override {
        return AppProcess::start(ownInfo(info), args, env);
    }
};

} // namespace

// Function-local statics are built on first use, so a static initialiser in another file can call
// this while the library loads, whatever order the files are initialised in. Their construction is
// also thread-safe.
const HubLayers& realHubLayers() {
    static Links links;
    static Directory directory;
    static Processes processes;
    // Holds the addresses of the three objects above, and bindHubLayers keeps the address of this
    // struct in turn, so all four need static storage.
    static const HubLayers layers{&links, &directory, &processes};
    return layers;
}

} // namespace Corvane
