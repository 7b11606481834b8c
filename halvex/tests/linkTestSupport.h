#pragma once
// What the tests of the real link layer share: the library's own layers bound for a test, the
// client's dispatching on the test thread, a recorder of link callbacks, and plain sockets that
// play a peer byte by byte.

#include "halvex/include/halvexApi.h"
#include "halvex/tests/frameSequence.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvex_test {

using namespace std::chrono_literals;

// Binds the real layers, shortens the pause between start attempts, and at the end stops the
// server, every link and the I/O thread, then puts the previous layers back.
class RealHub {
public:
    RealHub();
    ~RealHub();
    RealHub(const RealHub&) = delete;
    RealHub& operator=(const RealHub&) = delete;

private:
    const void* m_previous;
};

// Queues link callbacks for the test thread, which runs them while it waits.
class ClientQueue {
public:
    ClientQueue();
    ~ClientQueue();
    ClientQueue(const ClientQueue&) = delete;
    ClientQueue& operator=(const ClientQueue&) = delete;

    // Dispatches until done holds; false when it still does not after the limit.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s);
    // Without the notification, callbacks run at once on the thread that produces them.
    void runCallbacksWhereProduced();
    void runCallbacksHere();
};

struct RecordedEvent {
    HalvexLinkId link;
    int32_t event;
    bool operator==(const RecordedEvent&) const = default;
};

// Every callback of the watched links, in the order they ran. A link-started notice shows in
// events as kStartedNotice, so its order against the events shows too; every started link is
// watched from its notice on.
class LinkRecorder {
public:
    LinkRecorder();
    ~LinkRecorder();
    LinkRecorder(const LinkRecorder&) = delete;
    LinkRecorder& operator=(const LinkRecorder&) = delete;

    void watch(HalvexLinkId link);
    void unwatch(HalvexLinkId link);
    std::vector<int32_t> eventsOf(HalvexLinkId link) const;
    // Events other than the state change, messages and feedback, in arrival order.
    std::vector<LinkItem> itemsOf(HalvexLinkId link) const;
    std::vector<std::string> messagesOf(HalvexLinkId link) const;
    std::vector<std::string> feedbackOf(HalvexLinkId link) const;

    std::vector<RecordedEvent> events;
    std::vector<HalvexLinkId> started;
    std::vector<std::pair<HalvexLinkId, std::string>> messages;
    std::vector<std::pair<HalvexLinkId, std::string>> feedback;
    std::vector<std::pair<HalvexLinkId, LinkItem>> items;

    static constexpr int32_t kStartedNotice = -1;
};

// Kills one process; ids that are not positive (which would name process groups or every
// process) are refused.
void killProcess(int32_t pid);

// The memory of its own (not of files) that a process has resident, in bytes; 0 when it cannot be read.
size_t residentBytes(int32_t pid = 0);
// The descriptors this process has open.
size_t openDescriptors();
// Sanitizers hold freed memory back and add their own, so resident memory says little under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryIsMeasurable = false;
#else
constexpr bool kMemoryIsMeasurable = true;
#endif

// The loopback port this process's link server published.
uint16_t publishedServerPort();

// A process other than this one that holds sockets of this one (and nothing else), so that a raw
// peer can claim its id truthfully; ended at destruction. With a user id it runs as that user.
class SocketHolder {
public:
    explicit SocketHolder(std::vector<int> fds, std::optional<uint32_t> uid = std::nullopt);
    ~SocketHolder();
    SocketHolder(const SocketHolder&) = delete;
    SocketHolder& operator=(const SocketHolder&) = delete;
    int32_t pid() const { return m_pid; }

private:
    int32_t m_pid;
};

// A blocking TCP socket with bounded waits.
class RawSocket {
public:
    explicit RawSocket(int fd) : m_fd(fd) {}
    int fd() const { return m_fd; }
    static RawSocket connectTo(const std::string& address, uint16_t port);
    ~RawSocket();
    RawSocket(RawSocket&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    RawSocket& operator=(RawSocket&&) = delete;

    void send(const std::string& bytes);
    // Exactly count bytes, or what came before the peer closed or the limit passed.
    std::string receive(size_t count, std::chrono::milliseconds limit = 10s);
    // True when the peer closed (or reset) the connection within the limit.
    bool closedByPeer(std::chrono::milliseconds limit = 10s);

private:
    int m_fd;
};

class RawListener {
public:
    RawListener(); // 127.0.0.1, a port the system picks
    ~RawListener();
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;
    uint16_t port() const { return m_port; }
    std::optional<RawSocket> accept(std::chrono::milliseconds limit = 10s);
    void close();

private:
    int m_fd;
    uint16_t m_port = 0;
};

// Little-endian frame bytes as they travel.
std::string int32Bytes(int32_t value);
std::string frameBytes(int32_t type, const std::string& payload);
std::string eventBytes(int32_t event);
std::string handshakeBytes(const std::string& appName, const std::string& processId);

// The bytes of a payload as text, for readable failure output.
std::string hexBytes(const std::string& bytes);

} // namespace halvex_test
