// Client tokens. Tokens are process-wide and never reused, so cases compare tokens with each other.

#include "halvex/tests/fakeHubLayers.h"
#include "halvex/tests/testSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace halvex_test;

namespace {

// Checks the life of client tokens through the C functions Halvex_Init_*: a token is issued,
// counts as live, is handed back once, and is refused after that. The fixture swaps in a fake hub
// that records its start and stop calls and offers hooks that run inside them, so a test can
// throw, call back in or stall at that point. A log capture beside it shows what clients would
// read. The later tests use these hooks and real threads to pin down re-entrance, waiting and
// uniqueness.
const std::string kVersionLine =
    "Initializing Halvex version \"3.15.1\" (optimized), using protocol HvxProto/1.0\n";

// Both members are built afresh for each test, but the token counter lives on in the process. A
// test must therefore hand back the tokens it took, or the next one would not see a first start.
class InitTokens : public ::testing::Test {
protected:
    FakeHub hub;
    LogCapture log;
};

TEST_F(InitTokens, FirstLiveTokenStartsTheHubAndTheLastStopsIt) {
    const HalvexInitToken first = Halvex_Init_initialize("first");
    const HalvexInitToken second = Halvex_Init_initialize(nullptr);
    ASSERT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(Halvex_Init_isInitialized(), 1);
    EXPECT_EQ(hub.log.calls(), std::vector<std::string>{"initialize"});
    EXPECT_EQ(log.texts(), std::vector<std::string>{kVersionLine});

    log.clear();
    EXPECT_EQ(Halvex_Init_finalize(first), 0);
    EXPECT_EQ(hub.log.calls(), std::vector<std::string>{"initialize"});
    EXPECT_EQ(Halvex_Init_isTokenInitialized(first), 0);
    EXPECT_EQ(Halvex_Init_isTokenInitialized(second), 1);
    // Finalize tells three outcomes apart: 0 while other tokens are live, 1 for the last live one,
    // and -1 for a token it does not know.
    EXPECT_EQ(Halvex_Init_finalize(second), 1);
    EXPECT_EQ(hub.log.calls(), (std::vector<std::string>{"initialize", "finalize"}));
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{"Finalizing Halvex.\n", "...done finalizing Halvex.\n"}));
    EXPECT_EQ(Halvex_Init_isInitialized(), 1); // stays 1 once any token was issued

    // Initialised again: a new, higher token and the version line once more.
    log.clear();
    const HalvexInitToken again = Halvex_Init_initialize("again");
    EXPECT_GT(again, second);
    EXPECT_EQ(log.texts(), std::vector<std::string>{kVersionLine});
    EXPECT_EQ(Halvex_Init_finalize(again), 1);
}

TEST_F(InitTokens, UnknownOrRepeatedTokensAreRefused) {
    const HalvexInitToken token = Halvex_Init_initialize("once");
    log.clear();
    struct Case {
        HalvexInitToken token;
        int32_t finalizeResult;
    };
    // The order matters: the same token gives 1 first and -1 straight after. The one success logs
    // two lines and the four refusals one each, which makes the six lines expected below.
    for (const Case& c : {Case{token, 1}, Case{token, -1}, Case{-1, -1}, Case{0, -1}, Case{token + 1000, -1}})
        EXPECT_EQ(Halvex_Init_finalize(c.token), c.finalizeResult) << c.token;
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Finalizing Halvex.\n", "...done finalizing Halvex.\n",
                                                     "Trying to uninitialize using an unknown token.\n",
                                                     "Trying to uninitialize using an unknown token.\n",
                                                     "Trying to uninitialize using an unknown token.\n",
                                                     "Trying to uninitialize using an unknown token.\n"}));
    for (HalvexInitToken t : {HalvexInitToken{-5}, HalvexInitToken{0}, token})
        EXPECT_EQ(Halvex_Init_isTokenInitialized(t), 0) << t;
    EXPECT_EQ(log.messages().back().level, HALVEX_LOG_ERROR);
}

TEST_F(InitTokens, CallerNamesAreTraced) {
    TraceCapture trace;
    const HalvexInitToken a = Halvex_Init_initialize(nullptr);
    const HalvexInitToken b = Halvex_Init_initialize("Painter");
    Halvex_Init_finalize(a);
    Halvex_Init_finalize(b);
    // The size is traced after the map has changed, so two clients coming and going read 1, 2, 1,
    // 0. A null name is replaced by a placeholder that is kept for the goodbye line too.
    EXPECT_EQ(trace.printLines(),
              (std::vector<std::string>{"callerName: <unknown>", "initTokenMap.size(): 1",
                                        "callerName: Painter", "initTokenMap.size(): 2",
                                        "<unknown> is uninitializing.", "initTokenMap.size(): 1",
                                        "Painter is uninitializing.", "initTokenMap.size(): 0"}));
}

TEST_F(InitTokens, FailedStartUpReturnsMinusOneAndLeavesNoLiveToken) {
    hub.links.onInitialize = [] { throw std::runtime_error("no I/O thread"); };
    const HalvexInitToken failed = Halvex_Init_initialize("x");
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(log.texts().back(), "Halvex_Init_initialize received exception: no I/O thread\n");

    // The hook must go before the next attempt, which would otherwise throw again.
    hub.links.onInitialize = nullptr;
    log.clear();
    const HalvexInitToken token = Halvex_Init_initialize("y");
    EXPECT_GT(token, 0);
    EXPECT_EQ(log.texts(), std::vector<std::string>{kVersionLine}); // first live client again
    EXPECT_EQ(Halvex_Init_finalize(token), 1);
}

// Stopping links runs client callbacks on the finalising thread; they may call back into the hub.
TEST_F(InitTokens, ShutdownCallbacksMayCallBackIn) {
    const HalvexInitToken token = Halvex_Init_initialize("host");
    HalvexInitToken reentered = -1;
    int32_t stillLive = -1;
    // The hook runs inside finalize, on the same thread. The token must already be gone from the
    // map by then, and a lock held across the hook without allowing re-entry would hang here.
    hub.links.onFinalize = [&] {
        stillLive = Halvex_Init_isTokenInitialized(token);
        reentered = Halvex_Init_initialize("from a callback");
    };
    EXPECT_EQ(Halvex_Init_finalize(token), 1);
    EXPECT_EQ(stillLive, 0);
    EXPECT_GT(reentered, token);
    // With the hook still set, stopping the hub again would issue yet another token that nobody
    // hands back.
    hub.links.onFinalize = nullptr;
    EXPECT_EQ(Halvex_Init_finalize(reentered), 1);
}

TEST_F(InitTokens, OtherThreadsWaitForAShutdownInProgress) {
    const HalvexInitToken token = Halvex_Init_initialize("host");
    std::promise<void> shutdownStarted;
    std::atomic<bool> shutdownDone{false};
    std::atomic<bool> initializedBeforeDone{false};
    hub.links.onFinalize = [&] {
        shutdownStarted.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        shutdownDone = true;
    };
    std::thread finalizer([&] { EXPECT_EQ(Halvex_Init_finalize(token), 1); });
    // Without this wait the new client could register before the shutdown begins, and finalize
    // would return 0 instead of 1.
    shutdownStarted.get_future().wait();
    const HalvexInitToken next = Halvex_Init_initialize("waits");
    // Sampled right after initialize returns: if the flag is still false, the call did not wait
    // for the 50 ms shutdown.
    initializedBeforeDone = !shutdownDone;
    finalizer.join();
    EXPECT_FALSE(initializedBeforeDone);
    // A second run of the hook would call set_value on a promise already fulfilled, which throws.
    hub.links.onFinalize = nullptr;
    EXPECT_EQ(Halvex_Init_finalize(next), 1);
}

TEST_F(InitTokens, ConcurrentClientsGetDistinctTokens) {
    constexpr int kThreads = 8, kPerThread = 200;
    std::vector<std::vector<HalvexInitToken>> tokens(kThreads);
    std::vector<std::thread> clients;
    for (int t = 0; t < kThreads; ++t)
        clients.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const HalvexInitToken token = Halvex_Init_initialize("client");
                // The outer vector has its full size before the threads start and each thread
                // appends only to its own list, so no lock is needed.
                tokens[t].push_back(token);
                EXPECT_EQ(Halvex_Init_isInitialized(), 1);
                // Whether 0 or 1 comes back depends on which other clients are live at that
                // moment; only -1 would be wrong.
                EXPECT_GE(Halvex_Init_finalize(token), 0);
            }
        });
    for (std::thread& client : clients)
        client.join();
    std::set<HalvexInitToken> distinct;
    for (const auto& list : tokens)
        distinct.insert(list.begin(), list.end());
    // 8 threads with 200 tokens each must leave 1600 different values; a token issued twice would
    // make the set smaller.
    EXPECT_EQ(distinct.size(), size_t(kThreads * kPerThread));
    EXPECT_EQ(distinct.count(-1), 0u);
}

} // namespace
