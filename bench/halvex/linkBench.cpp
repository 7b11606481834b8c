// Links between this process and peer processes: round-trip latency and one-way throughput of the
// hub against plain TCP with the same framing over loopback, the round trip of one link while
// another peer floods its own with the largest frames, and fan-in from many peers.

#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include "halvex/hub/src/binding/realHubLayers.h"
#include "halvex/hub/src/link/appLink.h"
#include "halvex/hub/src/link/appLinkServer.h"
#include "halvex/include/halvexApi.h"
#include "halvex/tests/blockingSocket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using halvex_test::readAll;
using halvex_test::writeAll;
using Clock = std::chrono::steady_clock;

// Callbacks run on the hub's I/O thread (no dispatcher notification), the lowest-latency setup.
std::atomic<uint32_t> g_messages{0};
// When the last message reached its callback: a round trip ends with the echo's delivery, as a raw
// one ends when its read returns, not when the waiting thread has been woken after it.
std::atomic<Clock::rep> g_delivered{0};
std::atomic<uint32_t> g_feedback{0};
std::atomic<uint32_t> g_started{0};
std::mutex g_startedMutex;
std::vector<HalvexLinkId> g_startedLinks;

void onMessage(void*, HalvexLinkId, const void*, uint64_t) {
    g_delivered.store(Clock::now().time_since_epoch().count());
    g_messages.fetch_add(1);
    g_messages.notify_all();
}

void onFeedback(void*, HalvexLinkId, const char*) {
    g_feedback.fetch_add(1);
    g_feedback.notify_all();
}

void onStarted(void*, HalvexLinkId link) {
    Halvex_AppLink_addMessageCallback(link, nullptr, onMessage);
    Halvex_AppLink_addFeedbackCallback(link, nullptr, onFeedback);
    std::lock_guard lock(g_startedMutex);
    g_startedLinks.push_back(link);
    g_started.fetch_add(1);
}

void waitAbove(std::atomic<uint32_t>& counter, uint32_t seen) {
    for (uint32_t now = counter.load(); now <= seen; now = counter.load())
        counter.wait(now);
}

pid_t spawnPeer(const std::vector<std::string>& args, int* stdoutPipe = nullptr) {
    std::vector<std::string> argv{HVX_PEER};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (stdoutPipe) {
        if (::pipe(fds) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    }
    // Not this process's sockets: a peer holding a link's socket keeps it open after the link ends.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, HVX_PEER, &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0 || pid <= 0)
        throw std::runtime_error("cannot start the peer");
    if (stdoutPipe) {
        ::close(fds[1]);
        *stdoutPipe = fds[0];
    }
    return pid;
}

// A hub link to a new peer in serve mode, told what to do with what it receives.
HalvexLinkId linkToPeer(const char* command) {
    static const Corvane::AppInfo info("hvxPeer", {1, 0, 0, 0}, "1", "", HVX_PEER, HVX_ARCH_X86_64, "");
    const pid_t pid = spawnPeer({"serve"});
    const HalvexLinkId link = Corvane::AppLink::create(&info, pid);
    Halvex_AppLink_addMessageCallback(link, nullptr, onMessage);
    Halvex_AppLink_addFeedbackCallback(link, nullptr, onFeedback);
    Halvex_AppLink_start(link, 30000);
    while (Halvex_AppLink_getState(link) != HALVEX_STARTED_LINK_STATE)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Halvex_AppLink_sendFeedback(link, command);
    return link;
}

HalvexLinkId echoLink() {
    static const HalvexLinkId link = linkToPeer("echo");
    return link;
}

HalvexLinkId sinkLink() {
    static const HalvexLinkId link = linkToPeer("sink");
    return link;
}

// A plain TCP connection to a raw peer of the given mode, over ::1 as the hub's links go.
int rawPeer(const char* mode) {
    int out = -1;
    spawnPeer({mode}, &out);
    char line[32] = {};
    for (size_t k = 0; k + 1 < sizeof line && ::read(out, line + k, 1) == 1 && line[k] != '\n'; ++k) {
    }
    ::close(out);
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(static_cast<uint16_t>(std::atoi(line)));
    address.sin6_addr = in6addr_loopback;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot reach the raw peer");
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

std::vector<char> rawFrame(int32_t type, size_t size) {
    std::vector<char> frame(8 + size, 'p');
    const int32_t header[2] = {type, static_cast<int32_t>(size)};
    std::memcpy(frame.data(), header, sizeof header);
    return frame;
}

// The value below which the given share of the values lie.
double percentile(std::vector<double>& values, double share) {
    const auto at =
        values.begin() + static_cast<std::ptrdiff_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

// Sends until the link takes the message: past its bound of unsent bytes a link refuses, and a
// refused message must not count as sent.
void sendWhole(HalvexLinkId link, const std::string& payload) {
    while (Halvex_AppLink_sendMessage(link, payload.data(), payload.size()) != 1)
        std::this_thread::sleep_for(std::chrono::microseconds(20));
}

// One message there and back on the hub link, in seconds: it ends when the echo reaches its
// callback, as a raw one ends when its read returns; the waiting thread's wake-up after that
// belongs to neither.
double hubRoundTrip(HalvexLinkId link, const std::string& payload) {
    const auto start = Clock::now();
    const uint32_t seen = g_messages.load();
    sendWhole(link, payload);
    waitAbove(g_messages, seen);
    return std::chrono::duration<double>(Clock::time_point(Clock::duration(g_delivered.load())) - start)
        .count();
}

// The hub and raw TCP are measured in the same iterations, one after the other in turns, so that a
// machine busy with other work slows both alike. Their microseconds per operation go to the counters
// "<run> hub_us" and "<run> raw_us", which the shared reporter holds against each other.
void report(benchmark::State& state, double hubSeconds, double rawSeconds) {
    state.counters["hub_us"] = hubSeconds * 1e6;
    state.counters["raw_us"] = rawSeconds * 1e6;
}

// One message there and back, to a peer process that echoes it. The medians (hub_us, raw_us) and
// the 99th percentiles (hub_p99_us, raw_p99_us) are compared.
void BM_RoundTrip(benchmark::State& state) {
    const HalvexLinkId link = echoLink();
    static const int fd = rawPeer("raw-echo");
    const std::string payload(static_cast<size_t>(state.range(0)), 'p');
    std::vector<char> frame = rawFrame(1, payload.size());
    std::vector<char> echoed(frame.size());
    auto hubTrip = [&] { return hubRoundTrip(link, payload); };
    auto rawTrip = [&] {
        const auto start = Clock::now();
        if (!writeAll(fd, frame.data(), frame.size()) || !readAll(fd, echoed.data(), echoed.size()))
            state.SkipWithError("raw peer ended");
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    std::vector<double> hub, raw;
    bool hubFirst = true;
    for (auto _ : state) {
        if (hubFirst) {
            hub.push_back(hubTrip());
            raw.push_back(rawTrip());
        } else {
            raw.push_back(rawTrip());
            hub.push_back(hubTrip());
        }
        hubFirst = !hubFirst;
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
    report(state, percentile(hub, 0.5), percentile(raw, 0.5));
    state.counters["hub_p99_us"] = percentile(hub, 0.99) * 1e6;
    state.counters["raw_p99_us"] = percentile(raw, 0.99) * 1e6;
}

// About 32 MiB per batch, in whole messages.
int64_t batchOf(int64_t size) {
    return std::clamp<int64_t>((int64_t{32} << 20) / std::max<int64_t>(size, 1), 16, 20000);
}

// One-way batches, each ended by a feedback that the peer answers once everything before it arrived.
void BM_Throughput(benchmark::State& state) {
    const HalvexLinkId link = sinkLink();
    static const int fd = rawPeer("raw-sink");
    const std::string payload(static_cast<size_t>(state.range(0)), 'p');
    const std::vector<char> frame = rawFrame(1, payload.size());
    const std::vector<char> sync = rawFrame(3, 1);
    std::vector<char> answer(sync.size());
    const int64_t batch = batchOf(state.range(0));
    double hubSeconds = 0, rawSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int64_t k = 0; k < batch; ++k)
            sendWhole(link, payload);
        const uint32_t seen = g_feedback.load();
        Halvex_AppLink_sendFeedback(link, "sync");
        waitAbove(g_feedback, seen);
        hubSeconds += std::chrono::duration<double>(Clock::now() - start).count();

        start = Clock::now();
        bool written = true;
        for (int64_t k = 0; k < batch; ++k)
            written = written && writeAll(fd, frame.data(), frame.size());
        if (!written || !writeAll(fd, sync.data(), sync.size()) || !readAll(fd, answer.data(), answer.size()))
            state.SkipWithError("raw peer ended");
        rawSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double messages = static_cast<double>(state.iterations() * batch);
    state.SetBytesProcessed(state.iterations() * batch * state.range(0) * 2);
    report(state, hubSeconds / messages, rawSeconds / messages);
    const double megabytes = messages * static_cast<double>(state.range(0)) / 1e6;
    state.counters["hub_MBps"] = megabytes / hubSeconds;
    state.counters["raw_MBps"] = megabytes / rawSeconds;
}

// The 64-byte round trip of the echo link while another peer floods its link to this process's
// server with frames that announce 1 GiB, one body after another: p50_ms, p99_ms and max_ms.
void BM_RoundTripDuringFlood(benchmark::State& state) {
    const HalvexLinkId link = echoLink();
    Halvex_AppLink_startServer();
    boost::asio::ip::tcp::endpoint first, second;
    Corvane::AppLinkServer::getRemoteAppEndPointInfo(Corvane::AppProcess::getLocalAppName(), ::getpid(), "",
                                                     0, first, second);
    int out = -1;
    const pid_t flooder = spawnPeer({"raw-flood", std::to_string(first.port())}, &out);
    char line[16] = {};
    for (size_t k = 0; k + 1 < sizeof line && ::read(out, line + k, 1) == 1 && line[k] != '\n'; ++k) {
    }
    ::close(out);
    if (std::strncmp(line, "flooding", 8) != 0)
        state.SkipWithError("the flooding peer did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // its body is well under way
    const std::string payload(64, 'p');
    std::vector<double> trips;
    for (auto _ : state)
        trips.push_back(hubRoundTrip(link, payload));
    ::kill(flooder, SIGKILL);
    ::waitpid(flooder, nullptr, 0);
    if (trips.empty())
        return;
    state.counters["p50_ms"] = percentile(trips, 0.5) * 1e3;
    state.counters["p99_ms"] = percentile(trips, 0.99) * 1e3;
    state.counters["max_ms"] = *std::max_element(trips.begin(), trips.end()) * 1e3;
}

// Peers connect to this process's server, then all send at once on "go".
void BM_HubFanIn(benchmark::State& state) {
    constexpr int kMessages = 2000;
    constexpr int kSize = 256;
    const int peers = static_cast<int>(state.range(0));
    Halvex_AppLink_startServer();
    boost::asio::ip::tcp::endpoint first, second;
    Corvane::AppLinkServer::getRemoteAppEndPointInfo(Corvane::AppProcess::getLocalAppName(), ::getpid(), "",
                                                     0, first, second);
    Halvex_AppLink_addLinkStartedCallback(nullptr, onStarted);
    for (auto _ : state) {
        {
            std::lock_guard lock(g_startedMutex);
            g_startedLinks.clear();
        }
        const uint32_t startedBefore = g_started.load();
        std::vector<pid_t> pids;
        for (int k = 0; k < peers; ++k)
            pids.push_back(spawnPeer({"connect", "::1", std::to_string(first.port()),
                                      std::to_string(kMessages), std::to_string(kSize)}));
        while (g_started.load() < startedBefore + static_cast<uint32_t>(peers))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<HalvexLinkId> links;
        {
            std::lock_guard lock(g_startedMutex);
            links = g_startedLinks;
        }
        const uint32_t doneBefore = g_feedback.load();
        const auto start = Clock::now();
        for (const HalvexLinkId link : links)
            Halvex_AppLink_sendFeedback(link, "go");
        while (g_feedback.load() < doneBefore + static_cast<uint32_t>(peers))
            waitAbove(g_feedback, g_feedback.load());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        for (const HalvexLinkId link : links)
            Halvex_AppLink_stop(link); // the peers end with their links
        for (const pid_t pid : pids)
            ::waitpid(pid, nullptr, 0);
    }
    Halvex_AppLink_removeLinkStartedCallback(nullptr, onStarted);
    state.SetItemsProcessed(state.iterations() * peers * kMessages);
    state.SetBytesProcessed(state.iterations() * peers * kMessages * kSize);
}

BENCHMARK(BM_RoundTrip)->Arg(0)->Arg(64)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Throughput)->Arg(64)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTripDuringFlood)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HubFanIn)->Arg(16)->Arg(64)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("HALVEX_CONFIG_PATH", "NO_DEFAULT", 1); // this process and its peers know no descriptions
    Corvane::bindHubLayers(&Corvane::realHubLayers());
    const int status = bench::RunWithRatios(
        argc, argv,
        {{"BM_RoundTrip/64 hub_us", "BM_RoundTrip/64 raw_us", bench::AtMost(1.2)},
         {"BM_RoundTrip/64 hub_p99_us", "BM_RoundTrip/64 raw_p99_us", bench::AtMost(1.5)},
         {"BM_RoundTrip/0 hub_us", "BM_RoundTrip/0 raw_us"},
         {"BM_RoundTrip/4096 hub_us", "BM_RoundTrip/4096 raw_us"},
         {"BM_RoundTrip/65536 hub_us", "BM_RoundTrip/65536 raw_us"},
         {"BM_RoundTrip/1048576 hub_us", "BM_RoundTrip/1048576 raw_us"},
         {"BM_Throughput/1048576 hub_MBps", "BM_Throughput/1048576 raw_MBps", bench::AtLeast(0.9)},
         {"BM_Throughput/64 hub_MBps", "BM_Throughput/64 raw_MBps"},
         {"BM_Throughput/4096 hub_MBps", "BM_Throughput/4096 raw_MBps"},
         {"BM_Throughput/65536 hub_MBps", "BM_Throughput/65536 raw_MBps"},
         {"BM_RoundTripDuringFlood p99_ms", "", bench::AtMost(5)}});
    Corvane::AppLink::finalize();
    return status;
}
