// Links in one process: the registry, a link to the process's own server, and plain sockets that
// play well-behaved and ill-behaved peers byte by byte.

#include <gtest/gtest.h>

#include "halvex/hub/src/link/appLink.h"
#include "halvex/hub/src/link/appLinkServer.h"
#include "halvex/hub/src/link/ioService.h"
#include "halvex/hub/src/link/linkSettings.h"
#include "halvex/hub/src/link/socketOwner.h"
#include "halvex/tests/linkTestSupport.h"
#include "halvex/tests/testSupport.h"

#include <boost/asio/post.hpp>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

using namespace halvex_test;
using Corvane::AppLink;

namespace {

// Exercises links over real loopback sockets, from the C functions down to the bytes on the wire.
// The fixture holds a real hub, a queue that delivers callbacks, a recorder of what links report,
// and a log capture. Tests either connect the process to its own server or put a raw socket at one
// end, which sends and reads frames by hand. As most results arrive later from the I/O thread,
// tests start watching or note a count first, act, and then wait for a condition. The last part
// checks how ports are published in shared memory and how a connecting socket is matched to a
// process.
std::string localName() {
    return Corvane::AppProcess::getLocalAppName();
}

// A process id that surely runs and is not this process's.
std::string runningPeerPid() {
    return std::to_string(::getppid());
}

// Gives an id that no process has at the moment of return. The child must be reaped, since an
// unreaped one still occupies its id, and it leaves through _exit so that the exit handlers and
// stream buffers copied from the test process do not run twice.
int32_t endedProcessId() {
    const ChildResult ended = runChild({"/bin/true"});
    (void)ended;
    pid_t pid = ::fork(); // a pid that existed and was reaped
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Compares whole strings. Log texts end in a newline, which the searched line must then include,
// while trace lines are compared without one.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The test framework calls TearDown while the members still exist and then destroys them in
// reverse order, so the recorder and the queue outlive the holders and the log, and the hub goes
// last. Keep that order when adding members.
class LinkTest : public ::testing::Test {
protected:
    // Nothing may reach the recorder once it is gone: end the links, then run what they queued.
    void TearDown() override {
        AppLink::finalize();
        Halvex_Dispatcher_dispatch();
        holders.clear();
    }

    struct Pair {
        HalvexLinkId outgoing = -1;
        HalvexLinkId incoming = -1;
    };

    // A link from this process to its own server, and the link the server made for it.
    Pair connectToSelf() {
        Pair pair;
        // Starting a server that already runs also returns 1, so a test may call this helper after
        // starting the server itself.
        EXPECT_EQ(Halvex_AppLink_startServer(), 1);
        const size_t before = recorder.started.size();
        pair.outgoing = Halvex_AppLink_getRemoteAppLink("Self", "::1", publishedServerPort());
        // Watching has to come before the start, or the first state change could pass unrecorded.
        recorder.watch(pair.outgoing);
        EXPECT_EQ(Halvex_AppLink_start(pair.outgoing, 10000), 1);
        EXPECT_TRUE(queue.waitFor([&] { return recorder.started.size() >= before + 2; }));
        // The two started notices may come in either order, so the incoming link is found as the
        // one that is not ours: with outgoing 5 and notices 6, 5 the result is 6. It stays -1 if
        // no second link appears.
        for (size_t k = before; k < recorder.started.size(); ++k)
            if (recorder.started[k] != pair.outgoing)
                pair.incoming = recorder.started[k];
        return pair;
    }

    // A process that holds these sockets too, until the test ends, so a raw peer may claim it.
    int32_t holderOf(std::vector<int> fds) {
        // One holder can keep several sockets, which lets two connections claim the same process
        // id. The holder must outlive the handshake, because the server checks that the claimed
        // process really has the connecting socket.
        holders.push_back(std::make_unique<SocketHolder>(std::move(fds)));
        return holders.back()->pid();
    }

    // A raw peer that has introduced itself as the local process holding its socket; its link.
    HalvexLinkId rawPeer(RawSocket& raw) { return rawPeer(raw, holderOf({raw.fd()})); }
    // Waits for the list of notices to grow rather than for a new id, because a second connection
    // from the same process reports the same link again. Only one raw peer should be introducing
    // itself at a time, as the last notice is taken to be its own.
    HalvexLinkId rawPeer(RawSocket& raw, int32_t pid) {
        const size_t before = recorder.started.size();
        raw.send(handshakeBytes("Raw", std::to_string(pid)));
        EXPECT_TRUE(queue.waitFor([&] { return recorder.started.size() > before; }));
        return recorder.started.empty() ? -1 : recorder.started.back();
    }

    // A started link to a raw peer that listens, watched; the peer's end, its handshake still unread.
    RawSocket linkToListener(RawListener& listener, const char* name, HalvexLinkId& link) {
        link = Halvex_AppLink_getRemoteAppLink(name, "127.0.0.1", listener.port());
        recorder.watch(link);
        EXPECT_EQ(Halvex_AppLink_start(link, 5000), 1);
        std::optional<RawSocket> peer = listener.accept();
        // The ASSERT macros return without a value and cannot be used in a function that has a
        // result. An exception ends the test as failed instead.
        if (!peer)
            throw std::runtime_error("the link did not connect");
        // Sending returns 0 until the link has started, so callers can send at once only because
        // of this wait.
        EXPECT_TRUE(
            queue.waitFor([&] { return Halvex_AppLink_getState(link) == HALVEX_STARTED_LINK_STATE; }));
        return std::move(*peer);
    }

    bool waitForLog(const std::string& line) {
        // The newline is added here, so callers pass the bare line. The wait is needed because a
        // line may be logged after the socket event that a test has already seen.
        return queue.waitFor([&] { return contains(log.texts(), line + "\n"); });
    }

    RealHub hub;
    ClientQueue queue;
    LinkRecorder recorder;
    LogCapture log;
    std::vector<std::unique_ptr<SocketHolder>> holders;
};

// A link made by address has no known process, so nothing ties two requests together and the same
// arguments give two links. A link made for a process id behaves differently, as the next test
// shows.
TEST_F(LinkTest, LinksByAddressAreNewEveryTimeAndNeedANameAndAnAddress) {
    const HalvexLinkId first = Halvex_AppLink_getRemoteAppLink("Viewer", "::1", 5000);
    const HalvexLinkId second = Halvex_AppLink_getRemoteAppLink("Viewer", "::1", 5000);
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    const std::pair<const char*, const char*> refused[] = {
        {nullptr, "::1"}, {"Viewer", nullptr}, {"", "::1"}, {"Viewer", ""}};
    for (const auto& [name, address] : refused)
        EXPECT_EQ(Halvex_AppLink_getRemoteAppLink(name, address, 5000), -1);

    EXPECT_EQ(Halvex_AppLink_getState(first), HALVEX_STOPPED_LINK_STATE);
    EXPECT_EQ(Halvex_AppLink_getInitiator(first), 2);
    EXPECT_EQ(Halvex_AppLink_getRemoteAppProcessId(first), -2);
    char name[16];
    // The returned length counts the closing NUL: six letters and one more make 7.
    EXPECT_EQ(Halvex_AppLink_getRemoteAppName(first, name, sizeof name), 7u);
    EXPECT_STREQ(name, "Viewer");
    EXPECT_EQ(Halvex_AppLink_stop(first), 0);
    // Nothing is sent before the handshake is done.
    EXPECT_EQ(Halvex_AppLink_sendEvent(first, HALVEX_RAISE_LINK_EVENT), 0);
    EXPECT_EQ(Halvex_AppLink_sendMessage(first, "x", 1), 0);
    EXPECT_EQ(Halvex_AppLink_sendFeedback(first, "x"), 0);
}

TEST_F(LinkTest, OneLinkPerProcessAndTemporaryIdsThatNameNoProcess) {
    // Static, because links receive only its address and must not be left pointing at a dead
    // local.
    static const Corvane::AppInfo info("Tool", {1, 0, 0, 0}, "1", "", "/nowhere/tool", HVX_ARCH_X86_64, "");
    const HalvexLinkId link = AppLink::create(&info, ::getppid());
    EXPECT_EQ(AppLink::create(&info, ::getppid()), link);

    std::vector<std::string> childEnv;
    auto pending = std::make_shared<Corvane::AppProcess::ChildIdHolder>(std::vector<std::string>{}, childEnv);
    auto other = std::make_shared<Corvane::AppProcess::ChildIdHolder>(std::vector<std::string>{}, childEnv);
    const HalvexLinkId waiting = AppLink::create(&info, pending);
    const HalvexLinkId alsoWaiting = AppLink::create(&info, other);
    const int32_t temporary = Halvex_AppLink_getRemoteAppProcessId(waiting);
    // Ids from -3 downwards stand in until the child's real id is known, which keeps them apart
    // from the -2 of links made by address. Each new one is one lower: if the first were -7, the
    // second would be -8.
    EXPECT_LT(temporary, -2);
    EXPECT_EQ(Halvex_AppLink_getRemoteAppProcessId(alsoWaiting), temporary - 1);
    // A link whose child may still report stays registered although no process has its id.
    EXPECT_EQ(Halvex_AppLink_getState(waiting), HALVEX_STOPPED_LINK_STATE);
}

TEST_F(LinkTest, OwnServerLinkCarriesMixedItemsBothWaysInOrder) {
    const Pair pair = connectToSelf();
    ASSERT_GT(pair.incoming, 0);
    // Starting, the handshake written, then the started notice.
    EXPECT_EQ(recorder.eventsOf(pair.outgoing),
              (std::vector<int32_t>{HALVEX_STATE_CHANGED_LINK_EVENT, HALVEX_STATE_CHANGED_LINK_EVENT,
                                    LinkRecorder::kStartedNotice}));
    EXPECT_EQ(Halvex_AppLink_getState(pair.outgoing), HALVEX_STARTED_LINK_STATE);
    EXPECT_EQ(Halvex_AppLink_getInitiator(pair.outgoing), 0);
    EXPECT_EQ(Halvex_AppLink_getState(pair.incoming), HALVEX_STARTED_LINK_STATE);
    EXPECT_EQ(Halvex_AppLink_getInitiator(pair.incoming), 1);
    EXPECT_EQ(Halvex_AppLink_getRemoteAppProcessId(pair.incoming), ::getpid());
    char name[256];
    Halvex_AppLink_getRemoteAppName(pair.incoming, name, sizeof name);
    EXPECT_EQ(name, localName()); // from the handshake

    constexpr uint64_t kCount = 3000;
    std::vector<LinkItem> sentOut, sentIn;
    for (uint64_t k = 0; k < kCount; ++k) {
        // Both directions are fed in turn so that their traffic overlaps. Each has its own seed,
        // and each item is noted before it is sent, which gives the exact sequence the other side
        // must report.
        for (auto [link, seed, sent] :
             {std::tuple{pair.outgoing, 7, &sentOut}, std::tuple{pair.incoming, 8, &sentIn}}) {
            const LinkItem item = linkItem(seed, k);
            sent->push_back(item);
            if (item.kind == ItemKind::Event)
                ASSERT_EQ(Halvex_AppLink_sendEvent(link, item.event), 1);
            else if (item.kind == ItemKind::Message)
                ASSERT_EQ(Halvex_AppLink_sendMessage(link, item.bytes.data(), item.bytes.size()), 1);
            else
                ASSERT_EQ(Halvex_AppLink_sendFeedback(link, item.bytes.c_str()), 1);
        }
    }
    // Equal counts only say that everything has come. The comparisons after it check the kinds,
    // the contents and the order.
    ASSERT_TRUE(queue.waitFor([&] {
        return recorder.itemsOf(pair.incoming).size() == kCount &&
               recorder.itemsOf(pair.outgoing).size() == kCount;
    }));
    EXPECT_TRUE(recorder.itemsOf(pair.incoming) == sentOut);
    EXPECT_TRUE(recorder.itemsOf(pair.outgoing) == sentIn);
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(LinkTest, StoppingOneSideStopsTheOtherAndARestartFindsTheSameLink) {
    const Pair pair = connectToSelf();
    ASSERT_EQ(Halvex_AppLink_stop(pair.outgoing), 1);
    EXPECT_EQ(Halvex_AppLink_stop(pair.outgoing), 0);
    // The state and the notice are waited for separately, because the state can already read as
    // stopped while the notice is still queued for the client.
    ASSERT_TRUE(
        queue.waitFor([&] { return Halvex_AppLink_getState(pair.incoming) == HALVEX_STOPPED_LINK_STATE; }));
    ASSERT_TRUE(queue.waitFor(
        [&] { return recorder.eventsOf(pair.incoming).back() == HALVEX_STATE_CHANGED_LINK_EVENT; }));
    EXPECT_EQ(recorder.eventsOf(pair.outgoing).back(), HALVEX_STATE_CHANGED_LINK_EVENT);
    EXPECT_TRUE(log.texts().empty()); // an orderly end is no error

    const size_t before = recorder.started.size();
    ASSERT_EQ(Halvex_AppLink_start(pair.outgoing, 10000), 1);
    ASSERT_TRUE(queue.waitFor([&] { return recorder.started.size() == before + 2; }));
    // The ids are turned into text only because the search helper works on strings. The incoming
    // link must be one of the two new notices: the server knows the process by its id and takes up
    // the existing link again.
    EXPECT_TRUE(
        contains({std::to_string(recorder.started[before]), std::to_string(recorder.started[before + 1])},
                 std::to_string(pair.incoming)));
    EXPECT_EQ(Halvex_AppLink_getState(pair.incoming), HALVEX_STARTED_LINK_STATE);
}

TEST_F(LinkTest, InitiatorWritesTheHandshakeAndFramesByteForByte) {
    RawListener listener;
    HalvexLinkId link;
    std::optional<RawSocket> peer(linkToListener(listener, "Raw", link));
    const std::string handshake = handshakeBytes(localName(), std::to_string(::getpid()));
    // Reading exactly the handshake leaves the stream at the first frame, so the next read can be
    // compared from its first byte.
    EXPECT_EQ(hexBytes(peer->receive(handshake.size())), hexBytes(handshake));

    EXPECT_EQ(Halvex_AppLink_sendEvent(link, HALVEX_CLOSE_LINK_EVENT), 1);
    EXPECT_EQ(Halvex_AppLink_sendMessage(link, "", 0), 1);
    EXPECT_EQ(Halvex_AppLink_sendFeedback(link, "hello"), 1);
    EXPECT_EQ(Halvex_AppLink_sendFeedback(link, ""), 1);
    // Numbers are 32-bit little-endian, and each frame starts with its type. Event 3 is type 2 and
    // the code, 8 bytes. The empty message is type 1 and size 0, 8 bytes. "hello" is type 3, size
    // 6 with its NUL, and the text, 14 bytes. The empty feedback is size 1 and the NUL, 9 bytes.
    // Together that is 39.
    const std::string expected = "02 00 00 00 03 00 00 00 01 00 00 00 00 00 00 00 "
                                 "03 00 00 00 06 00 00 00 68 65 6c 6c 6f 00 03 00 00 00 01 00 00 00 00";
    EXPECT_EQ(hexBytes(peer->receive(39)), expected);
    // Too large for the 32-bit size field: refused before a byte is read from the buffer.
    EXPECT_EQ(Halvex_AppLink_sendMessage(link, "", uint64_t{1} << 31), 0);

    // Feedback carries its NUL on the wire, hence the explicit length of 5, but reaches the client
    // without it. A plain literal would stop at the NUL and send four bytes.
    peer->send(frameBytes(1, "back") + eventBytes(1) + frameBytes(3, std::string("text\0", 5)));
    ASSERT_TRUE(queue.waitFor([&] { return recorder.itemsOf(link).size() == 3; }));
    EXPECT_TRUE(recorder.itemsOf(link) == (std::vector<LinkItem>{{ItemKind::Message, 0, "back"},
                                                                 {ItemKind::Event, 1, ""},
                                                                 {ItemKind::Feedback, 0, "text"}}));
    peer.reset();
    ASSERT_TRUE(queue.waitFor([&] { return Halvex_AppLink_getState(link) == HALVEX_STOPPED_LINK_STATE; }));
    ASSERT_TRUE(
        queue.waitFor([&] { return recorder.eventsOf(link).back() == HALVEX_STATE_CHANGED_LINK_EVENT; }));
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(LinkTest, FailedConnectAndExpiredStartStopTheLink) {
    uint16_t closedPort;
    {
        // The listener picks a port and closes it at the end of this block, so the connection
        // below meets a port where nobody listens.
        RawListener gone;
        closedPort = gone.port();
    }
    const HalvexLinkId refused = Halvex_AppLink_getRemoteAppLink("Gone", "127.0.0.1", closedPort);
    recorder.watch(refused);
    // Start returns 1 because the attempt was begun. The refusal shows only later, as a second
    // state change back to stopped.
    ASSERT_EQ(Halvex_AppLink_start(refused, -1), 1);
    ASSERT_TRUE(queue.waitFor([&] { return recorder.eventsOf(refused).size() == 2; }));
    EXPECT_EQ(Halvex_AppLink_getState(refused), HALVEX_STOPPED_LINK_STATE);
    EXPECT_EQ(log.texts(),
              std::vector<std::string>{"Connection to remote server aborted.  Details: system:111, "
                                       "Connection refused\n"});
    log.clear();

    // A running process that publishes no port: attempts go on until the deadline.
    static const Corvane::AppInfo silent("Silent", {1, 0, 0, 0}, "1", "", "/nowhere/silent", HVX_ARCH_X86_64,
                                         "");
    // The parent process serves as the peer: it is alive, so the link keeps trying instead of
    // giving up, until the 200 ms have passed.
    const HalvexLinkId waiting = AppLink::create(&silent, ::getppid());
    recorder.watch(waiting);
    ASSERT_EQ(Halvex_AppLink_start(waiting, 200), 1);
    ASSERT_TRUE(waitForLog("Startup timeout expired for Silent"));
    ASSERT_TRUE(queue.waitFor([&] { return Halvex_AppLink_getState(waiting) == HALVEX_STOPPED_LINK_STATE; }));
    ASSERT_TRUE(queue.waitFor([&] { return recorder.eventsOf(waiting).size() == 2; }));
}

TEST_F(LinkTest, MalformedFramesEndOnlyTheirOwnConnection) {
    const Pair pair = connectToSelf();
    const uint16_t port = publishedServerPort();
    // Each case breaks one field: the type, then the sign of the size, then its upper limit.
    // 2147483647 is a valid signed number but lies above the limit of 1073741824, which is 2^30,
    // so it must be refused before memory for it is taken.
    const std::pair<std::string, std::string> cases[] = {
        {int32Bytes(7), "Received unknown message type: 7"},
        {int32Bytes(0), "Received unknown message type: 0"},
        {int32Bytes(1) + int32Bytes(-5), "Received a negative message size: -5"},
        {int32Bytes(1) + int32Bytes(INT32_MIN), "Received a negative message size: -2147483648"},
        {int32Bytes(3) + int32Bytes(INT32_MAX),
         "Received message size 2147483647 above the limit of 1073741824 bytes."},
    };
    for (const auto& [frame, line] : cases) {
        RawSocket raw = RawSocket::connectTo("::1", port);
        const HalvexLinkId link = rawPeer(raw);
        // The good message goes out in the same write as the bad frame. It must still be
        // delivered, which shows that an error does not discard what was parsed before it.
        raw.send(frameBytes(1, "fine") + frame);
        EXPECT_TRUE(raw.closedByPeer()) << line;
        EXPECT_TRUE(waitForLog(line)) << line;
        EXPECT_EQ(recorder.messagesOf(link).back(), "fine");
    }
    EXPECT_EQ(Halvex_AppLink_isServerRunning(), 1);
    // The other link on the same server must have survived all five broken peers.
    EXPECT_EQ(Halvex_AppLink_sendFeedback(pair.outgoing, "still here"), 1);
    ASSERT_TRUE(queue.waitFor([&] { return !recorder.feedbackOf(pair.incoming).empty(); }));
    EXPECT_EQ(recorder.feedbackOf(pair.incoming).back(), "still here");
}

TEST_F(LinkTest, EventCodesAboveThreeFromAPeerAreSkipped) {
    ASSERT_EQ(Halvex_AppLink_startServer(), 1);
    RawSocket raw = RawSocket::connectTo("::1", publishedServerPort());
    const HalvexLinkId link = rawPeer(raw);
    // Code 4 is the one the hub itself uses to report state changes, so a peer must not be able to
    // send it. Unlike a bad type or size, an unknown code leaves the stream in step, as an event
    // always takes 8 bytes, so the frames after it are read normally.
    raw.send(eventBytes(HALVEX_STATE_CHANGED_LINK_EVENT) + eventBytes(5) + eventBytes(-1) + eventBytes(2) +
             frameBytes(1, "after"));
    ASSERT_TRUE(queue.waitFor([&] { return recorder.itemsOf(link).size() == 2; }));
    EXPECT_TRUE(recorder.itemsOf(link) ==
                (std::vector<LinkItem>{{ItemKind::Event, 2, ""}, {ItemKind::Message, 0, "after"}}));
    EXPECT_EQ(recorder.eventsOf(link), (std::vector<int32_t>{LinkRecorder::kStartedNotice, 2}));
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{"Received unknown event: 4\n", "Received unknown event: 5\n",
                                        "Received unknown event: -1\n"}));
    // Still open after 100 ms: an unknown event must not cost the peer its connection.
    EXPECT_FALSE(raw.closedByPeer(100ms));
}

// The handshake is one line with protocol, name and process id separated by tabs, then a NUL. The
// cases break these in turn: another protocol, a missing id, ids that are no 32-bit number or name
// no suitable process, a wrong closing byte, and a line without an end. 2147483648 is the smallest
// positive id that no longer fits, and 5000 letters exceed the 4096 bytes allowed for the line.
TEST_F(LinkTest, RejectedHandshakesCloseTheConnectionAndMakeNoLink) {
    ASSERT_EQ(Halvex_AppLink_startServer(), 1);
    const std::string ended = std::to_string(endedProcessId());
    const std::string running = runningPeerPid(); // runs, but holds none of these sockets
    // Each case is given the id of a process that holds its socket.
    const std::pair<std::function<std::string(const std::string&)>,
                    std::function<std::string(const std::string&)>>
        cases[] = {
            {[](auto pid) { return "HvxProto/2.0\tX\t" + pid + "\n" + std::string(1, '\0'); },
             [](auto) {
                 return "Received connection for unsupported protocol version HvxProto/2.0 from application "
                        "\"X\".";
             }},
            {[](auto) { return "HvxProto/1.0\tX\n" + std::string(1, '\0'); },
             [](auto) { return "Port number malformed in handshake: "; }},
            {[](auto) { return handshakeBytes("X", "2147483648"); },
             [](auto) { return "Port number malformed in handshake: 2147483648"; }},
            {[](auto) { return handshakeBytes("X", " 12"); },
             [](auto) { return "Port number malformed in handshake:  12"; }},
            {[](auto) { return handshakeBytes("X", "0"); },
             [](auto) { return "Received connection from unknown pid 0 for application \"X\"."; }},
            {[](auto) { return handshakeBytes("X", "-2"); },
             [](auto) { return "Received connection from unknown pid -2 for application \"X\"."; }},
            {[&](auto) { return handshakeBytes("X", ended); },
             [&](auto) {
                 return "Received connection from unknown pid " + ended + " for application \"X\".";
             }},
            {[&](auto) { return handshakeBytes("X", running); },
             [&](auto) {
                 // The parent process is alive and passes the test for a known id, so this case
                 // reaches the later check that the claimed process has the socket open.
                 return "Received connection claiming pid " + running +
                        " for application \"X\", but that process does not hold the connecting socket.";
             }},
            {[](auto pid) { return "HvxProto/1.0\tX\t" + pid + "\nZ"; },
             [](auto) { return "Missing trailing null in handshake."; }},
            {[](auto) { return std::string(5000, 'a'); },
             [](auto) { return "Handshake aborted.  Details: no end of line within the first 4096 bytes."; }},
        };
    // Each case gets its own connection and holder, so the only thing wrong with it is the field
    // under test. The holder's id is passed to both functions, though some cases ignore it.
    for (const auto& [bytes, line] : cases) {
        RawSocket raw = RawSocket::connectTo("::1", publishedServerPort());
        const SocketHolder holder({raw.fd()});
        const std::string pid = std::to_string(holder.pid());
        raw.send(bytes(pid));
        EXPECT_TRUE(raw.closedByPeer()) << line(pid);
        EXPECT_TRUE(waitForLog(line(pid))) << line(pid);
    }
    // Running the holder as another user takes root rights, so this part is left out for ordinary
    // users.
    if (::geteuid() == 0) { // a process of another user is refused even when it holds the socket
        RawSocket raw = RawSocket::connectTo("::1", publishedServerPort());
        const SocketHolder other({raw.fd()}, 4321);
        raw.send(handshakeBytes("X", std::to_string(other.pid())));
        EXPECT_TRUE(raw.closedByPeer());
        EXPECT_TRUE(waitForLog("Received connection claiming pid " + std::to_string(other.pid()) +
                               " for application \"X\", but that process belongs to another user."));
    }
    // Checked once at the end: not one of the refused connections may have produced a started
    // notice.
    EXPECT_TRUE(recorder.started.empty());
}

TEST_F(LinkTest, HandshakeVariantsThatAreAccepted) {
    ASSERT_EQ(Halvex_AppLink_startServer(), 1);
    // Handshake, NUL and the first frames in one segment; a leading '+' on the process id.
    RawSocket oneWrite = RawSocket::connectTo("::1", publishedServerPort());
    RawSocket late = RawSocket::connectTo("::1", publishedServerPort());
    // One holder has both sockets, so both handshakes can name the same process and must lead to
    // the same link.
    const std::string pid = std::to_string(holderOf({oneWrite.fd(), late.fd()}));
    const size_t before = recorder.started.size();
    // The frames follow the handshake in a single write, so the server may read them together with
    // it. Those extra bytes must be passed on to the frame reader, or the three items would be
    // lost.
    oneWrite.send(handshakeBytes("One", "+" + pid) + frameBytes(1, "a") + eventBytes(0) +
                  frameBytes(3, std::string("b\0", 2)));
    ASSERT_TRUE(queue.waitFor([&] { return recorder.started.size() > before; }));
    const HalvexLinkId one = recorder.started.back();
    ASSERT_TRUE(queue.waitFor([&] { return recorder.itemsOf(one).size() == 3; }));
    EXPECT_TRUE(recorder.itemsOf(one) == (std::vector<LinkItem>{{ItemKind::Message, 0, "a"},
                                                                {ItemKind::Event, 0, ""},
                                                                {ItemKind::Feedback, 0, "b"}}));

    // A fourth token, and the NUL in a later segment.
    late.send("HvxProto/1.0\tLate\t" + pid + "\textra\n");
    // The pause lets the first part be handled alone, so that the server has to wait for the
    // closing NUL. It stays far below the time limit for handshakes.
    std::this_thread::sleep_for(100ms);
    late.send(std::string(1, '\0') + frameBytes(1, "late"));
    // The same process, so the same link.
    ASSERT_TRUE(queue.waitFor([&] { return recorder.messagesOf(one).size() == 2; }));
    EXPECT_EQ(recorder.messagesOf(one).back(), "late");
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(LinkTest, SlowHandshakesAreCutOffWhileOtherLinksGoOn) {
    // The limit is shared by the whole process, so it is set before the connections are made and
    // put back at the end for the tests that follow.
    Corvane::LinkSettings::handshakeTimeLimitMs = 300;
    const Pair pair = connectToSelf();
    RawSocket slow = RawSocket::connectTo("::1", publishedServerPort());
    slow.send("HvxPr");
    RawSocket noNul = RawSocket::connectTo("::1", publishedServerPort());
    // This peer sends a complete line but no closing NUL. The limit has to cover that last byte
    // too, not just the line.
    noNul.send("HvxProto/1.0\tX\t" + std::to_string(holderOf({noNul.fd()})) + "\n");
    EXPECT_EQ(Halvex_AppLink_sendMessage(pair.outgoing, "during", 6), 1);
    EXPECT_TRUE(slow.closedByPeer());
    EXPECT_TRUE(noNul.closedByPeer());
    EXPECT_TRUE(waitForLog("Handshake aborted.  Details: no complete handshake within 300 ms."));
    ASSERT_TRUE(queue.waitFor([&] { return !recorder.messagesOf(pair.incoming).empty(); }));
    EXPECT_EQ(recorder.messagesOf(pair.incoming).back(), "during");
    Corvane::LinkSettings::handshakeTimeLimitMs = 10000;
}

TEST_F(LinkTest, ANewConnectionFromTheSameProcessReplacesTheOldOne) {
    ASSERT_EQ(Halvex_AppLink_startServer(), 1);
    RawSocket old = RawSocket::connectTo("::1", publishedServerPort());
    RawSocket replacing = RawSocket::connectTo("::1", publishedServerPort());
    const int32_t pid = holderOf({old.fd(), replacing.fd()});
    const HalvexLinkId link = rawPeer(old, pid);
    // The second introduction must return the same link, since the process id is the same, while
    // its socket takes the place of the first one.
    EXPECT_EQ(rawPeer(replacing, pid), link);
    EXPECT_TRUE(old.closedByPeer());
    // The end of the old connection leaves the link with its new one.
    replacing.send(frameBytes(1, "new"));
    ASSERT_TRUE(queue.waitFor([&] { return !recorder.messagesOf(link).empty(); }));
    EXPECT_EQ(Halvex_AppLink_getState(link), HALVEX_STARTED_LINK_STATE);
    EXPECT_EQ(Halvex_AppLink_sendMessage(link, "to new", 6), 1);
    // 14 bytes are the type, the size and the six letters of the text.
    EXPECT_EQ(replacing.receive(14), frameBytes(1, "to new"));
}

TEST_F(LinkTest, APeerThatNeverReadsMakesSendingFailAtTheBoundAndLosesNothingTaken) {
    const Pair pair = connectToSelf();
    RawListener listener;
    HalvexLinkId link;
    RawSocket peer = linkToListener(listener, "Slow", link);
    // Takes the handshake off the stream, so that the reads further down begin exactly at a frame.
    peer.receive(handshakeBytes(localName(), std::to_string(::getpid())).size());

    const size_t before = residentBytes();
    constexpr size_t kMessage = 1 << 20;
    std::string payload(kMessage, 'x');
    std::vector<int32_t> taken;
    for (int32_t k = 0; k < 300; ++k) {
        // The first four bytes of each message carry its number, which later shows whether a
        // message is missing or out of place.
        std::memcpy(payload.data(), &k, sizeof k);
        // Refused numbers are left out, so gaps in the sequence are expected. The peer must
        // receive exactly the numbers noted here.
        if (Halvex_AppLink_sendMessage(link, payload.data(), payload.size()) == 1)
            taken.push_back(k);
    }
    const size_t bound = static_cast<size_t>(Corvane::LinkSettings::maxUnsentBytes.load());
    // Refusing is allowed only once the bound is reached, so at least that many bytes must have
    // been taken. The upper check needs at least one refusal among the 300 messages of 1 MiB.
    EXPECT_GE(taken.size() * kMessage, bound);
    EXPECT_LT(taken.size(), 300u);
    if (kMemoryIsMeasurable) {
        // The difference is taken in floating point because unsigned sizes would wrap to a huge
        // number if memory had shrunk. 32 MiB are allowed on top of the bound.
        EXPECT_LT(static_cast<double>(residentBytes()) - static_cast<double>(before), bound + (32 << 20));
    }
    const std::string refusal = "Link " + std::to_string(link) + " to \"Slow\" refuses to send: ";
    const std::vector<std::string> lines = log.texts();
    // Many messages may be refused in a row, but the log must mention it once, not once per
    // message.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.rfind(refusal, 0) == 0; }),
              1);

    // Other links go on meanwhile.
    ASSERT_EQ(Halvex_AppLink_sendFeedback(pair.outgoing, "meanwhile"), 1);
    ASSERT_TRUE(queue.waitFor([&] { return !recorder.feedbackOf(pair.incoming).empty(); }));

    // What was taken arrives whole and in order once the peer reads; then sending works again.
    for (const int32_t k : taken) {
        // A frame is 8 bytes of type and size plus 1048576 bytes of payload.
        const std::string frame = peer.receive(8 + kMessage);
        ASSERT_EQ(frame.size(), 8 + kMessage) << k;
        ASSERT_EQ(frame.substr(0, 8), int32Bytes(1) + int32Bytes(kMessage)) << k;
        int32_t index;
        std::memcpy(&index, frame.data() + 8, sizeof index);
        ASSERT_EQ(index, k);
    }
    EXPECT_EQ(Halvex_AppLink_sendMessage(link, "y", 1), 1);
    EXPECT_EQ(peer.receive(9), frameBytes(1, "y"));
}

// Memory the allocator has handed out and not had back.
size_t allocatedBytes() {
    // Unlike the resident size, this figure drops when memory is freed even if the allocator keeps
    // the pages, so it shows whether something was given back.
    return ::mallinfo2().uordblks;
}

TEST_F(LinkTest, APeerThatGoesAwayWithMessagesUnsentIsReported) {
    RawListener listener;
    HalvexLinkId link;
    std::optional<RawSocket> peer(linkToListener(listener, "Gone", link));
    const std::string payload(1 << 20, 'x');
    for (int k = 0; k < 24; ++k) // more than the sockets between the two can hold
        ASSERT_EQ(Halvex_AppLink_sendMessage(link, payload.data(), payload.size()), 1);
    peer.reset(); // closed unread
    ASSERT_TRUE(queue.waitFor([&] { return Halvex_AppLink_getState(link) == HALVEX_STOPPED_LINK_STATE; }));
    const std::string report =
        "Link " + std::to_string(link) + " to \"Gone\": the peer went away while a message was being sent; ";
    // The report ends in details that vary, so only its beginning is compared. Waiting for the
    // stopped state is not enough, as the line may come later.
    ASSERT_TRUE(queue.waitFor([&] {
        const std::vector<std::string> lines = log.texts();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.rfind(report, 0) == 0; });
    })) << ::testing::PrintToString(log.texts());
    EXPECT_EQ(log.texts().size(), 1u) << ::testing::PrintToString(log.texts());
}

TEST_F(LinkTest, IdleConnectionsCostLittleMemoryAndGiveItBack) {
    constexpr size_t kConnections = 1000;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // An idle connection takes two descriptors here, since both ends belong to this process. 1000
    // connections need 2000, and asking for 3000 leaves room for the rest.
    if (limit.rlim_cur < 3 * kConnections) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 3 * kConnections);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < 3 * kConnections)
        GTEST_SKIP() << "too few descriptors";
    ASSERT_EQ(Halvex_AppLink_startServer(), 1);
    const uint16_t port = publishedServerPort();
    const size_t descriptors = openDescriptors();
    std::vector<RawSocket> idle;
    idle.reserve(kConnections);
    // Connections that never send a handshake, until the hub has accepted them all; then closed.
    auto openAndClose = [&](size_t count) {
        for (size_t k = 0; k < count; ++k)
            idle.push_back(RawSocket::connectTo("::1", port));
        // A connect succeeds before the server has accepted it. Only when the count has grown by
        // two for each connection does the hub hold them all, and only then is the memory reading
        // meaningful.
        EXPECT_TRUE(queue.waitFor([&] { return openDescriptors() >= descriptors + 2 * count; }));
        const size_t held = residentBytes();
        idle.clear();
        // Waits until the hub has closed its ends too; otherwise the next round would start from a
        // wrong count.
        EXPECT_TRUE(queue.waitFor([&] { return openDescriptors() <= descriptors; }));
        log.clear();
        return held;
    };
    // The first connections also pay for threads, buffers and caches that are set up once. A round
    // of 100 gets this out of the way.
    openAndClose(kConnections / 10); // every step once, so that only the connections are measured
    const size_t before = residentBytes(), allocatedBefore = allocatedBytes();
    const size_t held = openAndClose(kConnections);
    const size_t heldAgain = openAndClose(kConnections);
    std::printf("resident: %zu KiB before, %zu KiB with %zu idle connections, %zu KiB with as many again\n",
                before >> 10, held >> 10, kConnections, heldAgain >> 10);
    if (!kMemoryIsMeasurable)
        return;
    // 4 MiB for 1000 connections allows about 4 KiB each, so a large read buffer set aside for
    // every idle peer would fail here.
    EXPECT_LT(static_cast<double>(held) - static_cast<double>(before), 4 << 20);
    // What the first ones took came back: the allocator has it again, and the second ones reuse it.
    EXPECT_LT(static_cast<double>(allocatedBytes()) - static_cast<double>(allocatedBefore), 512 << 10);
    // If the first round had leaked, the second thousand would need new memory and raise the
    // resident size again.
    EXPECT_LT(static_cast<double>(heldAgain) - static_cast<double>(held), 512 << 10);
}

TEST_F(LinkTest, IPv4PeersOfAnAllInterfacesServerAreLocal) {
    uint16_t port;
    {
        // Binding to port 0 makes the kernel pick a free one, which is read back and released so
        // that the server can be started on it by number. The socket is an IPv6 one, like the
        // server's address.
        const int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        socklen_t length = sizeof address;
        ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin6_port);
        ::close(probe);
    }
    ASSERT_EQ(Halvex_AppLink_startServerOnPort(port), 1);
    RawSocket mapped = RawSocket::connectTo("127.0.0.1", port); // arrives as ::ffff:127.0.0.1
    const int32_t pid = holderOf({mapped.fd()});
    const HalvexLinkId link = rawPeer(mapped, pid);
    EXPECT_EQ(Halvex_AppLink_getRemoteAppProcessId(link), pid); // not taken for another computer
    RawSocket claimsZero = RawSocket::connectTo("127.0.0.1", port);
    // Process id 0 is refused for a peer on this computer, so the closed connection confirms that
    // the mapped address counts as local.
    claimsZero.send(handshakeBytes("Zero", "0"));
    EXPECT_TRUE(claimsZero.closedByPeer());
}

// Counts the messages it accepts and throws on the text "throw" before counting. The text is built
// from pointer and size, as message data need not end in a NUL.
void throwOnThrow(void* delivered, HalvexLinkId, const void* data, uint64_t size) {
    if (std::string(static_cast<const char*>(data), size) == "throw")
        throw std::runtime_error("client callback");
    ++*static_cast<std::atomic<int>*>(delivered);
}

TEST_F(LinkTest, ACallbackThatThrowsOnTheIoThreadLeavesTheLinkWorking) {
    const Pair pair = connectToSelf();
    // The recorder is taken off this link so that the callback below is the one to receive its
    // messages.
    recorder.unwatch(pair.incoming);
    std::atomic<int> delivered{0};
    ASSERT_EQ(Halvex_AppLink_addMessageCallback(pair.incoming, &delivered, throwOnThrow), 1);
    // From here on callbacks run on the I/O thread itself, so the exception arises there and would
    // end the thread, and with it the process, if it were not caught.
    queue.runCallbacksWhereProduced();
    Halvex_AppLink_sendMessage(pair.outgoing, "throw", 5);
    Halvex_AppLink_sendMessage(pair.outgoing, "next", 4);
    // The deadline turns a dead I/O thread into a failed check instead of a test that hangs.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (delivered == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    queue.runCallbacksHere();
    EXPECT_EQ(delivered, 1);
    EXPECT_TRUE(contains(log.texts(),
                         "In Corvane::AppLink::Dispatchers::dispatchMessage, client-side message "
                         "callback threw an exception.\n"));
    // The callback was given the address of a local counter, so it has to be removed before the
    // test returns.
    Halvex_AppLink_removeMessageCallback(pair.incoming, &delivered, throwOnThrow);
}

std::atomic<bool> g_finalizedOnIoThread{false};

// Without a dispatcher notification this runs on the I/O thread that produced the notice.
void finalizeHere(void*, HalvexLinkId) {
    AppLink::finalize();
    g_finalizedOnIoThread = true;
}

TEST_F(LinkTest, FinalizingFromACallbackOnTheIoThreadDoesNotWaitForItself) {
    ASSERT_EQ(Halvex_AppLink_startServer(), 1);
    const HalvexLinkId link = Halvex_AppLink_getRemoteAppLink("Self", "::1", publishedServerPort());
    queue.runCallbacksWhereProduced();
    // Registered before the start, or the one notice that triggers finalizing could be missed.
    ASSERT_EQ(Halvex_AppLink_addLinkStartedCallback(nullptr, finalizeHere), 1);
    ASSERT_EQ(Halvex_AppLink_start(link, 10000), 1);
    // Were the I/O thread to join itself, the flag would stay false; the loop then gives up after
    // 20 seconds and the assertion below reports it.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!g_finalizedOnIoThread && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    Halvex_AppLink_removeLinkStartedCallback(nullptr, finalizeHere);
    queue.runCallbacksHere();
    ASSERT_TRUE(g_finalizedOnIoThread);
    // A new service and thread serve the next links.
    const Pair pair = connectToSelf();
    EXPECT_EQ(Halvex_AppLink_getState(pair.outgoing), HALVEX_STARTED_LINK_STATE);
}

TEST_F(LinkTest, StoppingABusyIoThreadWaitsAboutASecondAndLeavesItRunning) {
    TraceCapture trace("AppLink");
    std::promise<void> release;
    std::atomic<bool> blocked{false};
    // This handler keeps the I/O thread busy until the promise is fulfilled, which happens only
    // after stopThread has returned. A join without a time limit would therefore hang for good.
    boost::asio::post(Corvane::getIoService(), [&blocked, finished = release.get_future().share()] {
        blocked = true;
        finished.wait();
    });
    while (!blocked)
        std::this_thread::sleep_for(1ms);
    Corvane::IoServiceThread::stopThread();
    release.set_value();
    EXPECT_TRUE(contains(trace.printLines(),
                         "Thread join timeout.  Detaching from the thread without deleting io service."));
    std::promise<void> ran;
    // The work posted now has to run, so there must be a working service and thread after the busy
    // one was given up.
    boost::asio::post(Corvane::getIoService(), [&ran] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
}

} // namespace

namespace {

// On Linux, shared memory objects show up as files in this directory, which lets the tests write
// and inspect them with ordinary file calls.
std::string shmPath(const std::string& name) {
    return "/dev/shm/" + name;
}

// Plays the part of a server that publishes its port. The stream is a temporary that is flushed
// and closed at the end of its statement, so the content is complete before the mode is set. 0600
// is needed because objects open to others are refused.
void publish(const std::string& name, const std::string& bytes) {
    std::ofstream(shmPath(name), std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(shmPath(name).c_str(), 0600);
}

// In the tests below, 0 means both endpoints were filled in, 1 that there is no port yet and
// asking again makes sense, and 2 that the lookup has failed.
int lookUp(const std::string& app, int32_t pid, const std::string& address, uint16_t port,
           boost::asio::ip::tcp::endpoint& first, boost::asio::ip::tcp::endpoint& second) {
    return Corvane::AppLinkServer::getRemoteAppEndPointInfo(app, pid, address, port, first, second);
}

TEST_F(LinkTest, PublishedPortsAreTakenOnlyWhenCompleteAndOwnedByThePeersUser) {
    EXPECT_EQ(Corvane::makePortSharedMemoryName("Viewer", 4242), "halvex-Viewer-4242");
    const std::string name = Corvane::makePortSharedMemoryName("LookupTest", ::getpid());
    boost::asio::ip::tcp::endpoint first, second;
    EXPECT_EQ(lookUp("LookupTest", ::getpid(), "", 0, first, second), 1); // nothing published yet
    // Only an object of exactly two bytes counts as complete. Four bytes give 1, not 2, so a
    // reader that comes too early tries again.
    publish(name, std::string("\x88\x13\0\0", 4));                        // still being written
    EXPECT_EQ(lookUp("LookupTest", ::getpid(), "", 0, first, second), 1);
    // The port is stored low byte first: 0x88 + 0x13 * 256 = 136 + 4864 = 5000. It is offered on
    // both loopback addresses, the IPv6 one first.
    publish(name, "\x88\x13");
    ASSERT_EQ(lookUp("LookupTest", ::getpid(), "", 0, first, second), 0);
    EXPECT_EQ(first, boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v6::loopback(), 5000));
    EXPECT_EQ(second, boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 5000));

    const int32_t ended = endedProcessId();
    publish(Corvane::makePortSharedMemoryName("LookupTest", ended), "\x88\x13");
    // The object is well formed here, but its process has ended, so a leftover port is not used
    // and waiting for it would be pointless.
    EXPECT_EQ(lookUp("LookupTest", ended, "", 0, first, second), 2);
    std::filesystem::remove(shmPath(Corvane::makePortSharedMemoryName("LookupTest", ended)));

    // Nobody else may have written the port: an object open to other users is refused, as is one
    // that another user made; the client's log says why.
    ::chmod(shmPath(name).c_str(), 0620);
    EXPECT_EQ(lookUp("LookupTest", ::getpid(), "", 0, first, second), 2);
    EXPECT_TRUE(waitForLog("Port object \"" + name +
                           "\" of application \"LookupTest\" refused: it is open to other users."));
    ::chmod(shmPath(name).c_str(), 0600);
    if (::geteuid() == 0) {
        // Giving a file to another user takes root rights. The mode is back to 0600 by now, so
        // only the owner can be the reason for the refusal.
        ASSERT_EQ(::chown(shmPath(name).c_str(), 4321, 4321), 0);
        EXPECT_EQ(lookUp("LookupTest", ::getpid(), "", 0, first, second), 2);
        EXPECT_TRUE(waitForLog("Port object \"" + name +
                               "\" of application \"LookupTest\" refused: it does not belong to the user "
                               "of the remote process."));
    }
    std::filesystem::remove(shmPath(name));

    for (const std::string address : {"::1", "192.0.2.7"}) {
        // With a process id of -2 the given address and port are used directly and no shared
        // memory is consulted.
        ASSERT_EQ(lookUp("Any", -2, address, 6000, first, second), 0) << address;
        EXPECT_EQ(first, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address(address), 6000));
    }
    EXPECT_EQ(lookUp("Any", -2, "localhost", 6000, first, second), 2); // names are not resolved
}

TEST_F(LinkTest, TheServerPublishesItsPortWhileItRuns) {
    const std::string name = Corvane::makePortSharedMemoryName(localName(), ::getpid());
    ASSERT_EQ(Halvex_AppLink_startServer(), 1);
    struct stat status;
    ASSERT_EQ(::stat(shmPath(name).c_str(), &status), 0);
    // Two bytes readable by the owner alone are exactly what the lookup in the test above accepts.
    EXPECT_EQ(status.st_size, 2);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // Port 1 would need special rights on most systems, so a result of 1 shows that the running
    // server was left as it was.
    EXPECT_EQ(Halvex_AppLink_startServerOnPort(1), 1); // already running: nothing changes
    RawSocket reached = RawSocket::connectTo("::1", publishedServerPort());
    EXPECT_THROW(RawSocket::connectTo("127.0.0.1", publishedServerPort()),
                 std::runtime_error); // loopback ::1 only
    Halvex_AppLink_stopServer();
    EXPECT_EQ(Halvex_AppLink_isServerRunning(), 0);
    // The object must go with the server, or clients would keep finding a port on which nobody
    // listens.
    EXPECT_FALSE(std::filesystem::exists(shmPath(name)));
}

TEST(SocketOwner, TheProcessesHoldingTheConnectingSocketOfEitherFamily) {
    using boost::asio::ip::make_address;
    using boost::asio::ip::tcp;
    using Corvane::SocketOwner;
    struct Case {
        const char* listenOn;
        const char* connectTo;
    };
    // The third case connects by IPv4 to a listener on the IPv6 wildcard address. The server then
    // sees mapped addresses, while the client's own socket is an IPv4 one, so the lookup has to
    // match the two forms.
    const Case cases[] = {{"127.0.0.1", "127.0.0.1"}, {"::1", "::1"}, {"::", "127.0.0.1"}};
    for (const Case& c : cases) {
        boost::asio::io_context io;
        tcp::acceptor acceptor(io, tcp::endpoint(make_address(c.listenOn), 0));
        tcp::socket client(io);
        client.connect(tcp::endpoint(make_address(c.connectTo), acceptor.local_endpoint().port()));
        // No second thread is needed: the kernel completes the connection as soon as the acceptor
        // listens, and accept picks it up afterwards.
        tcp::socket accepted = acceptor.accept();
        // Both ends are taken as the accepting side sees them, which is what a server knows about
        // its peer. They are read before the client closes, as the address of the peer may no
        // longer be available then.
        const tcp::endpoint peerEnd = accepted.remote_endpoint(), ourEnd = accepted.local_endpoint();
        EXPECT_EQ(Corvane::checkSocketOwner(::getpid(), peerEnd, ourEnd), SocketOwner::Holder) << c.listenOn;
        EXPECT_EQ(Corvane::checkSocketOwner(::getppid(), peerEnd, ourEnd), SocketOwner::NotHolder)
            << c.listenOn;
        {
            // A child that has the same socket open counts as a holder as well, so several
            // processes can pass the check for one connection.
            const SocketHolder holder({client.native_handle()});
            EXPECT_EQ(Corvane::checkSocketOwner(holder.pid(), peerEnd, ourEnd), SocketOwner::Holder)
                << c.listenOn;
        }
        client.close(); // gone, or left to the kernel with no holder
        EXPECT_EQ(Corvane::checkSocketOwner(::getpid(), peerEnd, ourEnd), SocketOwner::NotHolder)
            << c.listenOn;
    }
}

} // namespace
