// One link: its identity, its connection's start and stop, sending, and its client callbacks.

#include "halvex/hub/src/link/appLink.h"

#include "halvex/hub/src/link/connection.h"
#include "halvex/hub/src/link/dispatchers.h"
#include "halvex/hub/src/link/linkRegistry.h"
#include "halvex/hub/src/logging/lgLog.h"
#include "halvex/hub/src/logging/traceScope.h"
#include "halvex/hub/src/registry/appDir.h"

#include <boost/asio/post.hpp>

#include <climits>
#include <cstring>

namespace Corvane {

namespace {

// Keeps one peer's link usable across successive connections. Starting makes a connection under
// the link's mutex and posts its work to the connection's executor; stopping moves it out under
// the same mutex and posts its end, so of several stops just one gets hold of it. Senders and
// state queries first copy the shared pointer and then work on the copy. Events, messages and
// feedback all become frames that take one path to a started connection, whose outcome is reduced
// to a bool. Client callbacks hang on the link and outlast its connections, except the
// link-started ones, which belong to the whole process.
const LgTraceLevel* const kLinkLevel = registerTraceLevel("AppLink", __FILE__);

} // namespace

// Address and given name stay empty here, so after its connection ends such a link can be started
// again only if the directory lookup yielded an AppInfo.
AppLink::AppLink(HalvexLinkId id, std::shared_ptr<Connection> connection, int32_t processId)
    : _linkId(id), _remoteAppInfo(AppDir::findByProcessId(processId)), _remoteAppProcessId(processId),
      _dispatchers(std::make_shared<Dispatchers>()), _connection(std::move(connection)),
      _isNetworkPeer(processId == AppProcess::getInvalidProcessId()) {
    TraceScope scope(kLinkLevel, "AppLink::AppLink( existing connection )");
}

AppLink::AppLink(HalvexLinkId id, const AppInfo* info, int32_t processId)
    : _linkId(id), _remoteAppInfo(info), _remoteAppProcessId(processId),
      _dispatchers(std::make_shared<Dispatchers>()) {
    TraceScope scope(kLinkLevel, "AppLink::AppLink( existing remote app info and id )");
}

// Both texts are copied into strings and so must not be null; create checks that before it gets
// here.
AppLink::AppLink(HalvexLinkId id, const char* appName, const char* address, uint16_t port)
    : _linkId(id), _givenAppName(appName), _remoteAppProcessId(AppProcess::getInvalidProcessId()),
      _dispatchers(std::make_shared<Dispatchers>()), _remoteAddress(address), _remotePort(port) {
    TraceScope scope(kLinkLevel, "AppLink::AppLink( remote address and port )");
}

// The holder stays with the link until the child's id is available; getRemoteAppProcessIdStatus
// then swaps the temporary id for the real one and lets the holder go.
AppLink::AppLink(HalvexLinkId id, const AppInfo* info, int32_t tempProcessId,
                 std::shared_ptr<ChildIdHolder> holder)
    : _linkId(id), _remoteAppInfo(info), _remoteAppProcessId(tempProcessId),
      _childIdHolder(std::move(holder)), _dispatchers(std::make_shared<Dispatchers>()) {
    TraceScope scope(kLinkLevel, "AppLink::AppLink( existing remote app info, pending id )");
}

AppLink::~AppLink() {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::~AppLink");
}

MtEventQueue& AppLink::getEventQueue() {
    return MtEventQueue::process();
}

const std::string& AppLink::getProtocolId() {
    static const std::string protocolId(wire::kProtocolId);
    return protocolId;
}

// Hands out a copy taken under the mutex, so the connection a caller works with outlives a stop or
// a replacement on another thread.
std::shared_ptr<AppLink::Connection> AppLink::connection() const {
    std::lock_guard lock(_connectionMutex);
    return _connection;
}

// True says only that a connection was made and its start posted; whether the handshake succeeds
// shows later in getState. False means that a connection, started or still starting, was already
// there, or that the link has neither a directory entry nor an address to connect to.
bool AppLink::start(int32_t startupTimeoutMs) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::start");
    const std::string name = _remoteAppInfo ? _remoteAppInfo->name() : _givenAppName;
    std::shared_ptr<Connection> started;
    {
        // Test and assignment share one lock, so of two simultaneous starts just one makes a
        // connection. A unique_lock is used because the refusals unlock before they trace or log.
        std::unique_lock lock(_connectionMutex);
        if (_connection) {
            lock.unlock();
            traceLine(kLinkLevel, "Connection already existnig.");
            return false;
        }
        if (!_remoteAppInfo && _remoteAddress.empty()) {
            lock.unlock();
            LgLog::log(LgLog::Error, "Trying to start a connection with an unknown remote application.");
            return false;
        }
        // shared_from_this needs a link that a shared_ptr already owns, as the registry's create
        // functions make it.
        started = std::make_shared<Connection>(shared_from_this(), name);
        _connection = started;
    }
    // The posted call takes this thread's reference along: were it released here after the call
    // ran, and the hub finalised from the I/O thread meanwhile, the connection would go after its
    // service.
    const boost::asio::any_io_executor executor = started->executor();
    // The executor is fetched beforehand because the capture empties started, and the order in
    // which arguments are evaluated is not fixed.
    boost::asio::post(executor,
                      [started = std::move(started), startupTimeoutMs] { started->start(startupTimeoutMs); });
    return true;
}

// Must be called without the connection mutex: addConnection takes the registry's mutex first and
// a link's connection mutex second, so taking them here the other way round could deadlock.
void AppLink::stopTaken(std::shared_ptr<Connection> taken) {
    traceLine(kLinkLevel, "Stopping connection with ", getRemoteAppName());
    const boost::asio::any_io_executor executor = taken->executor();
    boost::asio::post(executor, [taken = std::move(taken)] { taken->stop(true); }); // as start does
    if (!_isNetworkPeer)
        return;
    LinkRegistry& registry = linkRegistry();
    std::lock_guard lock(registry.mutex);
    const auto it = registry.links.find(_linkId);
    // The entry may be gone already, as in finalize, which empties the map before it stops the
    // links. Comparing the pointer makes sure that only this link's own entry is erased.
    if (it != registry.links.end() && it->second.get() == this) {
        traceLine(kLinkLevel, "Link of a peer on another computer ended.  Removing it.");
        // The map may have held the last lasting reference, so no member of the link is used after
        // this erase.
        registry.links.erase(it);
    }
}

bool AppLink::stop() {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::stop");
    std::shared_ptr<Connection> taken;
    {
        std::lock_guard lock(_connectionMutex);
        // The move leaves null behind, so a second stop, or stopConnection arriving from the I/O
        // thread, finds nothing and returns false.
        taken = std::move(_connection);
    }
    if (!taken) {
        traceLine(kLinkLevel, "Already stopped.");
        return false;
    }
    traceLine(kLinkLevel, "connection.use_count(): ", taken.use_count());
    stopTaken(std::move(taken));
    return true;
}

// Comparison and move happen under one lock, so no new connection can slip in between. False means
// the connection was stopped or replaced earlier, and whoever took it out posts its stop.
bool AppLink::stopConnection(const Connection& connection) {
    std::shared_ptr<Connection> taken;
    {
        std::lock_guard lock(_connectionMutex);
        if (_connection.get() != &connection)
            return false;
        taken = std::move(_connection);
    }
    stopTaken(std::move(taken));
    return true;
}

int32_t AppLink::getState() {
    const std::shared_ptr<Connection> current = connection();
    if (!current)
        return HALVEX_STOPPED_LINK_STATE;
    return current->isStarted() ? HALVEX_STARTED_LINK_STATE : HALVEX_STARTING_LINK_STATE;
}

// 0 when this side opened the connection, 1 when the peer did, 2 when there is none.
int32_t AppLink::getInitiator() {
    const std::shared_ptr<Connection> current = connection();
    if (!current)
        return 2;
    return current->isInitiator() ? 0 : 1;
}

std::string AppLink::getRemoteAddress() {
    return _remoteAddress;
}

// The directory's name comes first, then the one the current connection reports, then the name
// given at creation. In stopTaken the connection has already left the link, so a link without a
// directory entry is traced there by its given name.
std::string AppLink::getRemoteAppName() {
    if (_remoteAppInfo)
        return _remoteAppInfo->name();
    if (const std::shared_ptr<Connection> current = connection())
        return current->remoteAppName();
    return _givenAppName;
}

// The connection can still end between this check and the send, which is why sendFrame handles a
// Closed result as well.
std::shared_ptr<AppLink::Connection> AppLink::startedConnection() const {
    std::shared_ptr<Connection> current = connection();
    if (!current || !current->isStarted()) {
        traceLine(kLinkLevel, "Not connected.");
        return nullptr;
    }
    return current;
}

// The whole event fits into the header array, so no payload follows.
bool AppLink::sendEvent(Halvex_AppLink_Event event) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::sendEvent");
    return sendFrame(wire::makeEventFrame(event), nullptr, 0);
}

bool AppLink::sendFrame(const std::array<uint8_t, wire::kHeaderSize>& header, const void* payload,
                        size_t size) {
    const std::shared_ptr<Connection> current = startedConnection();
    if (!current)
        return false;
    const Connection::SendOutcome outcome = current->send(header, payload, size);
    switch (outcome.result) {
    case Connection::SendResult::Sent:
        return true;
    case Connection::SendResult::Closed:
        traceLine(kLinkLevel, "Not connected.");
        return false;
    case Connection::SendResult::Refused:
        // While the peer does not read, further sends can be refused one after another; logging
        // just the first keeps them from flooding the log.
        if (outcome.firstRefusal)
            LgLog::log(LgLog::Error, "Link " + std::to_string(_linkId) + " to \"" + getRemoteAppName() +
                                         "\" refuses to send: " + std::to_string(outcome.unsent) +
                                         " bytes are still waiting for the peer to read them.");
        return false;
    }
    return false;
}

bool AppLink::sendMessage(const void* data, uint64_t size) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::sendMessage");
    // The test runs on the 64-bit value, before the casts: 2147483647 bytes still pass, while
    // 2147483648 would turn negative in the header and is refused.
    if (size > INT32_MAX) { // the size field is a signed 32-bit integer
        traceLine(kLinkLevel, "Message too large for one frame: ", size, " bytes.");
        return false;
    }
    return sendFrame(wire::makeHeader(wire::kDataFrame, static_cast<int32_t>(size)), data,
                     static_cast<size_t>(size));
}

bool AppLink::sendFeedback(const char* text) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::sendFeedback");
    // The text must be NUL-terminated and not null. "ok" travels as 3 bytes and an empty text as
    // 1, so a feedback payload has at least one byte.
    const size_t size = std::strlen(text) + 1; // the NUL travels too
    if (size > INT32_MAX) {
        traceLine(kLinkLevel, "Message too large for one frame: ", size, " bytes.");
        return false;
    }
    return sendFrame(wire::makeHeader(wire::kFeedbackFrame, static_cast<int32_t>(size)), text, size);
}

// The dispatchers are made with the link and not with a connection, so callbacks can be added
// before start and stay in place through a stop and a new start.
bool AppLink::addEventCallback(void* userData, Halvex_EventCallback function) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::addEventCallback");
    return _dispatchers->_eventCallbacks.add(userData, function);
}

bool AppLink::removeEventCallback(void* userData, Halvex_EventCallback function) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::removeEventCallback");
    return _dispatchers->_eventCallbacks.remove(userData, function);
}

bool AppLink::addMessageCallback(void* userData, Halvex_MessageCallback function) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::addMessageCallback");
    return _dispatchers->_messageCallbacks.add(userData, function);
}

bool AppLink::removeMessageCallback(void* userData, Halvex_MessageCallback function) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::removeMessageCallback");
    return _dispatchers->_messageCallbacks.remove(userData, function);
}

bool AppLink::addFeedbackCallback(void* userData, Halvex_FeedbackCallback function) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::addFeedbackCallback");
    return _dispatchers->_feedbackCallbacks.add(userData, function);
}

bool AppLink::removeFeedbackCallback(void* userData, Halvex_FeedbackCallback function) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::removeFeedbackCallback");
    return _dispatchers->_feedbackCallbacks.remove(userData, function);
}

// Static, unlike the callbacks above: the list lives in the registry and serves the links of the
// whole process.
bool AppLink::addLinkStartedCallback(void* userData, Halvex_LinkStartedCallback function) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::addLinkStartedCallback");
    return linkRegistry().linkStartedCallbacks.add(userData, function);
}

bool AppLink::removeLinkStartedCallback(void* userData, Halvex_LinkStartedCallback function) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::removeLinkStartedCallback");
    return linkRegistry().linkStartedCallbacks.remove(userData, function);
}

// addConnection queues this call for the client thread, so the callbacks do not run inside the
// accepting handshake.
void AppLink::dispatchLinkStarted(HalvexLinkId linkId) {
    linkRegistry().linkStartedCallbacks.call(linkId);
}

} // namespace Corvane
