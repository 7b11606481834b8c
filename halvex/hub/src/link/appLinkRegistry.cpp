// The registry of links: how links come into being, are found, re-keyed when a started child
// reports its id, dropped when their process ends, and all stopped at the end.

#include "halvex/hub/src/link/appLinkServer.h"
#include "halvex/hub/src/link/connection.h"
#include "halvex/hub/src/link/dispatchers.h"
#include "halvex/hub/src/link/ioService.h"
#include "halvex/hub/src/link/linkRegistry.h"
#include "halvex/hub/src/logging/neverDestroyed.h"
#include "halvex/hub/src/logging/traceScope.h"
#include "halvex/hub/src/registry/appDir.h"

namespace Corvane {

namespace {

// Keeps links under their ids, and link ids under process ids, in one registry guarded by one
// mutex. Links of ended processes are dropped on demand, by a look-up or by listing an
// application's links. A child being started is entered under a temporary process id and re-keyed
// once a status query finds its real id. Look-up and listing call functions that lock the registry
// again, so its mutex has to be recursive, and a link's connection mutex is taken after it. At the
// end the server stops first, then the links, then the I/O thread.
const LgTraceLevel* const kLinkLevel = registerTraceLevel("AppLink", __FILE__);

// Stays registered while its connection is up (its end stops the link, and the next look-up asks),
// while its id may still arrive, while it names no process, or while its process runs.
bool staysRegistered(AppLink& link) {
    if (link.getState() == HALVEX_STARTED_LINK_STATE)
        return true;
    // This query can replace the temporary process id by the real one, so it has to come before
    // the id is read below.
    if (link.getRemoteAppProcessIdStatus() == AppLink::ChildIdHolder::Pending)
        return true;
    const int32_t processId = link.getRemoteAppProcessId();
    // The invalid id belongs to links made from a name and address and to peers on another
    // computer; there is no local process whose end could drop them.
    return processId == AppProcess::getInvalidProcessId() || AppProcess::isProcessRunning(processId);
}

} // namespace

LinkRegistry& linkRegistry() {
    // Built at the first call, once even if several threads arrive together, so no caller depends
    // on the order in which globals are initialised.
    static NeverDestroyed<LinkRegistry> registry;
    return registry.get();
}

// Gives one link per process id. The lock covers the search and both inserts, so two callers
// asking for process 4711 at the same time get the same link id; info is used only when the link
// is new.
HalvexLinkId AppLink::create(const AppInfo* info, int32_t processId) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::create");
    traceLine(kLinkLevel, "processId: ", processId);
    LinkRegistry& registry = linkRegistry();
    std::lock_guard lock(registry.mutex);
    if (const auto known = registry.linkIdsByProcessId.find(processId);
        known != registry.linkIdsByProcessId.end()) {
        traceLine(kLinkLevel, "Already had a link for this pid.");
        return known->second;
    }
    const HalvexLinkId id = registry.newLinkId();
    traceLine(kLinkLevel, "newLinkId: ", id);
    auto link = std::make_shared<AppLink>(id, info, processId);
    const bool linkAdded = registry.links.emplace(id, std::move(link)).second;
    const bool pidAdded = registry.linkIdsByProcessId.emplace(processId, id).second;
    traceLine(kLinkLevel, "linkAdded: ", linkAdded);
    traceLine(kLinkLevel, "pidAdded: ", pidAdded);
    return id;
}

HalvexLinkId AppLink::create(const AppInfo* info, std::shared_ptr<ChildIdHolder> holder) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::create");
    // With the id already known no temporary one is needed, and the overload above can reuse a
    // link that exists for that process.
    if (holder->getStatus() == ChildIdHolder::Available)
        return create(info, holder->getId());
    LinkRegistry& registry = linkRegistry();
    std::lock_guard lock(registry.mutex);
    const int32_t tempProcessId = registry.newTempProcessId();
    const HalvexLinkId id = registry.newLinkId();
    traceLine(kLinkLevel, "tempProcessId: ", tempProcessId);
    traceLine(kLinkLevel, "newLinkId: ", id);
    auto link = std::make_shared<AppLink>(id, info, tempProcessId, std::move(holder));
    registry.links.emplace(id, std::move(link));
    // The temporary id keeps the entry distinct until getRemoteAppProcessIdStatus exchanges it for
    // the child's own.
    registry.linkIdsByProcessId.emplace(tempProcessId, id);
    return id;
}

// Returns -1 for a null or empty name or address. No process id is known, so nothing goes into the
// second map, and two calls with the same address make two separate links.
HalvexLinkId AppLink::create(const char* remoteAppName, const char* remoteAddress, uint16_t port) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::create");
    // Null has to be ruled out first, because the next test reads the first character of both
    // texts.
    if (!remoteAppName || !remoteAddress) {
        traceLine(kLinkLevel, "Null remote address or app name.");
        return -1;
    }
    if (!*remoteAppName || !*remoteAddress) {
        traceLine(kLinkLevel, "Empty remote address or app name.");
        return -1;
    }
    LinkRegistry& registry = linkRegistry();
    std::lock_guard lock(registry.mutex);
    const HalvexLinkId id = registry.newLinkId();
    traceLine(kLinkLevel, "newLinkId: ", id);
    registry.links.emplace(id, std::make_shared<AppLink>(id, remoteAppName, remoteAddress, port));
    return id;
}

std::shared_ptr<AppLink> AppLink::addConnection(std::shared_ptr<Connection> connection, int32_t processId) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::addConnection");
    // Read now, because connection is moved from in each branch below.
    const bool onNetwork = connection->isRemoteSideOnNetwork();
    std::shared_ptr<AppLink> link;
    std::shared_ptr<Connection> replaced;
    {
        LinkRegistry& registry = linkRegistry();
        std::lock_guard lock(registry.mutex);
        if (onNetwork) {
            traceLine(kLinkLevel, "Connection for an unknown application, creating a new appLink.");
            const HalvexLinkId id = registry.newLinkId();
            // The processId argument is not used for a network peer. All such links share the
            // invalid id, so an entry in linkIdsByProcessId would make the next peer look like
            // this one.
            link = std::make_shared<AppLink>(id, std::move(connection), AppProcess::getInvalidProcessId());
            registry.links.emplace(id, link);
        } else if (const auto known = registry.linkIdsByProcessId.find(processId);
                   known != registry.linkIdsByProcessId.end() && registry.links.count(known->second)) {
            traceLine(kLinkLevel, "Connection for an existing link.");
            // The condition above has checked that the link exists, so at cannot throw.
            link = registry.links.at(known->second);
            std::lock_guard connectionLock(link->_connectionMutex);
            // The exchange happens under the link's own mutex, so a concurrent sender gets either
            // the old connection or the new one, with no gap in which the link looks stopped.
            replaced = std::exchange(link->_connection, std::move(connection));
        } else {
            traceLine(kLinkLevel, "Connection for a new link.");
            const HalvexLinkId id = registry.newLinkId();
            link = std::make_shared<AppLink>(id, std::move(connection), processId);
            registry.links.emplace(id, link);
            // Assigned rather than emplaced: this branch is also taken when the process id still
            // has an entry whose link is gone, and that entry must be overwritten.
            registry.linkIdsByProcessId[processId] = id;
        }
    }
    // The new connection takes over; the old one must not go on reading or writing beside it.
    if (replaced) {
        // Both mutexes are free by now, so the old connection's stop is posted without holding up
        // the registry.
        const boost::asio::any_io_executor executor = replaced->executor();
        boost::asio::post(executor,
                          [replaced = std::move(replaced)] { replaced->stop(false); }); // as start does
    }
    const HalvexLinkId id = link->getId();
    link->getDispatchers().queueEvent(id, HALVEX_STATE_CHANGED_LINK_EVENT);
    // Queued after the state change. The lambda carries just the id, so a waiting call does not
    // keep the link alive.
    queueOnClientThread([id] { AppLink::dispatchLinkStarted(id); });
    return link;
}

std::shared_ptr<AppLink> AppLink::findAppLink(HalvexLinkId id) {
    LinkRegistry& registry = linkRegistry();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.links.find(id);
    if (found == registry.links.end())
        return nullptr;
    // A copy of its own, so the link stays valid for the trace and the removal after the map has
    // dropped its reference.
    std::shared_ptr<AppLink> link = found->second;
    if (staysRegistered(*link))
        return link;
    traceLine(kLinkLevel, "Process ", link->getRemoteAppProcessId(), " for application ",
              link->getRemoteAppName(), " not running.  Removing it.");
    removeNoLock(id, link);
    return nullptr;
}

// A query with a side effect: the first call that finds the child's id available re-keys the link.
// If link 7 was entered under a temporary id and the child reports 4321, the temporary entry goes
// and 4321 leads to 7. Later calls find no holder and answer Available at once. With another
// status, holder and temporary id stay as they are.
AppLink::ChildIdHolder::Status AppLink::getRemoteAppProcessIdStatus() {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::getRemoteAppProcessIdStatus");
    LinkRegistry& registry = linkRegistry();
    std::lock_guard lock(registry.mutex);
    if (!_childIdHolder)
        return ChildIdHolder::Available;
    const ChildIdHolder::Status status = _childIdHolder->getStatus();
    if (status == ChildIdHolder::Available) {
        // Kept before the id is overwritten, since it is the key under which the old entry is
        // erased.
        const int32_t temporary = _remoteAppProcessId.load();
        _remoteAppProcessId = _childIdHolder->getId();
        _childIdHolder.reset(); // the last holder removes the hand-over object
        registry.linkIdsByProcessId.erase(temporary);
        registry.linkIdsByProcessId.emplace(_remoteAppProcessId.load(), _linkId);
    }
    return status;
}

// The caller holds the registry's mutex. The process entry is found through the link's current id,
// so any re-keying must be done before; for the invalid id there is no entry to erase.
void AppLink::removeNoLock(HalvexLinkId linkId, const std::shared_ptr<AppLink>& link) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::removeNoLock");
    traceLine(kLinkLevel, "appLinkId: ", linkId);
    LinkRegistry& registry = linkRegistry();
    registry.linkIdsByProcessId.erase(link->getRemoteAppProcessId());
    registry.links.erase(linkId);
}

std::vector<HalvexLinkId> AppLink::getExistingAppLinks(HalvexAppInfoId appInfoId) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::getExistingAppLinks");
    const AppInfo* info = AppDir::getAppInfoById(appInfoId);
    if (!info)
        return {};
    // The set yields the process ids in ascending order, which becomes the order of the result.
    std::set<int32_t> appPids;
    AppProcess::getPids(info->executablePath(), appPids);
    traceLine(kLinkLevel, "appPids.size(): ", appPids.size());
    std::vector<HalvexLinkId> appLinks;
    LinkRegistry& registry = linkRegistry();
    std::lock_guard lock(registry.mutex);
    // Each running process contributes one id, known or new. create locks the registry a second
    // time on this thread.
    for (const int32_t processId : appPids) {
        const auto known = registry.linkIdsByProcessId.find(processId);
        appLinks.push_back(known != registry.linkIdsByProcessId.end() ? known->second
                                                                      : create(info, processId));
    }
    // This pass covers the links of all applications, not just the one asked for. A process id
    // listed above is known to be running, which spares the closer check.
    for (auto it = registry.links.begin(); it != registry.links.end();) {
        AppLink& link = *it->second;
        if (appPids.count(link.getRemoteAppProcessId()) || staysRegistered(link)) {
            ++it;
            continue;
        }
        traceLine(kLinkLevel, "Found a stopped process for remote app ", link.getRemoteAppName(),
                  ".  Removing it.");
        // Read after staysRegistered, which may have replaced a temporary id, so the entry erased
        // is the current one.
        registry.linkIdsByProcessId.erase(link.getRemoteAppProcessId());
        it = registry.links.erase(it);
    }
    traceLine(kLinkLevel, "appLinks.size(): ", appLinks.size());
    return appLinks;
}

// Nothing to prepare: the registry comes into being at its first use.
void AppLink::initialize() {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::initialize");
}

void AppLink::finalize() {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::finalize");
    AppLinkServer::stop();
    std::map<HalvexLinkId, std::shared_ptr<AppLink>> taken;
    {
        LinkRegistry& registry = linkRegistry();
        std::lock_guard lock(registry.mutex);
        // Emptying the registry first lets the links be stopped without its mutex. It also means
        // that stopTaken, which erases the links of network peers, finds nothing there and cannot
        // disturb the loop below.
        taken.swap(registry.links);
        registry.linkIdsByProcessId.clear();
    }
    traceLine(kLinkLevel, "Clearing ", taken.size(), " existing app links.");
    for (auto& [id, link] : taken)
        link->stop();
    taken.clear();
    // Comes last, because the stops posted above need the I/O thread to run them.
    IoServiceThread::stopThread();
}

bool AppLink::startServer(uint16_t port) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::startServer");
    traceLine(kLinkLevel, "port: ", port);
    auto handleRemoteAppConnection = [](std::shared_ptr<AppLinkServer::Socket> socket) {
        // The temporary reference ends with this statement, so the pending handshake has to keep
        // the connection alive itself. No link exists yet; addConnection provides one later.
        std::make_shared<Connection>(std::move(socket))->waitForHandshake();
    };
    return AppLinkServer::start(handleRemoteAppConnection, getIoService(), port);
}

// Ends listening only; existing links are left alone.
void AppLink::stopServer() {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::stopServer");
    AppLinkServer::stop();
}

bool AppLink::isServerRunning() {
    return AppLinkServer::isRunning();
}

} // namespace Corvane
