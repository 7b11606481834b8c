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

#include <fstream>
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

    TwoProcessTest() : dir(descriptions()) {
        const std::string wrapper = (dir / "start peer.sh").string();
        // Not exec: the wrapper stays a process of its own, so its id is not the application's.
        std::ofstream(wrapper) << "#!/bin/sh\n\"" << HVX_PEER << "\" \"$@\"\nexit $?\n";
        ::chmod(wrapper.c_str(), 0755);
        const std::string limited = (dir / "start limited peer.sh").string();
        std::ofstream(limited) << "#!/bin/sh\nprlimit --nofile=" << kPeerDescriptors << ":"
                               << kPeerDescriptors << " \"" << HVX_PEER << "\" \"$@\"\nexit $?\n";
        ::chmod(limited.c_str(), 0755);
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
            << HVX_PEER << "\" StartWrapperPath=\"" << limited << "\"/></HalvexConfig>";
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
    flood.clear();

    const HalvexLinkId again = Halvex_AppLink_getRemoteAppLink("EchoPeer", "::1", port);
    Halvex_AppLink_addFeedbackCallback(again, &answers, answerOrCheck);
    ASSERT_EQ(Halvex_AppLink_start(again, 30000), 1);
    ASSERT_TRUE(queue.waitFor([&] { return Halvex_AppLink_getState(again) == HALVEX_STARTED_LINK_STATE; }));
    const std::string log = ask(again, "log"); // answered over the new link: it was accepted
    EXPECT_EQ(countOf(log, failure), 1u) << log;
    EXPECT_EQ(countOf(log, "stopped accepting"), 0u) << log;
}

} // namespace
