// A peer application for the link hub's tests and benchmarks, speaking only the flat interface of
// the shared library (or, in the raw modes, plain TCP with the same framing).
//
//   hvxPeer serve [args...]   link server; obeys feedback commands from the linking parent:
//                             "exchange <seed> <count>", "pid", "args", "echo", "sink", "sync", "log",
//                             "quit"; "echo" and "sink" take messages on the hub's I/O thread unless
//                             the variable HVX_PEER_DISPATCHED is set, "log" answers with the hub's
//                             log lines
//   hvxPeer connect <address> <port> <count> <size>
//                             links to a server by address; on the feedback "go" sends count messages
//                             of size bytes, then the feedback "done"
//   hvxPeer list              prints the application directory and the hub's log lines
//   hvxPeer dump <file> [args...]
//                             writes its arguments to <file>.args and its environment to <file>.env,
//                             each text followed by a NUL
//   hvxPeer raw-echo|raw-sink prints its port, then echoes frames (sink: only feedback frames)
//   hvxPeer raw-flood <port>  links to a hub's server on ::1 with a plain socket and sends frames that
//                             announce 1 GiB, body after body, as fast as the hub reads; prints
//                             "flooding" once the first body bytes are on their way
// Every mode ends by itself after a few minutes.

#include "halvex/include/halvexApi.h"
#include "halvex/tests/blockingSocket.h"
#include "halvex/tests/frameSequence.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

using namespace halvex_test;

namespace {

const auto kLifetime = std::chrono::minutes(5);

struct Peer {
    std::mutex mutex;
    std::condition_variable wake;
    bool pending = false;
    HalvexLinkId link = -1;
    std::atomic<bool> quit{false};
    bool echo = false;
    bool sink = false;
    uint64_t sunk = 0;
    bool verifying = false;
    SequenceCheck verifier;
    std::vector<std::string> args;
    std::mutex logMutex;
    std::string log;
} g_peer;

void keepLog(void*, Halvex_Log_MessageType, const char* text) {
    std::lock_guard lock(g_peer.logMutex);
    g_peer.log += text;
}

void notify(void*) {
    std::lock_guard lock(g_peer.mutex);
    g_peer.pending = true;
    g_peer.wake.notify_one();
}

// Runs queued callbacks on the main thread until told to quit, the link ends or time runs out.
void runDispatcher() {
    const auto until = std::chrono::steady_clock::now() + kLifetime;
    while (!g_peer.quit && std::chrono::steady_clock::now() < until) {
        {
            std::unique_lock lock(g_peer.mutex);
            g_peer.wake.wait_for(lock, std::chrono::milliseconds(100), [] { return g_peer.pending; });
            g_peer.pending = false;
        }
        Halvex_Dispatcher_dispatch();
    }
}

void send(HalvexLinkId link, const LinkItem& item) {
    switch (item.kind) {
    case ItemKind::Event:
        Halvex_AppLink_sendEvent(link, item.event);
        break;
    case ItemKind::Message:
        Halvex_AppLink_sendMessage(link, item.bytes.data(), item.bytes.size());
        break;
    case ItemKind::Feedback:
        Halvex_AppLink_sendFeedback(link, item.bytes.c_str());
        break;
    }
}

void reportIfVerified(HalvexLinkId link) {
    if (!g_peer.verifying || !g_peer.verifier.done())
        return;
    g_peer.verifying = false;
    const SequenceCheck& v = g_peer.verifier;
    const std::string report = "verified " + std::to_string(v.received) + " " + std::to_string(v.checksum) +
                               " " + (v.failure.empty() ? "ok" : v.failure);
    Halvex_AppLink_sendFeedback(link, report.c_str());
}

void onEvent(void*, HalvexLinkId link, Halvex_AppLink_Event event) {
    if (event == HALVEX_STATE_CHANGED_LINK_EVENT) {
        if (Halvex_AppLink_getState(link) == HALVEX_STOPPED_LINK_STATE)
            g_peer.quit = true;
        return;
    }
    if (g_peer.verifying) {
        g_peer.verifier.take(LinkItem{ItemKind::Event, event, {}});
        reportIfVerified(link);
    }
}

void onMessage(void*, HalvexLinkId link, const void* data, uint64_t size) {
    if (g_peer.echo) {
        Halvex_AppLink_sendMessage(link, data ? data : "", size);
    } else if (g_peer.sink) {
        ++g_peer.sunk;
    } else if (g_peer.verifying) {
        const std::string bytes = size ? std::string(static_cast<const char*>(data), size) : std::string();
        g_peer.verifier.take(LinkItem{ItemKind::Message, 0, bytes});
        reportIfVerified(link);
    }
}

void command(HalvexLinkId link, const std::string& text) {
    std::istringstream words(text);
    std::string verb;
    words >> verb;
    if (verb == "exchange") {
        uint64_t seed = 0, count = 0;
        words >> seed >> count;
        g_peer.verifier = SequenceCheck();
        g_peer.verifier.seed = seed + 1;
        g_peer.verifier.expected = count;
        g_peer.verifying = true;
        for (uint64_t k = 0; k < count; ++k)
            send(link, linkItem(seed, k));
        reportIfVerified(link);
    } else if (verb == "pid") {
        const char* handOver = std::getenv("HALVEX_CHILDID_SHMEM_NAME");
        const std::string reply = "pid " + std::to_string(::getpid()) + " " + (handOver ? handOver : "-");
        Halvex_AppLink_sendFeedback(link, reply.c_str());
    } else if (verb == "args") {
        std::string joined;
        for (const std::string& arg : g_peer.args)
            joined.append(arg).push_back('\0');
        Halvex_AppLink_sendMessage(link, joined.data(), joined.size());
    } else if (verb == "echo") {
        // Answered where each message is read, on the hub's I/O thread, the quickest way back.
        g_peer.echo = true;
        if (!std::getenv("HVX_PEER_DISPATCHED"))
            Halvex_Dispatcher_clearNotificationCallback(nullptr, notify);
    } else if (verb == "sink") {
        g_peer.sink = true; // counted where each message is read, as echo answers
        if (!std::getenv("HVX_PEER_DISPATCHED"))
            Halvex_Dispatcher_clearNotificationCallback(nullptr, notify);
    } else if (verb == "sync") {
        Halvex_AppLink_sendFeedback(link, ("synced " + std::to_string(g_peer.sunk)).c_str());
    } else if (verb == "log") {
        std::string log;
        {
            std::lock_guard lock(g_peer.logMutex);
            log = g_peer.log;
        }
        Halvex_AppLink_sendFeedback(link, ("log " + log).c_str());
    } else if (verb == "quit") {
        g_peer.quit = true;
    }
}

void onFeedback(void*, HalvexLinkId link, const char* text) {
    if (g_peer.verifying) {
        g_peer.verifier.take(LinkItem{ItemKind::Feedback, 0, text});
        reportIfVerified(link);
        return;
    }
    command(link, text);
}

void watch(HalvexLinkId link) {
    g_peer.link = link;
    Halvex_AppLink_addEventCallback(link, nullptr, onEvent);
    Halvex_AppLink_addMessageCallback(link, nullptr, onMessage);
    Halvex_AppLink_addFeedbackCallback(link, nullptr, onFeedback);
}

void onLinkStarted(void*, HalvexLinkId link) {
    if (g_peer.link < 0)
        watch(link);
}

int serve() {
    Halvex_Log_setLoggingCallback(nullptr, keepLog);
    const HalvexInitToken token = Halvex_Init_initialize("hvxPeer");
    Halvex_Dispatcher_setNotificationCallback(nullptr, notify);
    Halvex_AppLink_addLinkStartedCallback(nullptr, onLinkStarted);
    if (Halvex_AppLink_startServer() != 1)
        return 3;
    runDispatcher();
    Halvex_Init_finalize(token);
    return 0;
}

int connectAndSend(const char* address, int port, uint64_t count, size_t size) {
    const HalvexInitToken token = Halvex_Init_initialize("hvxPeer");
    Halvex_Dispatcher_setNotificationCallback(nullptr, notify);
    const HalvexLinkId link = Halvex_AppLink_getRemoteAppLink("FanIn", address, port);
    static uint64_t s_count = count;
    static std::string s_payload(size, 'x');
    auto stopped = [](void*, HalvexLinkId id, Halvex_AppLink_Event event) {
        if (event == HALVEX_STATE_CHANGED_LINK_EVENT &&
            Halvex_AppLink_getState(id) == HALVEX_STOPPED_LINK_STATE)
            g_peer.quit = true;
    };
    auto go = [](void*, HalvexLinkId id, const char* text) {
        if (std::strcmp(text, "go") != 0)
            return;
        for (uint64_t k = 0; k < s_count; ++k)
            Halvex_AppLink_sendMessage(id, s_payload.data(), s_payload.size());
        Halvex_AppLink_sendFeedback(id, "done");
    };
    Halvex_AppLink_addEventCallback(link, nullptr, stopped);
    Halvex_AppLink_addFeedbackCallback(link, nullptr, go);
    if (Halvex_AppLink_start(link, 30000) != 1)
        return 3;
    runDispatcher();
    Halvex_Init_finalize(token);
    return 0;
}

void printLog(void*, Halvex_Log_MessageType level, const char* text) {
    std::printf("log %d %s", level, text);
}

int listDirectory() {
    Halvex_Log_setLoggingCallback(nullptr, printLog);
    const int64_t count = Halvex_AppDir_getAllInfos(nullptr, 0);
    std::printf("count %lld\n", static_cast<long long>(count));
    for (HalvexAppInfoId id = 0; id < count; ++id) {
        uint32_t v[4] = {};
        Halvex_AppInfo_getNumericVersion(id, v, 4);
        std::printf("app %s|%s|%u.%u.%u.%u|%d|%s|%s|%s\n", Halvex_AppInfo_getName(id),
                    Halvex_AppInfo_getStringVersion(id), v[0], v[1], v[2], v[3],
                    Halvex_AppInfo_getArchitecture(id), Halvex_AppInfo_getExecutablePath(id),
                    Halvex_AppInfo_getStartWrapperPath(id), Halvex_AppInfo_getIconPath(id));
    }
    std::printf("local %s\n", Halvex_AppProcess_getLocalAppName());
    return 0;
}

// Writes each text with its NUL.
bool writeTexts(const std::string& file, char* const* first, char* const* last) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return false;
    for (char* const* text = first; text != last && *text; ++text)
        std::fwrite(*text, 1, std::strlen(*text) + 1, out);
    return std::fclose(out) == 0;
}

int dump(const std::string& file, char** first, char** last) {
    char* const* endOfEnvironment = environ;
    while (*endOfEnvironment)
        ++endOfEnvironment;
    const bool written =
        writeTexts(file + ".args", first, last) && writeTexts(file + ".env", environ, endOfEnvironment);
    return written ? 0 : 3;
}

// The same framing over a plain socket, for the benchmarks' reference.
int rawServer(bool echoData) {
    // On ::1, where the hub's links to local peers go too.
    const int listener = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 3;
    std::printf("%d\n", ntohs(address.sin6_port));
    std::fflush(stdout);
    const int fd = ::accept(listener, nullptr, nullptr);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::vector<char> frame;
    int32_t header[2];
    while (readAll(fd, header, sizeof header)) {
        const size_t body = header[0] == 2 ? 0 : static_cast<size_t>(header[1]);
        frame.resize(sizeof header + body);
        std::memcpy(frame.data(), header, sizeof header);
        if (!readAll(fd, frame.data() + sizeof header, body))
            break;
        if ((header[0] == 1 && echoData) || header[0] == 3)
            if (!writeAll(fd, frame.data(), frame.size()))
                break;
    }
    ::close(fd);
    ::close(listener);
    return 0;
}

// A peer that keeps one link busy with the largest frames the hub accepts.
int rawFlood(int port) {
    constexpr int32_t kFrameSize = 1 << 30;
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(static_cast<uint16_t>(port));
    to.sin6_addr = in6addr_loopback;
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        return 3;
    const std::string handshake = "HvxProto/1.0\tFlood\t" + std::to_string(::getpid()) + "\n";
    if (!writeAll(fd, handshake.c_str(), handshake.size() + 1))
        return 3;
    const std::vector<char> chunk(1 << 20, 'f');
    for (bool first = true;; first = false) {
        const int32_t header[2] = {1, kFrameSize};
        if (!writeAll(fd, header, sizeof header))
            break;
        for (int32_t sent = 0; sent < kFrameSize; sent += static_cast<int32_t>(chunk.size())) {
            if (!writeAll(fd, chunk.data(), chunk.size()))
                return 0;
            if (first && sent == 0) {
                std::printf("flooding\n");
                std::fflush(stdout);
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    alarm(static_cast<unsigned>(std::chrono::seconds(kLifetime).count() + 30)); // never outlive a run
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve") {
        g_peer.args.assign(argv + 2, argv + argc);
        return serve();
    }
    if (mode == "connect" && argc == 6)
        return connectAndSend(argv[2], std::atoi(argv[3]), std::strtoull(argv[4], nullptr, 10),
                              std::strtoull(argv[5], nullptr, 10));
    if (mode == "list")
        return listDirectory();
    if (mode == "dump" && argc > 2)
        return dump(argv[2], argv + 3, argv + argc);
    if (mode == "raw-echo" || mode == "raw-sink")
        return rawServer(mode == "raw-echo");
    if (mode == "raw-flood" && argc == 3)
        return rawFlood(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: hvxPeer serve|connect|list|raw-echo|raw-sink|raw-flood ...\n");
    return 2;
}
