/*
 * Implements the fakes as plain containers and flags that tests fill in and read back. The layer
 * operations check the shared failure first, so a call that is made to throw neither changes state
 * nor reaches the log. The logging ones then add a line with their arguments and answer from the
 * stored fields. FakeHub swaps the whole set in on construction and restores the previous layers
 * on destruction.
 */
#include "halvex/tests/fakeHubLayers.h"

#include <strings.h>

#include <sstream>

namespace halvex_test {

namespace {

// Turns function pointers of different signatures into text so that one set can hold them all. The
// kind is part of the key, so the same pointers may be registered once per kind.
template <class F>
std::string callbackKey(const char* kind, void* userData, F function) {
    std::ostringstream key;
    key << kind << '/' << userData << '/' << reinterpret_cast<void*>(function);
    return key.str();
}

} // namespace

// The entry's id is its index in infos. The returned reference survives later add calls, because
// the vector moves only the unique_ptrs and not the objects they own.
FakeAppInfo& FakeDirectory::add(std::string name, std::array<uint32_t, 4> version) {
    auto info = std::make_unique<FakeAppInfo>();
    info->name = std::move(name);
    info->numeric = version;
    info->failure = &m_failure;
    infos.push_back(std::move(info));
    return *infos.back();
}

uint64_t FakeDirectory::getNbAppInfos() {
    m_failure.check();
    return infos.size();
}

const Corvane::AppInfoView* FakeDirectory::getAppInfoById(HalvexAppInfoId id) {
    m_failure.check();
    // The sign is tested before the cast, since a negative id would turn into a huge size_t. With
    // two entries, ids 0 and 1 are found and any other gives null.
    return id >= 0 && static_cast<size_t>(id) < infos.size() ? infos[static_cast<size_t>(id)].get() : nullptr;
}

HalvexAppInfoId FakeDirectory::getAppInfoId(const Corvane::AppInfoView* info) {
    m_failure.check();
    for (size_t i = 0; i < infos.size(); ++i)
        if (infos[i].get() == info)
            return static_cast<HalvexAppInfoId>(i);
    return -1;
}

HalvexAppInfoId FakeDirectory::getLatestInfo(const char* appName) {
    m_failure.check();
    HalvexAppInfoId best = -1;
    for (size_t i = 0; i < infos.size(); ++i) {
        if (::strcasecmp(infos[i]->name.c_str(), appName) != 0)
            continue;
        // Arrays compare element by element, so {1, 10, 0, 0} beats {1, 9, 5, 0}. The comparison
        // is strict, so of two equal versions the one added first wins.
        if (best < 0 || infos[i]->numeric > infos[static_cast<size_t>(best)]->numeric)
            best = static_cast<HalvexAppInfoId>(i);
    }
    return best;
}

// Puts the link id last in the log entry: start(5000) on link 1 is recorded as "start 5000 1".
// Refused calls are logged too, since this runs before the state is looked at.
void FakeLink::check(const std::string& call) {
    m_failure.check();
    m_log.add(call + " " + std::to_string(m_id));
}

bool FakeLink::start(int32_t startupTimeoutMs) {
    check("start " + std::to_string(startupTimeoutMs));
    if (state != HALVEX_STOPPED_LINK_STATE)
        return false;
    // The link goes no further than starting by itself; a test that needs another state assigns
    // it.
    state = HALVEX_STARTING_LINK_STATE;
    return true;
}

bool FakeLink::stop() {
    check("stop");
    const bool wasRunning = state != HALVEX_STOPPED_LINK_STATE;
    state = HALVEX_STOPPED_LINK_STATE;
    return wasRunning;
}

std::string FakeLink::getRemoteAddress() {
    check("getRemoteAddress");
    // With addresses {"a", "b"} successive calls return a, b, b. The list must not be empty, or
    // size() - 1 would wrap around.
    return addresses[std::min(m_addressCalls++, addresses.size() - 1)];
}

std::string FakeLink::getRemoteAppName() {
    check("getRemoteAppName");
    return appName;
}

bool FakeLink::sendEvent(Halvex_AppLink_Event event) {
    check("sendEvent " + std::to_string(event));
    return connected;
}

bool FakeLink::sendMessage(const void* data, uint64_t size) {
    check("sendMessage " + std::to_string(size));
    if (connected)
        sentMessages.emplace_back(static_cast<const char*>(data), size);
    return connected;
}

bool FakeLink::sendFeedback(const char* text) {
    check(std::string("sendFeedback ") + text);
    return connected;
}

template <class F>
bool FakeLink::add(const char* kind, void* userData, F function) {
    check(kind);
    // Skips the "add" of the kind, as remove() skips the six letters of "remove", so
    // "addEventCallback" and "removeEventCallback" both give the key part "EventCallback". A
    // duplicate registration returns false.
    return m_callbacks.insert(callbackKey(kind + 3, userData, function)).second;
}

template <class F>
bool FakeLink::remove(const char* kind, void* userData, F function) {
    check(kind);
    return m_callbacks.erase(callbackKey(kind + 6, userData, function)) > 0;
}

FakeLink& FakeLinkLayer::addLink() {
    // Ids start at 1 and only grow, so the id of a removed link is not handed out again.
    const HalvexLinkId id = ++m_lastId;
    auto link = std::make_shared<FakeLink>(id, m_log, m_failure);
    links.emplace(id, link);
    return *link;
}

void FakeLinkLayer::removeLink(HalvexLinkId id) {
    // Drops only the map's share; a caller that still holds the pointer from findAppLink keeps the
    // link alive.
    links.erase(id);
}

std::shared_ptr<Corvane::AppLinkView> FakeLinkLayer::findAppLink(HalvexLinkId id) {
    m_failure.check();
    const auto it = links.find(id);
    return it == links.end() ? nullptr : it->second;
}

std::vector<HalvexLinkId> FakeLinkLayer::getExistingAppLinks(HalvexAppInfoId info) {
    m_failure.check();
    m_log.add("getExistingAppLinks " + std::to_string(info));
    return existing;
}

HalvexLinkId FakeLinkLayer::create(const char* remoteAppName, const char* remoteAddress, uint16_t port) {
    m_failure.check();
    // The null tests come before the name is dereferenced. An empty address is accepted, and a
    // refused call creates no link and no log entry.
    if (!remoteAppName || !remoteAddress || !*remoteAppName)
        return -1;
    FakeLink& link = addLink();
    link.appName = remoteAppName;
    link.addresses = {remoteAddress};
    m_log.add("create " + std::string(remoteAppName) + " " + remoteAddress + " " + std::to_string(port));
    return m_lastId;
}

HalvexLinkId FakeLinkLayer::create(const Corvane::AppInfoView& info,
                                   std::shared_ptr<Corvane::ChildIdHolderView>) {
    m_failure.check();
    FakeLink& link = addLink();
    // Only the address is kept, so the info must outlive the link's use of it.
    link.remoteInfo = &info;
    m_log.add(std::string("create for started ") + info.getName());
    return m_lastId;
}

bool FakeLinkLayer::addLinkStartedCallback(void* userData, Halvex_LinkStartedCallback function) {
    m_failure.check();
    return m_linkStarted.emplace(userData, function).second;
}

bool FakeLinkLayer::removeLinkStartedCallback(void* userData, Halvex_LinkStartedCallback function) {
    m_failure.check();
    return m_linkStarted.erase({userData, function}) > 0;
}

bool FakeLinkLayer::startServer(uint16_t port) {
    m_failure.check();
    m_log.add("startServer " + std::to_string(port));
    // With serverStarts false, a server that was marked as running is marked as stopped.
    serverRunning = serverStarts;
    return serverStarts;
}

void FakeLinkLayer::stopServer() {
    m_failure.check();
    m_log.add("stopServer");
    serverRunning = false;
}

bool FakeLinkLayer::isServerRunning() {
    m_failure.check();
    return serverRunning;
}

void FakeLinkLayer::initialize() {
    m_failure.check();
    m_log.add("initialize");
    if (onInitialize)
        onInitialize();
}

void FakeLinkLayer::finalize() {
    m_failure.check();
    m_log.add("finalize");
    if (onFinalize)
        onFinalize();
}

std::shared_ptr<Corvane::ChildIdHolderView>
FakeProcessLayer::start(const Corvane::AppInfoView& info, const std::vector<std::string>& args,
                        const std::optional<std::vector<std::string>>& env) {
    m_failure.check();
    m_log.add(std::string("process start ") + info.getName());
    lastArgs = args;
    lastEnv = env;
    // The holder takes the status as it is now; changing startStatus later affects only later
    // starts.
    return std::make_shared<FakeChildIdHolder>(startStatus);
}

FakeHub::FakeHub() : m_previous(&Corvane::hubLayers()) {
    // The previous layers were already saved in the initialiser list; binding first would save
    // this hub's own layers. Nested hubs must therefore end in reverse order.
    Corvane::bindHubLayers(&layers);
}

FakeHub::~FakeHub() {
    Corvane::bindHubLayers(m_previous);
}

} // namespace halvex_test
