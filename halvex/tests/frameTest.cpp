// Whatever the layers below throw, no exception crosses the interface: the export logs it under its
// own name and returns its failure value.

#include "halvex/include/hvxXmlApi.h"

#include "halvex/hub/src/mt/mtEventQueue.h"

#include "halvex/tests/fakeHubLayers.h"
#include "halvex/tests/testSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace halvex_test;

namespace {

// The overloads let one macro compare exports of different return types as text: overload
// resolution on the return type picks how a value is written.
std::string show(int64_t value) {
    return std::to_string(value);
}
std::string show(uint64_t value) {
    return std::to_string(value);
}
std::string show(int32_t value) {
    return std::to_string(value);
}
// Quotes keep an empty string apart from a null pointer: "" becomes a pair of quote characters,
// while nullptr becomes the bare word null. The cases for getName and getEnvironment rely on that
// difference.
std::string show(const char* text) {
    return text ? '"' + std::string(text) + '"' : "null";
}
// Tells only null from non-null; the list itself is not read.
std::string show(const char* const* list) {
    return list ? "list" : "null";
}

// One export with its failing call. The call is held in a function so that it runs inside the test
// body, after the fake hub has been told to fail, and not while the table is built. The failure
// member holds the text show gives for the expected return value.
struct FrameCase {
    const char* name;
    std::function<std::string()> call;
    const char* failure;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FrameCase. Without it a failing case would be described by the raw bytes of the struct.
void PrintTo(const FrameCase& c, std::ostream* out) {
    *out << c.name;
}

// The arguments come as one parenthesised group, so their commas do not split the macro's own
// parameters. For example, (Halvex_AppLink_sendEvent, (1, 0), "0") gives the name as a string, a
// lambda returning show(Halvex_AppLink_sendEvent (1, 0)), and "0". The lambda captures nothing, so
// arguments must be constants or functions.
#define FRAME_CASE(name, call, failure)                                                                      \
    FrameCase {                                                                                              \
#name, [] { return show(name call); }, failure                                                       \
    }

class ExportFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ExportFrames, LogTheExceptionAndReturnTheFailureValue) {
    const FrameCase& c = GetParam();
    FakeHub hub;
    // The application and the link are added before the failure is switched on, since the hub's
    // layers throw from then on.
    hub.directory.add("Viewer");
    hub.links.addLink();
    LogCapture log;
    hub.failWith("boom");
    EXPECT_EQ(c.call(), c.failure);
    // Must be an ASSERT: calling back() on an empty vector is undefined, so the test has to stop
    // here if nothing was logged.
    ASSERT_FALSE(log.texts().empty());
    EXPECT_EQ(log.texts().back(), std::string(c.name) + " received exception: boom\n");
}

// A new export needs a row here with its own failure value: 0 for getAllInfos, -1 for
// getRemoteAppInfo, -4 for AppProcess_start. Halvex_AppLink_stopServer returns nothing that show
// could take, so its row is written by hand and yields the fixed text "void" after the call; only
// its log line is really compared. The last lambda names each test after its export, and
// GoogleTest requires those names to be unique.
INSTANTIATE_TEST_SUITE_P(
    Exports, ExportFrames,
    ::testing::Values(
        FRAME_CASE(Halvex_AppDir_getAllInfos, (nullptr, 0), "0"),
        FRAME_CASE(Halvex_AppDir_getAllLatestInfos, (nullptr, 0), "0"),
        FRAME_CASE(Halvex_AppDir_getLatestInfo, ("Viewer"), "-1"),
        FRAME_CASE(Halvex_AppInfo_getArchitecture, (0), "2"),
        FRAME_CASE(Halvex_AppInfo_getExecutablePath, (0), "\"\""),
        FRAME_CASE(Halvex_AppInfo_getIconPath, (0), "\"\""), FRAME_CASE(Halvex_AppInfo_getName, (0), "\"\""),
        FRAME_CASE(Halvex_AppInfo_getNumericVersion, (0, nullptr, 0), "-1"),
        FRAME_CASE(Halvex_AppInfo_getStartWrapperPath, (0), "\"\""),
        FRAME_CASE(Halvex_AppInfo_getStringVersion, (0), "\"\""),
        FRAME_CASE(Halvex_AppInfo_isInstalled, (0), "0"),
        FRAME_CASE(Halvex_AppLink_addEventCallback, (1, nullptr, noop::event), "-1"),
        FRAME_CASE(Halvex_AppLink_addFeedbackCallback, (1, nullptr, noop::feedback), "-1"),
        FRAME_CASE(Halvex_AppLink_addLinkStartedCallback, (nullptr, noop::started), "0"),
        FRAME_CASE(Halvex_AppLink_addMessageCallback, (1, nullptr, noop::message), "-1"),
        FRAME_CASE(Halvex_AppLink_getExistingAppLinks, (0, nullptr, 0), "0"),
        FRAME_CASE(Halvex_AppLink_getInitiator, (1), "3"),
        FRAME_CASE(Halvex_AppLink_getRemoteAddress, (1, nullptr, 0), "0"),
        FRAME_CASE(Halvex_AppLink_getRemoteAppInfo, (1), "-1"),
        FRAME_CASE(Halvex_AppLink_getRemoteAppLink, ("Viewer", "::1", 5), "-1"),
        FRAME_CASE(Halvex_AppLink_getRemoteAppName, (1, nullptr, 0), "0"),
        FRAME_CASE(Halvex_AppLink_getRemoteAppProcessId, (1), "-1"),
        FRAME_CASE(Halvex_AppLink_getState, (1), "3"), FRAME_CASE(Halvex_AppLink_isServerRunning, (), "0"),
        FRAME_CASE(Halvex_AppLink_removeEventCallback, (1, nullptr, noop::event), "-1"),
        FRAME_CASE(Halvex_AppLink_removeFeedbackCallback, (1, nullptr, noop::feedback), "-1"),
        FRAME_CASE(Halvex_AppLink_removeLinkStartedCallback, (nullptr, noop::started), "0"),
        FRAME_CASE(Halvex_AppLink_removeMessageCallback, (1, nullptr, noop::message), "-1"),
        FRAME_CASE(Halvex_AppLink_sendEvent, (1, 0), "0"),
        FRAME_CASE(Halvex_AppLink_sendFeedback, (1, "x"), "-1"),
        FRAME_CASE(Halvex_AppLink_sendMessage, (1, "x", 1), "-1"),
        FRAME_CASE(Halvex_AppLink_start, (1, 10), "-1"), FRAME_CASE(Halvex_AppLink_startServer, (), "0"),
        FRAME_CASE(Halvex_AppLink_startServerOnPort, (80), "0"), FRAME_CASE(Halvex_AppLink_stop, (1), "-1"),
        FrameCase{"Halvex_AppLink_stopServer",
                  [] { return Halvex_AppLink_stopServer(), std::string("void"); }, "void"},
        FRAME_CASE(Halvex_AppProcess_getEnvironment, (), "null"),
        FRAME_CASE(Halvex_AppProcess_getLocalAppInfo, (), "-1"),
        FRAME_CASE(Halvex_AppProcess_getLocalAppName, (), "\"\""),
        FRAME_CASE(Halvex_AppProcess_getLocalAppProcessId, (), "-1"),
        FRAME_CASE(Halvex_AppProcess_start, (0, nullptr, 0, nullptr, 0), "-4"),
        FRAME_CASE(Halvex_Init_initialize, ("first"), "-1")),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExportFrame, FinalizeThatFailsReturnsMinusOne) {
    FakeHub hub;
    // The token is taken while the layers still work; under failWith, initialize would itself
    // return -1, as its row in the table shows.
    const HalvexInitToken token = Halvex_Init_initialize("only");
    LogCapture log;
    hub.failWith("stuck link");
    EXPECT_EQ(Halvex_Init_finalize(token), -1);
    EXPECT_EQ(log.texts().back(), "Halvex_Init_finalize received exception: stuck link\n");
    // With the failure switched off, the query below shows that the token was given up even though
    // finalize returned -1.
    hub.failure.raise = nullptr;
    EXPECT_EQ(Halvex_Init_isTokenInitialized(token), 0);
}

TEST(ExportFrame, ExceptionsOfOtherTypesAreReportedAsUnknown) {
    FakeHub hub;
    hub.links.addLink();
    LogCapture log;
    // An int does not derive from std::exception and has no what() text, so the log line can carry
    // only the export's name. The whole log is compared, which also proves that just one line is
    // written.
    hub.failure.raise = [] { throw 42; };
    EXPECT_EQ(Halvex_AppLink_start(1, 0), -1);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Halvex_AppLink_start received unknown exception.\n"});
}

// The layer's exception makes the export log, and the logging callback then throws a second
// exception out of that report. The caller must still get the plain failure value, 3 for getState
// and -1 for finalize.
TEST(ExportFrame, AThrowingLoggingCallbackDoesNotEscapeEither) {
    FakeHub hub;
    auto thrower = [](void*, Halvex_Log_MessageType, const char*) { throw std::runtime_error("client log"); };
    ASSERT_EQ(Halvex_Log_setLoggingCallback(nullptr, thrower), 1);
    hub.failWith("boom");
    EXPECT_EQ(Halvex_AppLink_getState(1), 3);
    EXPECT_EQ(Halvex_Init_finalize(-9), -1);
    hub.failure.raise = nullptr;
    // Clearing takes the same user data and function as setting did. Left registered, the throwing
    // callback would still be in place for later tests in the same process.
    EXPECT_EQ(Halvex_Log_clearLoggingCallback(nullptr, thrower), 1);
}

// Without bound layers the exports still answer, with a clear error in the log.
TEST(ExportFrame, UnboundLayersFailWithAClearMessage) {
    LogCapture log;
    EXPECT_EQ(Halvex_AppLink_start(1, 0), -1);
    EXPECT_EQ(Halvex_AppDir_getAllInfos(nullptr, 0), 0);
    // No FakeHub exists in this test, so nothing is bound. The two lines must appear in call
    // order, each naming the layer its export needed.
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{
                  "Halvex_AppLink_start received exception: the link layer is not available in this build\n",
                  "Halvex_AppDir_getAllInfos received exception: the application directory is not available "
                  "in this "
                  "build\n"}));
    // Tokens do not depend on the layers: initialize still gives a positive token and finalize
    // accepts it with 1.
    const HalvexInitToken token = Halvex_Init_initialize("unbound");
    EXPECT_GT(token, 0);
    EXPECT_EQ(Halvex_Init_finalize(token), 1);
    EXPECT_EQ(Halvex_AppLink_isServerRunning(), 0);
}

TEST(ExportFrame, ClientAllocatorThatThrowsIsCaughtByTheXmlFrame) {
    LogCapture log;
    const HvxXmlDocumentId doc = HvxXml_createDocument();
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void and would not fit the allocator's signature.
    auto throwing = [](void*, uint64_t) -> void* { throw std::bad_alloc(); };
    EXPECT_EQ(HvxXml_copyDocumentToString(doc, 0, throwing, nullptr), HVX_XML_BAD_ARGUMENT);
    // The last part of the line is what() of std::bad_alloc, so the expected text follows the
    // standard library's wording.
    EXPECT_EQ(log.texts(),
              std::vector<std::string>{"HvxXml_copyDocumentToString received exception: std::bad_alloc\n"});
    // The failed copy leaves the document open, so it still has to be closed here.
    HvxXml_closeDocument(doc);
}

// The notification callback is set before the events are added and does nothing, so neither event
// is dispatched by the test itself; clearing the callback is what runs them. The first event's
// exception must not keep the second from running, nor change the result 1 of the clear.
TEST(ExportFrame, FailingEventDuringClearIsLoggedUnderTheClearExport) {
    auto notify = [](void*) {};
    ASSERT_EQ(Halvex_Dispatcher_setNotificationCallback(nullptr, notify), 1);
    bool second = false;
    Corvane::MtEventQueue::process().addEvent([] { throw std::runtime_error("client event"); });
    Corvane::MtEventQueue::process().addEvent([&] { second = true; });
    // Capturing starts only after both events are queued, so the logged line has to come from the
    // clear call below.
    LogCapture log;
    EXPECT_EQ(Halvex_Dispatcher_clearNotificationCallback(nullptr, notify), 1);
    EXPECT_TRUE(second);
    EXPECT_EQ(log.texts(),
              std::vector<std::string>{
                  "Halvex_Dispatcher_clearNotificationCallback received exception: client event\n"});
}

} // namespace
