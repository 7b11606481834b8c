// Links between this process and a real peer process that uses the shared library: started
// directly or through a start wrapper script, exchanging frames, and ended by force.

#include <gtest/gtest.h>

#include "halvex/hub/src/link/appLink.h"
#include "halvex/hub/src/link/appLinkServer.h"
#include "halvex/hub/src/registry/appProcess.h"
#include "halvex/tests/linkTestSupport.h"
#include "halvex/tests/testSupport.h"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

using namespace halvex_test;

namespace {

void checkEvent(void* check, HalvexLinkId, Halvex_AppLink_Event event) {
    if (event != HALVEX_STATE_CHANGED_LINK_EVENT)
        static_cast<SequenceCheck*>(check)->take({ItemKind::Event, event, {}});
}

void checkMessage(void* check, HalvexLinkId, const void* data, uint64_t size) {
    static_cast<SequenceCheck*>(check)->take(
        {ItemKind::Message, 0, size ? std::string(static_cast<const char*>(data), size) : std::string()});
}

// Feedback past the checked sequence is the peer's answer.
struct Answers {
    SequenceCheck* check = nullptr;
    std::vector<std::string> texts;
};

void answerOrCheck(void* answers, HalvexLinkId, const char* text) {
    auto* a = static_cast<Answers*>(answers);
    if (a->check && !a->check->done())
        a->check->take({ItemKind::Feedback, 0, text});
    else
        a->texts.emplace_back(text);
}

void keepMessage(void* messages, HalvexLinkId, const void* data, uint64_t size) {
    static_cast<std::vector<std::string>*>(messages)->emplace_back(static_cast<const char*>(data), size);
}

// Counts the state changes that leave the link not started (stopped, or dropped with its process).
void countStops(void* count, HalvexLinkId link, Halvex_AppLink_Event event) {
    if (event == HALVEX_STATE_CHANGED_LINK_EVENT &&
        Halvex_AppLink_getState(link) != HALVEX_STARTED_LINK_STATE)
        ++*static_cast<int*>(count);
}

std::vector<std::string> errors(const LogCapture& log) {
    std::vector<std::string> texts;
    for (const LogMessage& message : log.messages())
        if (message.level == HALVEX_LOG_ERROR)
            texts.push_back(message.text);
    return texts;
}

// One folder of descriptions for every test: a description read first keeps its place for the
// process's life.
const TempDir& descriptions() {
    static const TempDir dir;
    return dir;
}

class TwoProcessTest : public ::testing::Test {
protected:
    // What the "limited" peer may open, a few dozen beyond its own.
    static constexpr int kPeerDescriptors = 48;
    // The address space of the "small" peer: room for itself and a body of a few hundred MiB.
    static constexpr size_t kPeerAddressSpace = size_t{512} << 20;

    TwoProcessTest() : dir(descriptions()) {
        const std::string wrapper = (dir / "start peer.sh").string();
        // Not exec: the wrapper stays a process of its own, so its id is not the application's.
        std::ofstream(wrapper) << "#!/bin/sh\n\"" << HVX_PEER << "\" \"$@\"\nexit $?\n";
        ::chmod(wrapper.c_str(), 0755);
        const std::string limited = (dir / "start limited peer.sh").string();
        std::ofstream(limited) << "#!/bin/sh\nprlimit --nofile=" << kPeerDescriptors << ":"
                               << kPeerDescriptors << " \"" << HVX_PEER << "\" \"$@\"\nexit $?\n";
        ::chmod(limited.c_str(), 0755);
        const std::string small = (dir / "start small peer.sh").string();
        std::ofstream(small) << "#!/bin/sh\nprlimit --as=" << kPeerAddressSpace << " \"" << HVX_PEER
                             << "\" \"$@\"\nexit $?\n";
        ::chmod(small.c_str(), 0755);
        std::ofstream(dir / "peer.hvxcfg")
            << "<HalvexConfig SchemaVersion=\"1\">"
            << "<Application Name=\"EchoPeer\" StringVersion=\"direct\" NumericVersion=\"1\" "
               "Architecture=\"x86_64\" "
               "ExecutablePath=\""
            << HVX_PEER << "\"/>"
            << "<Application Name=\"EchoPeer\" StringVersion=\"wrapped\" NumericVersion=\"1\" "
               "Architecture=\"x86_64\" ExecutablePath=\""
            << HVX_PEER << "\" StartWrapperPath=\"" << wrapper << "\"/>"
            << "<Application Name=\"EchoPeer\" StringVersion=\"limited\" NumericVersion=\"1\" "
               "Architecture=\"x86_64\" ExecutablePath=\""
            << HVX_PEER << "\" StartWrapperPath=\"" << limited << "\"/>"
            << "<Application Name=\"EchoPeer\" StringVersion=\"small\" NumericVersion=\"1\" "
               "Architecture=\"x86_64\" ExecutablePath=\""
            << HVX_PEER << "\" StartWrapperPath=\"" << small << "\"/></HalvexConfig>";
        ::setenv("HALVEX_CONFIG_PATH", (dir.path().string() + ";NO_DEFAULT").c_str(), 1);
    }
    ~TwoProcessTest() override { ::unsetenv("HALVEX_CONFIG_PATH"); }

    // Peers end by themselves once their link stops; one that does not is killed.
    void TearDown() override {
        Corvane::AppLink::finalize();
        Halvex_Dispatcher_dispatch();
        for (const int32_t pid : m_started) {
            const auto until = std::chrono::steady_clock::now() + 5s;
            while (Corvane::AppProcess::isProcessRunning(pid) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(5ms);
            if (Corvane::AppProcess::isProcessRunning(pid))
                killProcess(pid);
        }
    }

    // Starts the peer from the description of that string version and links to it.
    HalvexLinkId startPeer(const std::string& version, const std::vector<std::string>& args = {}) {
        HalvexAppInfoId ids[16];
        const int64_t count = Halvex_AppDir_getAllInfos(ids, 16);
        HalvexAppInfoId info = -1;
        for (int64_t k = 0; k < count; ++k)
            if (version == Halvex_AppInfo_getStringVersion(ids[k]))
                info = ids[k];
        EXPECT_GE(info, 0);
        std::vector<const char*> argv{"serve"};
        for (const std::string& arg : args)
            argv.push_back(arg.c_str());
        const HalvexLinkId link =
            Halvex_AppProcess_start(info, argv.data(), static_cast<int32_t>(argv.size()), nullptr, 0);
        EXPECT_GT(link, 0);
        EXPECT_EQ(Halvex_AppLink_start(link, 30000), 1);
        EXPECT_TRUE(
            queue.waitFor([&] { return Halvex_AppLink_getState(link) == HALVEX_STARTED_LINK_STATE; }));
        m_started.push_back(Halvex_AppLink_getRemoteAppProcessId(link));
        Halvex_AppLink_addFeedbackCallback(link, &answers, answerOrCheck);
        return link;
    }

    // The port the started peer's server published.
    uint16_t peerPort(HalvexLinkId link) {
        boost::asio::ip::tcp::endpoint first, second;
        EXPECT_EQ(Corvane::AppLinkServer::getRemoteAppEndPointInfo(
                      "EchoPeer", Halvex_AppLink_getRemoteAppProcessId(link), "", 0, first, second),
                  0);
        return first.port();
    }

    std::string ask(HalvexLinkId link, const std::string& question) {
        const size_t before = answers.texts.size();
        EXPECT_EQ(Halvex_AppLink_sendFeedback(link, question.c_str()), 1);
        EXPECT_TRUE(queue.waitFor([&] { return answers.texts.size() > before; }, 60s)) << question;
        return answers.texts.size() > before ? answers.texts[before] : "";
    }

    const TempDir& dir;
    RealHub hub;
    ClientQueue queue;
    Answers answers;
    LogCapture log;

private:
    std::vector<int32_t> m_started;
};

TEST_F(TwoProcessTest, HundredThousandMixedFramesEachWayInOrder) {
    const HalvexLinkId link = startPeer("direct");
    constexpr uint64_t kCount = 100000;
    SequenceCheck fromPeer;
    fromPeer.seed = 11;
    fromPeer.expected = kCount;
    answers.check = &fromPeer;
    Halvex_AppLink_addEventCallback(link, &fromPeer, checkEvent);
    Halvex_AppLink_addMessageCallback(link, &fromPeer, checkMessage);

    ASSERT_EQ(Halvex_AppLink_sendFeedback(link, ("exchange 11 " + std::to_string(kCount)).c_str()), 1);
    for (uint64_t k = 0; k < kCount; ++k) {
        const LinkItem item = linkItem(12, k);
        const int32_t sent = item.kind == ItemKind::Event ? Halvex_AppLink_sendEvent(link, item.event)
                             : item.kind == ItemKind::Message
                                 ? Halvex_AppLink_sendMessage(link, item.bytes.data(), item.bytes.size())
                                 : Halvex_AppLink_sendFeedback(link, item.bytes.c_str());
        ASSERT_EQ(sent, 1) << k;
    }
    ASSERT_TRUE(queue.waitFor([&] { return fromPeer.done() && !answers.texts.empty(); }, 120s));
    EXPECT_EQ(fromPeer.failure, "");
    EXPECT_EQ(fromPeer.checksum, sequenceChecksum(11, kCount));
    EXPECT_EQ(answers.texts.front(), "verified " + std::to_string(kCount) + " " +
                                         std::to_string(sequenceChecksum(12, kCount)) + " ok");
    EXPECT_EQ(errors(log), std::vector<std::string>{});
}

// Two streams of messages of every size class go to a peer that echoes them on its I/O thread, from
// two threads here: the test thread keeps a changing number of its stream's messages in flight
// (one at a time, bursts, pauses), and this process's I/O thread answers each echo of its own
// stream with the next message. So frames are written straight from either thread or queued, whole
// or in part, and read back in pieces, while the other thread sends. Every echo must come back
// once, in order and byte for byte.
class EchoStreams {
public:
    static constexpr uint32_t kTestThread = 0, kIoThread = 1;

    explicit EchoStreams(uint64_t ioThreadCount) : m_ioThreadCount(ioThreadCount) {
        m_pool.resize(kPoolSize);
        uint64_t state = 7;
        for (char& byte : m_pool)
            byte = static_cast<char>(splitMix(state++));
    }

    // Mostly small, a fifth up to 64 KiB, one in fifty up to 300 KiB, one in a thousand a few MiB.
    static size_t sizeOf(uint32_t stream, uint64_t seq) {
        const uint64_t r = splitMix(seq * 2 + stream);
        const uint64_t pick = r % 1000, spread = r >> 20;
        if (pick == 0)
            return (1u << 20) + spread % (2u << 20);
        if (pick < 20)
            return (64u << 10) + spread % (236u << 10);
        if (pick < 220)
            return 300 + spread % (64u << 10);
        return kHeader + spread % 300;
    }

    // The stream and sequence number, then bytes of the pool from a place that depends on both.
    std::string message(uint32_t stream, uint64_t seq) const {
        std::string bytes(sizeOf(stream, seq), '\0');
        std::memcpy(bytes.data(), &stream, sizeof stream);
        std::memcpy(bytes.data() + sizeof stream, &seq, sizeof seq);
        std::memcpy(bytes.data() + kHeader, m_pool.data() + poolOffset(stream, seq), bytes.size() - kHeader);
        return bytes;
    }

    // On the I/O thread: checks an echo and, for the I/O thread's stream, sends the next message.
    static void onEcho(void* self, HalvexLinkId link, const void* data, uint64_t size) {
        static_cast<EchoStreams*>(self)->take(link, static_cast<const char*>(data), size);
    }

    uint64_t received(uint32_t stream) const { return m_received[stream].load(); }
    std::string failure() const {
        std::lock_guard lock(m_failureMutex);
        return m_failure;
    }

private:
    static constexpr size_t kHeader = sizeof(uint32_t) + sizeof(uint64_t);
    static constexpr size_t kPoolSize = (3u << 20) + (64u << 10);

    static size_t poolOffset(uint32_t stream, uint64_t seq) {
        return splitMix(seq ^ (uint64_t{stream} << 63)) % (64u << 10);
    }

    void fail(const std::string& why) {
        std::lock_guard lock(m_failureMutex);
        if (m_failure.empty())
            m_failure = why;
    }

    void take(HalvexLinkId link, const char* data, uint64_t size) {
        uint32_t stream = 2;
        uint64_t seq = 0;
        if (size >= kHeader) {
            std::memcpy(&stream, data, sizeof stream);
            std::memcpy(&seq, data + sizeof stream, sizeof seq);
        }
        if (stream > kIoThread)
            return fail("an echo of " + std::to_string(size) + " bytes that no stream sent");
        const uint64_t expected = m_received[stream].load();
        if (seq != expected)
            return fail("stream " + std::to_string(stream) + ": echo " + std::to_string(seq) + " came when " +
                        std::to_string(expected) + " was due");
        if (size != sizeOf(stream, seq) ||
            std::memcmp(data + kHeader, m_pool.data() + poolOffset(stream, seq), size - kHeader) != 0)
            return fail("stream " + std::to_string(stream) + ": echo " + std::to_string(seq) + " differs");
        m_received[stream].store(seq + 1);
        if (stream == kIoThread && seq + 1 < m_ioThreadCount) {
            const std::string next = message(kIoThread, seq + 1);
            if (Halvex_AppLink_sendMessage(link, next.data(), next.size()) != 1)
                fail("the I/O thread's message " + std::to_string(seq + 1) + " was refused");
        }
    }

    uint64_t m_ioThreadCount;
    std::string m_pool;
    std::atomic<uint64_t> m_received[2] = {0, 0};
    mutable std::mutex m_failureMutex;
    std::string m_failure;
};

TEST_F(TwoProcessTest, MessagesOfEverySizeFromTwoThreadsComeBackOnceAndInOrder) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    constexpr uint64_t kTestThreadCount = 100000, kIoThreadCount = 50000;
#else
    constexpr uint64_t kTestThreadCount = 200000, kIoThreadCount = 100000;
#endif
    const HalvexLinkId link = startPeer("direct");
    ASSERT_EQ(Halvex_AppLink_sendFeedback(link, "echo"), 1);
    ask(link, "pid"); // answered once echoing has begun
    EchoStreams streams(kIoThreadCount);
    Halvex_AppLink_addMessageCallback(link, &streams, EchoStreams::onEcho);
    queue.runCallbacksWhereProduced();

    const std::string first = streams.message(EchoStreams::kIoThread, 0);
    ASSERT_EQ(Halvex_AppLink_sendMessage(link, first.data(), first.size()), 1);
    // In flight at once, by turns: one message, a few, a burst; never more bytes than both sides
    // may hold unsent.
    constexpr uint64_t kWindows[] = {1, 4, 64, 1, 512, 16};
    constexpr size_t kMaxInFlight = 8u << 20;
    std::deque<size_t> inFlight; // sizes of the test thread's messages not yet echoed
    size_t bytesInFlight = 0;
    uint64_t sent = 0, echoed = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    while (echoed < kTestThreadCount && streams.failure().empty()) {
        for (const uint64_t now = streams.received(EchoStreams::kTestThread); echoed < now; ++echoed) {
            bytesInFlight -= inFlight.front();
            inFlight.pop_front();
            lastProgress = std::chrono::steady_clock::now();
        }
        const uint64_t window = kWindows[sent / 5000 % std::size(kWindows)];
        while (sent < kTestThreadCount && inFlight.size() < window &&
               (inFlight.empty() || bytesInFlight + EchoStreams::sizeOf(0, sent) <= kMaxInFlight)) {
            const std::string next = streams.message(EchoStreams::kTestThread, sent);
            if (Halvex_AppLink_sendMessage(link, next.data(), next.size()) != 1)
                break; // the link holds its bound unsent: try again once echoes came back
            inFlight.push_back(next.size());
            bytesInFlight += next.size();
            ++sent;
            if (sent % 997 == 0)
                std::this_thread::sleep_for(300us); // a pause: the next frame goes straight out
        }
        ASSERT_LT(std::chrono::steady_clock::now() - lastProgress, 30s)
            << "stalled: " << echoed << " of " << sent << " echoed, the I/O thread's stream at "
            << streams.received(EchoStreams::kIoThread);
        std::this_thread::yield();
    }
    while (streams.received(EchoStreams::kIoThread) < kIoThreadCount && streams.failure().empty()) {
        ASSERT_LT(std::chrono::steady_clock::now() - lastProgress, 30s)
            << "stalled: the I/O thread's stream at " << streams.received(EchoStreams::kIoThread);
        std::this_thread::sleep_for(1ms);
    }
    queue.runCallbacksHere();
    Halvex_AppLink_removeMessageCallback(link, &streams, EchoStreams::onEcho);
    EXPECT_EQ(streams.failure(), "");
    EXPECT_EQ(streams.received(EchoStreams::kTestThread), kTestThreadCount);
    EXPECT_EQ(streams.received(EchoStreams::kIoThread), kIoThreadCount);
    EXPECT_EQ(ask(link, "log").find("refuses to send"), std::string::npos);
    EXPECT_EQ(errors(log), std::vector<std::string>{});
}

TEST_F(TwoProcessTest, KillingThePeerStopsTheLinkWithAStateChange) {
    const HalvexLinkId link = startPeer("direct");
    int stops = 0;
    Halvex_AppLink_addEventCallback(link, &stops, countStops);
    const int32_t pid = Halvex_AppLink_getRemoteAppProcessId(link);
    ASSERT_GT(pid, 0);
    killProcess(pid);
    ASSERT_TRUE(queue.waitFor([&] { return stops == 1; }));
    EXPECT_EQ(errors(log), std::vector<std::string>{});
    // A killed server leaves its port object; the next server of that name and id replaces it.
    std::filesystem::remove("/dev/shm/" + Corvane::makePortSharedMemoryName("EchoPeer", pid));
}

TEST_F(TwoProcessTest, ChildrenStartedDirectlyOrThroughAWrapperReportTheirOwnId) {
    const std::vector<std::string> args{"with blank", "\"quoted\"", "it's", ";&|$(touch x)`id`", "", "--"};
    for (const std::string version : {"direct", "wrapped"}) {
        const HalvexLinkId link = startPeer(version, args);
        const int32_t pid = Halvex_AppLink_getRemoteAppProcessId(link);
        EXPECT_GT(pid, 0) << version;
        EXPECT_EQ(ask(link, "pid"), "pid " + std::to_string(pid) + " -")
            << version; // the variable was cleared
        EXPECT_EQ(Corvane::AppProcess::getExecutablePath(pid), std::filesystem::canonical(HVX_PEER).string());

        std::vector<std::string> messages;
        Halvex_AppLink_addMessageCallback(link, &messages, keepMessage);
        ASSERT_EQ(Halvex_AppLink_sendFeedback(link, "args"), 1);
        ASSERT_TRUE(queue.waitFor([&] { return !messages.empty(); }));
        std::string joined;
        for (const std::string& arg : args)
            joined.append(arg).push_back('\0');
        EXPECT_EQ(messages.front(), joined) << version;
        Halvex_AppLink_removeMessageCallback(link, &messages, keepMessage);
        EXPECT_FALSE(std::filesystem::exists(dir / "x"));
    }
}

TEST_F(TwoProcessTest, BadPeersOfTheChildEndOnlyTheirOwnConnection) {
    const HalvexLinkId link = startPeer("direct");
    const uint16_t port = peerPort(link);
    RawSocket badHandshake = RawSocket::connectTo("::1", port);
    badHandshake.send("HvxProto/9.9\tX\t1\n" + std::string(1, '\0'));
    RawSocket badFrame = RawSocket::connectTo("::1", port);
    const SocketHolder holder({badFrame.fd()});
    badFrame.send(handshakeBytes("Raw", std::to_string(holder.pid())) + int32Bytes(1) + int32Bytes(-7));
    EXPECT_TRUE(badHandshake.closedByPeer());
    EXPECT_TRUE(badFrame.closedByPeer());
    EXPECT_EQ(ask(link, "pid"), "pid " + std::to_string(Halvex_AppLink_getRemoteAppProcessId(link)) + " -");
}

// A body that the peer cannot hold ends that connection, with a log line: with no read left pending
// the link would otherwise sit there for good while its peer's bytes pile up.
TEST_F(TwoProcessTest, ABodyThePeerCannotHoldEndsItsConnection) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit leaves";
#endif
    const HalvexLinkId link = startPeer("small");
    RawSocket flood = RawSocket::connectTo("::1", peerPort(link));
    const timeval limit{10, 0}; // a peer that stops reading without closing fails the test, not hangs it
    ::setsockopt(flood.fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const SocketHolder holder({flood.fd()});
    flood.send(handshakeBytes("Flood", std::to_string(holder.pid())) + int32Bytes(1) + int32Bytes(1 << 30));
    const std::string chunk(1 << 20, 'f');
    size_t sent = 0;
    try {
        for (; sent < kPeerAddressSpace; sent += chunk.size())
            flood.send(chunk);
    } catch (const std::runtime_error&) { // the peer closed the connection
    }
    EXPECT_LT(sent, kPeerAddressSpace);
    EXPECT_TRUE(flood.closedByPeer());
    EXPECT_NE(ask(link, "log").find("Receiving a message failed: std::bad_alloc\n"), std::string::npos);
}

// Connects to the port from a process of its own, claims another process's id, and ends with 0
// when the server closed the connection within the limit.
pid_t claimFromAnotherProcess(uint16_t port, int32_t claimedPid) {
    const std::string handshake = handshakeBytes("Impostor", std::to_string(claimedPid));
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(port);
    to.sin6_addr = in6addr_loopback;
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // Only what is safe after a fork.
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
        ::send(fd, handshake.data(), handshake.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(handshake.size()))
        ::_exit(2);
    pollfd readable{fd, POLLIN, 0};
    char byte;
    ::_exit(::poll(&readable, 1, 10000) == 1 && ::recv(fd, &byte, 1, 0) == 0 ? 0 : 1);
}

TEST_F(TwoProcessTest, AnotherProcessClaimingALinkedProcessIdIsRefused) {
    const HalvexLinkId link = startPeer("direct");
    const pid_t impostor = claimFromAnotherProcess(peerPort(link), ::getpid());
    int status = -1;
    ASSERT_EQ(::waitpid(impostor, &status, 0), impostor);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The child still talks to this process over its link, and says why it refused the other.
    EXPECT_EQ(ask(link, "pid"), "pid " + std::to_string(Halvex_AppLink_getRemoteAppProcessId(link)) + " -");
    EXPECT_NE(ask(link, "log")
                  .find("Received connection claiming pid " + std::to_string(::getpid()) +
                        " for application \"Impostor\", but that process does not hold the "
                        "connecting socket.\n"),
              std::string::npos);
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The child started through a wrapper that lowers its descriptor limit; its id still comes back.
TEST_F(TwoProcessTest, AcceptingGoesOnAfterRunningOutOfDescriptors) {
#if defined(__SANITIZE_ADDRESS__)
    // The undefined-behaviour checks built in with it probe memory through a pipe, which a child
    // out of descriptors cannot make: they would fail there for that alone.
    GTEST_SKIP() << "the sanitizers' own probes need descriptors";
#endif
    const HalvexLinkId link = startPeer("limited");
    const uint16_t port = peerPort(link);
    const std::string failure =
        "The link server could not accept a connection and tries again: system:24, Too many open files\n";
    std::vector<RawSocket> flood;
    for (int k = 0; k < 2 * kPeerDescriptors; ++k)
        flood.push_back(RawSocket::connectTo("::1", port));
    ASSERT_TRUE(queue.waitFor([&] { return ask(link, "log").find(failure) != std::string::npos; }));
    std::this_thread::sleep_for(500ms); // more attempts fail meanwhile
    // A run of failures says so once. Once the flood goes, the peer closes those connections
    // while it accepts the queued ones, so a new, short run may begin: that one is not counted.
    EXPECT_EQ(countOf(ask(link, "log"), failure), 1u);
    flood.clear();

    const HalvexLinkId again = Halvex_AppLink_getRemoteAppLink("EchoPeer", "::1", port);
    Halvex_AppLink_addFeedbackCallback(again, &answers, answerOrCheck);
    ASSERT_EQ(Halvex_AppLink_start(again, 30000), 1);
    ASSERT_TRUE(queue.waitFor([&] { return Halvex_AppLink_getState(again) == HALVEX_STARTED_LINK_STATE; }));
    const std::string log = ask(again, "log"); // answered over the new link: it was accepted
    EXPECT_EQ(countOf(log, "stopped accepting"), 0u) << log;
}

} // namespace
