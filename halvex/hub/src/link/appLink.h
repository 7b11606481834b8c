#pragma once
// A link to one other application process, and the process-wide registry of links under their
// ids. A link owns at most one connection at a time; its state follows that connection: stopped
// without one, starting until the handshake is done, started after.

#include "halvex/hub/src/api/hubLayers.h"
#include "halvex/hub/src/link/wireFormat.h"
#include "halvex/hub/src/mt/mtEventQueue.h"
#include "halvex/hub/src/registry/appInfo.h"
#include "halvex/hub/src/registry/childIdHolder.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Corvane {

class AppLink final : public AppLinkView, public std::enable_shared_from_this<AppLink> {
public:
    class Connection;
    class Dispatchers;
    using AppLinkEvent_t = Halvex_AppLink_Event;
    using ChildIdHolder = AppProcess::ChildIdHolder;

    // An accepted connection from a peer not linked yet (processId -2 for another computer).
    AppLink(HalvexLinkId id, std::shared_ptr<Connection> connection, int32_t processId);
    // A running process of a known application.
    AppLink(HalvexLinkId id, const AppInfo* info, int32_t processId);
    // A peer given by name, address and port.
    AppLink(HalvexLinkId id, const char* appName, const char* address, uint16_t port);
    // An application being started, under a temporary process id until the child reports.
    AppLink(HalvexLinkId id, const AppInfo* info, int32_t tempProcessId,
            std::shared_ptr<ChildIdHolder> holder);
    ~AppLink() override;

    // The registry.
    static HalvexLinkId create(const AppInfo* info, int32_t processId);
    static HalvexLinkId create(const AppInfo* info, std::shared_ptr<ChildIdHolder> holder);
    static HalvexLinkId create(const char* remoteAppName, const char* remoteAddress, uint16_t port);
    // Run by the accepting handshake: the link that now owns the connection.
    static std::shared_ptr<AppLink> addConnection(std::shared_ptr<Connection> connection, int32_t processId);
    // Empty for an unknown id, and for a link whose process has ended (which is dropped).
    static std::shared_ptr<AppLink> findAppLink(HalvexLinkId id);
    // One link per running process of the application, in ascending process-id order.
    static std::vector<HalvexLinkId> getExistingAppLinks(HalvexAppInfoId appInfoId);
    static void initialize();
    // Stops the server and every link, then the I/O thread.
    static void finalize();
    static MtEventQueue& getEventQueue();
    static const std::string& getProtocolId();

    // The link server of this process.
    static bool startServer(uint16_t port);
    static void stopServer();
    static bool isServerRunning();

    static bool addLinkStartedCallback(void* userData, Halvex_LinkStartedCallback function);
    static bool removeLinkStartedCallback(void* userData, Halvex_LinkStartedCallback function);
    static void dispatchLinkStarted(HalvexLinkId linkId);

    bool start(int32_t startupTimeoutMs) override;
    bool stop() override;
    int32_t getState() override;
    int32_t getInitiator() override;
    std::string getRemoteAddress() override;
    std::string getRemoteAppName() override;
    const AppInfo* getRemoteAppInfo() override { return _remoteAppInfo; }
    int32_t getRemoteAppProcessId() override { return _remoteAppProcessId.load(); }
    ChildIdHolder::Status getRemoteAppProcessIdStatus();

    bool sendEvent(Halvex_AppLink_Event event) override;
    bool sendMessage(const void* data, uint64_t size) override;
    bool sendFeedback(const char* text) override;

    bool addEventCallback(void* userData, Halvex_EventCallback function) override;
    bool removeEventCallback(void* userData, Halvex_EventCallback function) override;
    bool addMessageCallback(void* userData, Halvex_MessageCallback function) override;
    bool removeMessageCallback(void* userData, Halvex_MessageCallback function) override;
    bool addFeedbackCallback(void* userData, Halvex_FeedbackCallback function) override;
    bool removeFeedbackCallback(void* userData, Halvex_FeedbackCallback function) override;

    HalvexLinkId getId() const { return _linkId; }
    Dispatchers& getDispatchers() const { return *_dispatchers; }
    const std::string& remoteAddress() const { return _remoteAddress; }
    uint16_t remotePort() const { return _remotePort; }

    // From the connection, on the I/O thread: stops the link only while that connection is still
    // the link's own, so the end of a replaced connection never stops its successor.
    bool stopConnection(const Connection& connection);

private:
    static void removeNoLock(HalvexLinkId linkId, const std::shared_ptr<AppLink>& link);
    std::shared_ptr<Connection> connection() const;
    // Takes the connection out of the link and posts its stop; the caller then tells the client.
    void stopTaken(std::shared_ptr<Connection> connection);
    std::shared_ptr<Connection> startedConnection() const; // null after the "Not connected." trace
    bool sendFrame(const std::array<uint8_t, wire::kHeaderSize>& header, const void* payload, size_t size);

    const HalvexLinkId _linkId;
    const AppInfo* const _remoteAppInfo = nullptr; // the directory's, kept for the process's life
    const std::string _givenAppName;
    std::atomic<int32_t> _remoteAppProcessId;
    std::shared_ptr<ChildIdHolder> _childIdHolder; // under the registry's mutex
    const std::shared_ptr<Dispatchers> _dispatchers;
    mutable std::mutex _connectionMutex; // guards _connection only; nothing is called under it
    std::shared_ptr<Connection> _connection;
    const std::string _remoteAddress;
    const uint16_t _remotePort = 0;
    // A peer on another computer that connected here: it cannot be reached again, so the link
    // leaves the registry when its connection ends.
    const bool _isNetworkPeer = false;
};

} // namespace Corvane
