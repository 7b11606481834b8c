/*
 * These tests call the exported C functions for application links and compare three things: the
 * returned value, what reached the fake link layer, and what was written to the trace or log.
 * hub.log lists the calls that arrived at the fakes, so a request refused earlier is missing from
 * it, while TraceCapture and LogCapture collect the lines printed on the way. addLink hands out
 * ids from 1 and returns the fake link, whose fields a test sets to shape later answers. Unknown
 * links are covered by one table of cases, the other behaviour by a test each.
 */
#include "halvex/tests/fakeHubLayers.h"
#include "halvex/tests/testSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace halvex_test;

namespace {

class AppLinkExports : public ::testing::Test {
protected:
    FakeHub hub;
};

// The name functions need no hub, so this test does without the fixture.
TEST(AppLinkNames, StatesAndEvents) {
    const std::pair<int32_t, const char*> states[] = {{0, "HALVEX_STOPPED_LINK_STATE"},
                                                      {1, "HALVEX_STARTING_LINK_STATE"},
                                                      {2, "HALVEX_STARTED_LINK_STATE"},
                                                      {3, "HALVEX_UNKNOWN_LINK_STATE"}};
    // Value 3 is a real state with a name of its own and differs from a number outside the enum,
    // such as 7 below.
    for (const auto& [value, text] : states)
        EXPECT_STREQ(Halvex_AppLink_stateToString(value), text);
    const std::pair<int32_t, const char*> events[] = {{0, "HALVEX_RAISE_LINK_EVENT"},
                                                      {1, "HALVEX_LOWER_LINK_EVENT"},
                                                      {2, "HALVEX_MINIMIZE_LINK_EVENT"},
                                                      {3, "HALVEX_CLOSE_LINK_EVENT"},
                                                      {4, "HALVEX_STATE_CHANGED_LINK_EVENT"}};
    for (const auto& [value, text] : events)
        EXPECT_STREQ(Halvex_AppLink_eventToString(value), text);

    const char* unknownState = Halvex_AppLink_stateToString(7);
    EXPECT_STREQ(unknownState, "HALVEX_UNKNOWN_VALUE_FOR_enum Halvex_AppLink_State");
    // Comparing const char pointers with EXPECT_EQ compares addresses: each value outside the enum
    // must yield the same shared text, not merely an equal one.
    EXPECT_EQ(Halvex_AppLink_stateToString(-1), unknownState);
    EXPECT_EQ(Halvex_AppLink_stateToString(INT32_MIN), unknownState);
    const char* unknownEvent = Halvex_AppLink_eventToString(5);
    EXPECT_STREQ(unknownEvent, "HALVEX_UNKNOWN_VALUE_FOR_enum Halvex_AppLink_Event");
    EXPECT_EQ(Halvex_AppLink_eventToString(-1), unknownEvent);
}

// One row for each export tried with an unknown link. The callable returns int64_t so that ids,
// states, flags and lengths fit one table.
struct NotFoundCase {
    const char* name;
    std::function<int64_t(HalvexLinkId)> call;
    int64_t expected;
    std::vector<std::string> lines; // trace lines on the interface's level
};

// GoogleTest finds this function by argument lookup and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const NotFoundCase& c, std::ostream* out) {
    *out << c.name;
}

// Takes the hub from the fixture and adds the parameter, so each row runs with a fresh hub.
class UnknownLinks : public AppLinkExports, public ::testing::WithParamInterface<NotFoundCase> {};

TEST_P(UnknownLinks, ReturnTheNotFoundValue) {
    const NotFoundCase& c = GetParam();
    // With one link present, the miss comes from the id and not from an empty table.
    hub.links.addLink(); // id 1 exists; 42 does not
    TraceCapture trace;
    EXPECT_EQ(c.call(42), c.expected);
    // The whole list is compared, so an extra trace line fails the test just as a missing one
    // does.
    EXPECT_EQ(trace.printLines(), c.lines);
}

// Some exports trace the id they were given before looking it up, others only the miss. A row with
// an empty list expects no line at all.
const std::vector<std::string> kIdAndMiss = {"appLink: 42", "Link not found."};
const std::vector<std::string> kMiss = {"Link not found."};

// The value for a miss depends on the export: -1 for ids and most actions, 3 for the state and the
// initiator, 0 for text lengths. sendEvent also gives 0, the same as for a link that is not
// connected. The last argument turns the row's name into the test name's suffix, so names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    NotFound, UnknownLinks,
    ::testing::Values(
        NotFoundCase{"start", [](HalvexLinkId l) { return Halvex_AppLink_start(l, 100); }, -1, kIdAndMiss},
        NotFoundCase{"stop", [](HalvexLinkId l) { return Halvex_AppLink_stop(l); }, -1, kIdAndMiss},
        NotFoundCase{"getState", [](HalvexLinkId l) { return Halvex_AppLink_getState(l); }, 3, {}},
        NotFoundCase{"getInitiator", [](HalvexLinkId l) { return Halvex_AppLink_getInitiator(l); }, 3,
                     kIdAndMiss},
        NotFoundCase{"getRemoteAddress",
                     [](HalvexLinkId l) { return int64_t(Halvex_AppLink_getRemoteAddress(l, nullptr, 0)); },
                     0, kIdAndMiss},
        NotFoundCase{"getRemoteAppName",
                     [](HalvexLinkId l) { return int64_t(Halvex_AppLink_getRemoteAppName(l, nullptr, 0)); },
                     0, kIdAndMiss},
        NotFoundCase{"getRemoteAppInfo", [](HalvexLinkId l) { return Halvex_AppLink_getRemoteAppInfo(l); },
                     -1, kIdAndMiss},
        NotFoundCase{"getRemoteAppProcessId",
                     [](HalvexLinkId l) { return Halvex_AppLink_getRemoteAppProcessId(l); }, -1, kIdAndMiss},
        NotFoundCase{"sendEvent", [](HalvexLinkId l) { return Halvex_AppLink_sendEvent(l, 1); }, 0, kMiss},
        NotFoundCase{
            "sendMessage", [](HalvexLinkId l) { return Halvex_AppLink_sendMessage(l, "x", 1); }, -1, {}},
        NotFoundCase{"sendFeedback", [](HalvexLinkId l) { return Halvex_AppLink_sendFeedback(l, "x"); }, -1,
                     kMiss},
        NotFoundCase{"addEventCallback",
                     [](HalvexLinkId l) { return Halvex_AppLink_addEventCallback(l, nullptr, noop::event); },
                     -1, kMiss},
        NotFoundCase{
            "removeMessageCallback",
            [](HalvexLinkId l) { return Halvex_AppLink_removeMessageCallback(l, nullptr, noop::message); },
            -1, kMiss},
        NotFoundCase{
            "addFeedbackCallback",
            [](HalvexLinkId l) { return Halvex_AppLink_addFeedbackCallback(l, nullptr, noop::feedback); }, -1,
            kMiss}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppLinkExports, NullDataIsRefusedWithoutReachingTheLink) {
    FakeLink& link = hub.links.addLink();
    // On a connected link a send would succeed, so the -1 can only come from the null data.
    link.connected = true;
    // Drops whatever the setup recorded, so the empty list below speaks for the sends alone.
    hub.log.clear();
    EXPECT_EQ(Halvex_AppLink_sendFeedback(1, nullptr), -1);
    // Null is refused even with size 0, whereas an empty text with size 0 is a valid message.
    EXPECT_EQ(Halvex_AppLink_sendMessage(1, nullptr, 0), -1);
    EXPECT_EQ(Halvex_AppLink_sendMessage(1, nullptr, 8), -1);
    EXPECT_EQ(hub.log.calls(), std::vector<std::string>{});
}

TEST_F(AppLinkExports, SendsReportConnectedOrNot) {
    FakeLink& link = hub.links.addLink();
    // The link exists but is not connected: the result is 0, not the -1 that stands for refused
    // data.
    EXPECT_EQ(Halvex_AppLink_sendEvent(1, HALVEX_RAISE_LINK_EVENT), 0);
    EXPECT_EQ(Halvex_AppLink_sendFeedback(1, "hello"), 0);
    link.connected = true;
    EXPECT_EQ(Halvex_AppLink_sendEvent(1, -7), 1); // codes go out unchecked
    // The size decides what is sent, so the null byte in the middle travels along and all 4 bytes
    // arrive.
    EXPECT_EQ(Halvex_AppLink_sendMessage(1, "ab\0c", 4), 1);
    EXPECT_EQ(Halvex_AppLink_sendMessage(1, "", 0), 1);
    // The expected text needs its explicit length too, or it would end at "ab". The empty message
    // counts as an entry of its own.
    EXPECT_EQ(link.sentMessages, (std::vector<std::string>{std::string("ab\0c", 4), ""}));
}

TEST_F(AppLinkExports, StartStopAndStateGoToTheLink) {
    FakeLink& link = hub.links.addLink();
    EXPECT_EQ(Halvex_AppLink_getState(1), HALVEX_STOPPED_LINK_STATE);
    EXPECT_EQ(Halvex_AppLink_start(1, -1), 1);
    // A second start while the link is already starting returns 0, and the second stop below does
    // the same. Both still reach the link, as the call list shows.
    EXPECT_EQ(Halvex_AppLink_start(1, 500), 0);
    EXPECT_EQ(Halvex_AppLink_getState(1), HALVEX_STARTING_LINK_STATE);
    EXPECT_EQ(Halvex_AppLink_stop(1), 1);
    EXPECT_EQ(Halvex_AppLink_stop(1), 0);
    link.initiator = 1;
    link.processId = 4242;
    EXPECT_EQ(Halvex_AppLink_getInitiator(1), 1);
    EXPECT_EQ(Halvex_AppLink_getRemoteAppProcessId(1), 4242);
    // The entries follow the order of the calls above, with the start argument written before the
    // link id. Setting fields on the fake directly leaves no entry.
    const std::vector<std::string> expected = {
        "getState 1", "start -1 1", "start 500 1",    "getState 1",
        "stop 1",     "stop 1",     "getInitiator 1", "getRemoteAppProcessId 1"};
    EXPECT_EQ(hub.log.calls(), expected);
}

TEST_F(AppLinkExports, CallbackPairsRegisterOnce) {
    hub.links.addLink();
    // Only the addresses of u and v matter: they serve as two different user data pointers.
    int u = 0, v = 0;
    // A registration is identified by user data and function together. The result is 1 when the
    // set changed and 0 when it did not, so the same pair gives 0 the second time while the same
    // function with &v gives 1.
    EXPECT_EQ(Halvex_AppLink_addEventCallback(1, &u, noop::event), 1);
    EXPECT_EQ(Halvex_AppLink_addEventCallback(1, &u, noop::event), 0);
    EXPECT_EQ(Halvex_AppLink_addEventCallback(1, &v, noop::event), 1);
    EXPECT_EQ(Halvex_AppLink_removeEventCallback(1, &u, noop::event), 1);
    EXPECT_EQ(Halvex_AppLink_removeEventCallback(1, &u, noop::event), 0);
    EXPECT_EQ(Halvex_AppLink_addMessageCallback(1, &u, noop::message), 1);
    // &v was never registered for messages, so nothing is removed and the entry for &u stays.
    EXPECT_EQ(Halvex_AppLink_removeMessageCallback(1, &v, noop::message), 0);
    EXPECT_EQ(Halvex_AppLink_addFeedbackCallback(1, &u, noop::feedback), 1);
    EXPECT_EQ(Halvex_AppLink_removeFeedbackCallback(1, &u, noop::feedback), 1);
    // A null function would be called later on the link layer's thread: refused.
    EXPECT_EQ(Halvex_AppLink_addEventCallback(1, &u, nullptr), 0);
    EXPECT_EQ(Halvex_AppLink_addMessageCallback(1, &u, nullptr), 0);
    EXPECT_EQ(Halvex_AppLink_addFeedbackCallback(1, &u, nullptr), 0);

    // These callbacks take no link id, since they are registered for links in general, but the
    // same pair rule holds.
    EXPECT_EQ(Halvex_AppLink_addLinkStartedCallback(&u, noop::started), 1);
    EXPECT_EQ(Halvex_AppLink_addLinkStartedCallback(&u, noop::started), 0);
    EXPECT_EQ(Halvex_AppLink_addLinkStartedCallback(&u, nullptr), 0);
    EXPECT_EQ(Halvex_AppLink_removeLinkStartedCallback(&v, noop::started), 0);
    EXPECT_EQ(Halvex_AppLink_removeLinkStartedCallback(&u, noop::started), 1);
}

TEST_F(AppLinkExports, RemoteLinksByAddress) {
    LogCapture log;
    struct Case {
        const char* name;
        const char* address;
        int32_t port;
        bool created;
    };
    // The name and the address must be given and the name must not be empty. Ports 0 and 65535 are
    // the accepted ends of the range, with -1 and 65536 just outside.
    for (const Case& c :
         {Case{nullptr, "::1", 80, false}, Case{"Viewer", nullptr, 80, false}, Case{"", "::1", 80, false},
          Case{"Viewer", "::1", -1, false}, Case{"Viewer", "::1", 65536, false},
          Case{"Viewer", "::1", 0, true}, Case{"Viewer", "::1", 65535, true}}) {
        const HalvexLinkId id = Halvex_AppLink_getRemoteAppLink(c.name, c.address, c.port);
        EXPECT_EQ(id > 0, c.created) << (c.name ? c.name : "null") << " " << c.port;
    }
    // Only the two bad ports are logged; a missing name or address is refused silently.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{
                               "Halvex_AppLink_getRemoteAppLink: port -1 is outside 0..65535.\n",
                               "Halvex_AppLink_getRemoteAppLink: port 65536 is outside 0..65535.\n"}));
    const HalvexLinkId a = Halvex_AppLink_getRemoteAppLink("Viewer", "127.0.0.1", 5000);
    const HalvexLinkId b = Halvex_AppLink_getRemoteAppLink("Viewer", "127.0.0.1", 5000);
    // Equal arguments do not find the earlier link again: each call creates a new one.
    EXPECT_NE(a, b);
    EXPECT_EQ(hub.log.calls().back(), "create Viewer 127.0.0.1 5000");
}

TEST_F(AppLinkExports, TextIntoCallerBuffers) {
    FakeLink& link = hub.links.addLink();
    link.addresses = {"127.0.0.1"};
    link.appName = "Viewer";
    // The needed size includes the terminator: 9 characters and a null byte make 10. A null buffer
    // with size 0 is the way to ask for it.
    EXPECT_EQ(Halvex_AppLink_getRemoteAddress(1, nullptr, 0), 10u);
    struct Case {
        uint64_t size;
        std::string expected; // the buffer's bytes up to the size
    };
    // Size 4 holds "127" and the terminator, and size 1 the terminator alone. At size 12 the two
    // bytes after the terminator keep their filling.
    for (const Case& c : {Case{4, std::string("127\0", 4)}, Case{10, std::string("127.0.0.1\0", 10)},
                          Case{1, std::string("\0", 1)}, Case{12, std::string("127.0.0.1\0**", 12)}}) {
        // The buffer is always 12 bytes, even when a smaller size is passed, so a write beyond
        // that size would replace a star.
        std::string buffer(12, '*');
        EXPECT_EQ(Halvex_AppLink_getRemoteAddress(1, buffer.data(), c.size), 10u);
        EXPECT_EQ(buffer.substr(0, c.expected.size()), c.expected) << c.size;
        EXPECT_EQ(buffer.substr(c.expected.size()), std::string(12 - c.expected.size(), '*')) << c.size;
    }
    std::string untouched(4, '*');
    // Size 0 leaves no room even for the terminator, so nothing may be written.
    EXPECT_EQ(Halvex_AppLink_getRemoteAddress(1, untouched.data(), 0), 10u);
    EXPECT_EQ(untouched, "****");
    char name[16];
    EXPECT_EQ(Halvex_AppLink_getRemoteAppName(1, name, sizeof name), 7u);
    EXPECT_STREQ(name, "Viewer");
}

TEST_F(AppLinkExports, ExistingLinksAndPeerDescriptions) {
    // Painter takes id 0, so Viewer gets id 1, the value expected at the end; an answer of 0 would
    // be the wrong description.
    hub.directory.add("Painter");
    FakeAppInfo& viewer = hub.directory.add("Viewer");
    hub.links.existing = {7, 8, 9};
    TraceCapture trace;
    HalvexLinkId ids[5];
    EXPECT_EQ(Halvex_AppLink_getExistingAppLinks(1, ids, 5), 3);
    EXPECT_EQ(std::vector<HalvexLinkId>(ids, ids + 5), (std::vector<HalvexLinkId>{7, 8, 9, -1, -1}));
    // Without a buffer the count of 5 is ignored, and the result is still the number of links.
    EXPECT_EQ(Halvex_AppLink_getExistingAppLinks(1, nullptr, 5), 3);
    EXPECT_EQ(trace.printLines(), (std::vector<std::string>{"appLinks.size(): 3", "appLinks.size(): 3"}));

    FakeLink& link = hub.links.addLink();
    // A link whose peer has no description yet gives -1. Once set, the description is turned back
    // into its id in the directory.
    EXPECT_EQ(Halvex_AppLink_getRemoteAppInfo(1), -1);
    link.remoteInfo = &viewer;
    EXPECT_EQ(Halvex_AppLink_getRemoteAppInfo(1), 1);
}

TEST_F(AppLinkExports, ServerStartReportsOneOrZero) {
    LogCapture log;
    EXPECT_EQ(Halvex_AppLink_isServerRunning(), 0);
    EXPECT_EQ(Halvex_AppLink_startServer(), 1);
    EXPECT_EQ(Halvex_AppLink_isServerRunning(), 1);
    Halvex_AppLink_stopServer();
    EXPECT_EQ(Halvex_AppLink_isServerRunning(), 0);
    EXPECT_EQ(Halvex_AppLink_startServerOnPort(50123), 1);
    // From here the fake refuses to start, so 0 can mean a failed start as well as a bad port.
    hub.links.serverStarts = false;
    EXPECT_EQ(Halvex_AppLink_startServerOnPort(50124), 0);
    EXPECT_EQ(Halvex_AppLink_startServerOnPort(70000), 0);
    EXPECT_EQ(Halvex_AppLink_startServerOnPort(-1), 0);
    // Starting without a port arrives as port 0. The failed start on 50124 is listed because it
    // reached the fake, while 70000 and -1 were stopped earlier and appear only in the log texts
    // below.
    EXPECT_EQ(hub.log.calls(), (std::vector<std::string>{"startServer 0", "stopServer", "startServer 50123",
                                                         "startServer 50124"}));
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{"Halvex_AppLink_startServerOnPort: port 70000 is outside 0..65535.\n",
                                        "Halvex_AppLink_startServerOnPort: port -1 is outside 0..65535.\n"}));
}

} // namespace
