/*
 * Lets a test drive the link layer both through its client callbacks and as a raw peer on plain
 * sockets. RealHub has to be in place while links run, because it binds the layers and tears them
 * down again. ClientQueue then holds callbacks back until waitFor dispatches them, and a
 * LinkRecorder turns each one into entries that the test can query by link. On the other side,
 * RawSocket and RawListener exchange exact bytes built by the frame helpers at the end, and
 * SocketHolder keeps such sockets open in a second process.
 */
#include "halvex/tests/linkTestSupport.h"

#include "halvex/hub/src/binding/realHubLayers.h"
#include "halvex/hub/src/link/appLink.h"
#include "halvex/hub/src/link/appLinkServer.h"
#include "halvex/hub/src/link/linkSettings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <stdexcept>
#include <thread>

namespace halvex_test {

namespace {

// Empty because waitFor polls the dispatcher rather than being woken; what counts is that a
// notification is set.
void noteQueued(void*) {}

// A hangup or socket error also counts as readable, so the caller's next recv reports it. A
// timeout and a failed poll both give false.
bool waitReadable(int fd, std::chrono::milliseconds limit) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(limit.count())) > 0;
}

void recordEvent(void* self, HalvexLinkId link, Halvex_AppLink_Event event) {
    auto* recorder = static_cast<LinkRecorder*>(self);
    recorder->events.push_back({link, event});
    // State changes go into events but not into items, so a sequence compared through itemsOf does
    // not depend on them.
    if (event != HALVEX_STATE_CHANGED_LINK_EVENT)
        recorder->items.emplace_back(link, LinkItem{ItemKind::Event, event, {}});
}

void recordMessage(void* self, HalvexLinkId link, const void* data, uint64_t size) {
    auto* recorder = static_cast<LinkRecorder*>(self);
    // A message of size 0 becomes an empty string without touching data, which may then be null.
    const std::string bytes = size ? std::string(static_cast<const char*>(data), size) : std::string();
    recorder->messages.emplace_back(link, bytes);
    recorder->items.emplace_back(link, LinkItem{ItemKind::Message, 0, bytes});
}

void recordFeedback(void* self, HalvexLinkId link, const char* text) {
    auto* recorder = static_cast<LinkRecorder*>(self);
    recorder->feedback.emplace_back(link, text);
    recorder->items.emplace_back(link, LinkItem{ItemKind::Feedback, 0, text});
}

void recordStarted(void* self, HalvexLinkId link) {
    auto* recorder = static_cast<LinkRecorder*>(self);
    recorder->started.push_back(link);
    recorder->events.push_back({link, LinkRecorder::kStartedNotice});
    // Watching from inside the notice registers the link's other callbacks before the notice
    // returns.
    recorder->watch(link);
}

} // namespace

// The initializer reads the current layers before the body replaces them; the other order would
// save the real layers as the previous ones.
RealHub::RealHub() : m_previous(&Corvane::hubLayers()) {
    Corvane::bindHubLayers(&Corvane::realHubLayers());
    Corvane::LinkSettings::startRetryMs = 50;
}

RealHub::~RealHub() {
    // Must come first: the links are shut down while the layers they run on are still bound.
    Corvane::AppLink::finalize();
    Corvane::LinkSettings::startRetryMs = 1000;
    Corvane::bindHubLayers(static_cast<const Corvane::HubLayers*>(m_previous));
}

ClientQueue::ClientQueue() {
    // When this throws, the destructor does not run, so the notification that was already set
    // stays in place.
    if (Halvex_Dispatcher_setNotificationCallback(nullptr, noteQueued) != 1)
        throw std::logic_error("a dispatcher notification is already set");
}

ClientQueue::~ClientQueue() {
    Halvex_Dispatcher_clearNotificationCallback(nullptr, noteQueued);
}

void ClientQueue::runCallbacksWhereProduced() {
    Halvex_Dispatcher_clearNotificationCallback(nullptr, noteQueued);
}

void ClientQueue::runCallbacksHere() {
    Halvex_Dispatcher_setNotificationCallback(nullptr, noteQueued);
}

bool ClientQueue::waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Dispatching comes before the test of done, and done before the clock, so even a zero
        // limit runs the queued callbacks and checks the condition once. A slow callback can
        // overrun the limit, since time is only checked between rounds.
        Halvex_Dispatcher_dispatch();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
}

LinkRecorder::LinkRecorder() {
    Halvex_AppLink_addLinkStartedCallback(this, recordStarted);
}

LinkRecorder::~LinkRecorder() {
    Halvex_AppLink_removeLinkStartedCallback(this, recordStarted);
}

void LinkRecorder::watch(HalvexLinkId link) {
    Halvex_AppLink_addEventCallback(link, this, recordEvent);
    Halvex_AppLink_addMessageCallback(link, this, recordMessage);
    Halvex_AppLink_addFeedbackCallback(link, this, recordFeedback);
}

// Passes the same link, context and function as watch did for each callback. What was already
// recorded stays.
void LinkRecorder::unwatch(HalvexLinkId link) {
    Halvex_AppLink_removeEventCallback(link, this, recordEvent);
    Halvex_AppLink_removeMessageCallback(link, this, recordMessage);
    Halvex_AppLink_removeFeedbackCallback(link, this, recordFeedback);
}

std::vector<LinkItem> LinkRecorder::itemsOf(HalvexLinkId link) const {
    std::vector<LinkItem> result;
    for (const auto& [id, item] : items)
        if (id == link)
            result.push_back(item);
    return result;
}

// The result includes kStartedNotice (-1) at the place where the link's start was recorded.
std::vector<int32_t> LinkRecorder::eventsOf(HalvexLinkId link) const {
    std::vector<int32_t> result;
    for (const RecordedEvent& e : events)
        if (e.link == link)
            result.push_back(e.event);
    return result;
}

std::vector<std::string> LinkRecorder::messagesOf(HalvexLinkId link) const {
    std::vector<std::string> result;
    for (const auto& [id, bytes] : messages)
        if (id == link)
            result.push_back(bytes);
    return result;
}

std::vector<std::string> LinkRecorder::feedbackOf(HalvexLinkId link) const {
    std::vector<std::string> result;
    for (const auto& [id, text] : feedback)
        if (id == link)
            result.push_back(text);
    return result;
}

void killProcess(int32_t pid) {
    if (pid <= 0)
        throw std::logic_error("refusing to kill process id " + std::to_string(pid));
    ::kill(pid, SIGKILL);
}

size_t residentBytes(int32_t pid) {
    std::ifstream in(pid > 0 ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stoull(line.substr(8)) * 1024;
    return 0;
}

size_t openDescriptors() {
    size_t count = 0;
    // Listing the directory itself takes a descriptor, which is counted too. The extra one cancels
    // out when two counts are compared.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

uint16_t publishedServerPort() {
    boost::asio::ip::tcp::endpoint first, second;
    const int found = Corvane::AppLinkServer::getRemoteAppEndPointInfo(
        Corvane::AppProcess::getLocalAppName(), Corvane::AppProcess::getLocalAppProcessId(), "", 0, first,
        second);
    if (found != Corvane::AppLinkServer::kFound)
        throw std::runtime_error("no published port");
    return first.port();
}

SocketHolder::SocketHolder(std::vector<int> fds, std::optional<uint32_t> uid) {
    // Room for the pipe's end now: the child must not allocate, since another thread may have held
    // the allocator's lock at the fork (the sanitizers' allocator then spins for ever).
    fds.reserve(fds.size() + 1);
    int ready[2];
    if (::pipe(ready) != 0)
        throw std::runtime_error("cannot make a pipe");
    m_pid = ::fork();
    if (m_pid < 0)
        throw std::runtime_error("cannot fork");
    if (m_pid > 0) {
        ::close(ready[1]);
        char done = 0;
        // Blocks until the child reports that it is ready. If the child exits early, the last
        // write end closes and read returns 0, which works only because the parent has closed its
        // own copy above.
        const bool started = ::read(ready[0], &done, 1) == 1;
        ::close(ready[0]);
        if (!started)
            throw std::runtime_error("the socket holder did not start");
        return;
    }
    // Only what is safe after a fork: keep the sockets and the pipe, drop every other descriptor,
    // tell the parent, then wait.
    fds.push_back(ready[1]);
    // The loop below closes the gaps between kept descriptors, so they must be in ascending order.
    // With 5, 9 and 12 kept, it closes 0-4, 6-8 and 10-11, and the call after it closes 13 and up.
    std::sort(fds.begin(), fds.end());
    unsigned next = 0;
    for (const int fd : fds) {
        // Skips empty gaps, from adjacent or repeated descriptors, and keeps fd - 1 from wrapping
        // when fd is 0.
        if (static_cast<unsigned>(fd) > next)
            ::close_range(next, static_cast<unsigned>(fd) - 1, 0);
        next = static_cast<unsigned>(fd) + 1;
    }
    ::close_range(next, ~0U, 0);
    // The raw system call changes only the calling thread, the sole one in a forked child, and
    // bypasses the C library wrapper that coordinates all threads. It precedes the ready byte, so
    // the parent never sees a holder with the wrong user.
    if (uid && ::syscall(SYS_setuid, *uid) != 0)
        ::_exit(1);
    const char done = 1;
    if (::write(ready[1], &done, 1) != 1)
        ::_exit(1);
    ::close(ready[1]);
    // pause returns after a handled signal, hence the loop. The child must never return into the
    // test's code; the destructor's SIGKILL ends it.
    for (;;)
        ::pause();
}

// Until the holder is gone, its copies keep the connections open even if the test closes its own.
// Waiting for the child also avoids leaving a zombie.
SocketHolder::~SocketHolder() {
    killProcess(m_pid);
    ::waitpid(m_pid, nullptr, 0);
}

RawSocket RawSocket::connectTo(const std::string& address, uint16_t port) {
    const bool v6 = address.find(':') != std::string::npos;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    int result = -1;
    if (v6) {
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(port);
        ::inet_pton(AF_INET6, address.c_str(), &to.sin6_addr);
        result = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    } else {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
        result = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    if (result != 0) {
        ::close(fd);
        throw std::runtime_error("cannot connect to " + address + ":" + std::to_string(port));
    }
    return RawSocket(fd);
}

RawSocket::~RawSocket() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void RawSocket::send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error, and so an exception,
        // instead of a SIGPIPE that would end the test process. One call may take only part of the
        // bytes, hence the loop.
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            throw std::runtime_error("send failed");
        sent += static_cast<size_t>(n);
    }
}

std::string RawSocket::receive(size_t count, std::chrono::milliseconds limit) {
    std::string bytes;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (bytes.size() < count) {
        // The limit covers the whole call, not each read: with 10 s allowed and a first chunk
        // after 4 s, the next wait gets 6 s.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !waitReadable(m_fd, left))
            break;
        char buffer[65536];
        // Never reads past count, so later bytes stay in the socket for the next call.
        const ssize_t n = ::recv(m_fd, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

// Discards whatever arrives before the close, so bytes that matter must be received first.
bool RawSocket::closedByPeer(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !waitReadable(m_fd, left))
            return false;
        char buffer[4096];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return true;
    }
}

RawListener::RawListener() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
    // The port stays zero, which asks the system to pick one; getsockname then reads the choice
    // back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_fd, 8) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen");
    m_port = ntohs(address.sin_port);
}

RawListener::~RawListener() {
    close();
}

void RawListener::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes a second close, such as the destructor's, do nothing. poll ignores a negative
    // descriptor, so accept after close waits out its limit and returns nullopt.
    m_fd = -1;
}

std::optional<RawSocket> RawListener::accept(std::chrono::milliseconds limit) {
    if (!waitReadable(m_fd, limit))
        return std::nullopt;
    return RawSocket(::accept(m_fd, nullptr, nullptr));
}

std::string int32Bytes(int32_t value) {
    std::string bytes(4, '\0');
    // Lowest byte first: 258 (0x102) becomes 02 01 00 00. Shifting the unsigned value makes -1
    // come out as ff ff ff ff.
    for (int k = 0; k < 4; ++k)
        bytes[k] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * k));
    return bytes;
}

std::string frameBytes(int32_t type, const std::string& payload) {
    // The length counts the payload alone, not the eight bytes before it: type 1 with "abc" gives
    // 01 00 00 00 03 00 00 00 61 62 63.
    return int32Bytes(type) + int32Bytes(static_cast<int32_t>(payload.size())) + payload;
}

std::string eventBytes(int32_t event) {
    // An event is eight bytes in all, with its number where frameBytes puts the length: event 5
    // gives 02 00 00 00 05 00 00 00.
    return int32Bytes(2) + int32Bytes(event);
}

std::string handshakeBytes(const std::string& appName, const std::string& processId) {
    // The closing zero byte is added as a counted string, because a zero inside a literal would
    // end it and be lost.
    return "HvxProto/1.0\t" + appName + "\t" + processId + "\n" + std::string(1, '\0');
}

std::string hexBytes(const std::string& bytes) {
    static const char* const digits = "0123456789abcdef";
    std::string text;
    // Reading as unsigned keeps both digit indexes within 0 to 15 for bytes above 127. The bytes
    // 0x0a and 0xff give "0a ff".
    for (unsigned char c : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

} // namespace halvex_test
