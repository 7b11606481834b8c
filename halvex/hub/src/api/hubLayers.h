#pragma once
// What the exported functions need of the layers below them: the link layer (links, their callbacks
// and the link server), the application directory with its descriptions, and the process layer.
// The layers' own code binds itself here when the library loads, from a static initialiser such as
// `const bool bound = (bindHubLayers(&layers), true);`; until something is bound, every operation
// that needs a layer fails with a clear error, which the exports log. Client callbacks that the link
// layer produces go through MtEventQueue::process().

#include "halvex/include/halvexApi.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

// One application description. Texts are UTF-8 and live as long as the description, which is until
// the library unloads.
class AppInfoView {
public:
    virtual ~AppInfoView() = default;
    virtual const char* getName() const = 0;
    virtual const char* getStringVersion() const = 0;
    virtual const char* getStartWrapperPath() const = 0;
    virtual const char* getExecutablePath() const = 0;
    virtual const char* getIconPath() const = 0;
    virtual std::array<uint32_t, 4> getNumericVersion() const = 0; // most significant first
    virtual int32_t getArchitecture() const = 0;                   // HVX_ARCH_X86_32 or HVX_ARCH_X86_64
    // An existing regular file at the executable path; other file-status errors throw.
    virtual bool isInstalled() const = 0;
};

class AppDirLayer {
public:
    virtual ~AppDirLayer() = default;
    // Refreshes the directory; positions never change, descriptions are only appended.
    virtual uint64_t getNbAppInfos() = 0;
    virtual const AppInfoView* getAppInfoById(HalvexAppInfoId id) = 0; // null when out of range
    virtual HalvexAppInfoId getAppInfoId(const AppInfoView* info) = 0; // -1 for null or unknown
    virtual HalvexAppInfoId getLatestInfo(const char* appName) = 0;
};

// What a started application hands back until the child reports its process id.
class ChildIdHolderView {
public:
    enum Status : int32_t { Available = 0, Failed = 1, Pending = 2 };
    virtual ~ChildIdHolderView() = default;
    virtual Status getStatus() = 0;
};

class AppProcessLayer {
public:
    virtual ~AppProcessLayer() = default;
    virtual const char* const* getEnvironment() = 0; // the runtime's own array, not a copy
    virtual const AppInfoView* getLocalAppInfo() = 0;
    virtual const char* getLocalAppName() = 0; // lives until the library unloads
    virtual int32_t getLocalAppProcessId() = 0;
    virtual bool canStart(const AppInfoView& info) = 0;
    // A failed start shows in the holder's status; other failures throw. Without env (nullopt) the
    // child gets no environment list of its own.
    virtual std::shared_ptr<ChildIdHolderView> start(const AppInfoView& info,
                                                     const std::vector<std::string>& args,
                                                     const std::optional<std::vector<std::string>>& env) = 0;
};

// One link, held by shared reference for the length of an exported call.
class AppLinkView {
public:
    virtual ~AppLinkView() = default;
    virtual bool start(int32_t startupTimeoutMs) = 0;
    virtual bool stop() = 0;
    virtual int32_t getState() = 0;     // 0 stopped, 1 starting, 2 started
    virtual int32_t getInitiator() = 0; // 0 outgoing, 1 incoming, 2 no connection
    virtual std::string getRemoteAddress() = 0;
    virtual std::string getRemoteAppName() = 0;
    virtual const AppInfoView* getRemoteAppInfo() = 0;
    virtual int32_t getRemoteAppProcessId() = 0;
    virtual bool sendEvent(Halvex_AppLink_Event event) = 0;
    virtual bool sendMessage(const void* data, uint64_t size) = 0;
    virtual bool sendFeedback(const char* text) = 0;
    virtual bool addEventCallback(void* userData, Halvex_EventCallback function) = 0;
    virtual bool removeEventCallback(void* userData, Halvex_EventCallback function) = 0;
    virtual bool addMessageCallback(void* userData, Halvex_MessageCallback function) = 0;
    virtual bool removeMessageCallback(void* userData, Halvex_MessageCallback function) = 0;
    virtual bool addFeedbackCallback(void* userData, Halvex_FeedbackCallback function) = 0;
    virtual bool removeFeedbackCallback(void* userData, Halvex_FeedbackCallback function) = 0;
};

class AppLinkLayer {
public:
    virtual ~AppLinkLayer() = default;
    virtual std::shared_ptr<AppLinkView> findAppLink(HalvexLinkId id) = 0; // empty when not found
    virtual std::vector<HalvexLinkId> getExistingAppLinks(HalvexAppInfoId info) = 0;
    virtual HalvexLinkId create(const char* remoteAppName, const char* remoteAddress, uint16_t port) = 0;
    virtual HalvexLinkId create(const AppInfoView& info, std::shared_ptr<ChildIdHolderView> holder) = 0;
    virtual bool addLinkStartedCallback(void* userData, Halvex_LinkStartedCallback function) = 0;
    virtual bool removeLinkStartedCallback(void* userData, Halvex_LinkStartedCallback function) = 0;
    virtual bool startServer(uint16_t port) = 0; // 0 lets the system choose
    virtual void stopServer() = 0;
    virtual bool isServerRunning() = 0;
    virtual void initialize() = 0; // the first live token
    virtual void finalize() = 0;   // the last token: stop the server and every link
    virtual const char* getProtocolId() = 0;
};

struct HubLayers {
    AppLinkLayer* links;
    AppDirLayer* directory;
    AppProcessLayer* processes;
};

// The bound layers, or the unbound ones that fail every operation needing a real layer.
const HubLayers& hubLayers();
// Binds layers that live to the end of the process (nullptr goes back to the unbound ones).
void bindHubLayers(const HubLayers* layers);

} // namespace Corvane
