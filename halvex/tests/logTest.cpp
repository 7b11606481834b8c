/*
 * Drives the hub's logging through the client API and checks which callback pair may be installed
 * or removed, what text it receives, and what holds when it throws, runs slowly or removes itself.
 * Messages given to LgLog::log go to the installed callback, or to the trace when there is none.
 * The callback slot belongs to the whole process, so each test must empty it again before the next
 * one can install its own pair.
 */
#include "halvex/hub/src/logging/lgLog.h"

#include "halvex/tests/testSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace halvex_test;
using Corvane::LgLog;

namespace {

struct Received {
    std::vector<std::pair<int32_t, std::string>> messages;
};

void keep(void* userData, Halvex_Log_MessageType level, const char* text) {
    static_cast<Received*>(userData)->messages.emplace_back(level, text);
}
void other(void*, Halvex_Log_MessageType, const char*) {}

TEST(Log, OneCallbackPairAtATime) {
    int u = 0, v = 0;
    EXPECT_EQ(Halvex_Log_setLoggingCallback(&u, other), 1);
    EXPECT_EQ(Halvex_Log_setLoggingCallback(&u, other), 0);
    EXPECT_EQ(Halvex_Log_setLoggingCallback(&v, keep), 0);
    EXPECT_EQ(Halvex_Log_clearLoggingCallback(&v, other), 0);
    EXPECT_EQ(Halvex_Log_clearLoggingCallback(&u, keep), 0);
    EXPECT_EQ(Halvex_Log_clearLoggingCallback(&u, other), 1);
    EXPECT_EQ(Halvex_Log_clearLoggingCallback(&u, other), 0);
    // A null callback is refused even though the slot is free, and the next line shows that the
    // refusal leaves the slot usable.
    EXPECT_EQ(Halvex_Log_setLoggingCallback(&v, nullptr), 0);
    EXPECT_EQ(Halvex_Log_setLoggingCallback(&v, keep), 1);
    EXPECT_EQ(Halvex_Log_clearLoggingCallback(&v, keep), 1);
}

TEST(Log, CallbackReceivesKindAndTextWithLineFeedAndNoTraceLine) {
    TraceCapture trace("LgLog");
    Received received;
    ASSERT_EQ(Halvex_Log_setLoggingCallback(&received, keep), 1);
    LgLog::log(LgLog::Error, "abc");
    LgLog::log(static_cast<LgLog::MessageType>(5), std::ostringstream("def"));
    // The hub has to log this error itself, which shows that its own messages take the same path
    // as those logged directly above.
    Halvex_Init_finalize(-77);
    Halvex_Log_clearLoggingCallback(&received, keep);
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {0, "abc\n"}, {5, "def\n"}, {0, "Trying to uninitialize using an unknown token.\n"}};
    EXPECT_EQ(received.messages, expected);
    EXPECT_EQ(trace.printLines(), std::vector<std::string>{});

    LgLog::log(LgLog::Information, "traced");
    EXPECT_EQ(trace.printLines(), std::vector<std::string>{"Information: traced"});
}

TEST(Log, ThrowingCallbackNeverReachesTheLoggingCode) {
    // The lambda captures nothing, so it converts to the plain function pointer that the API takes
    // for installing and again for clearing.
    auto thrower = [](void*, Halvex_Log_MessageType, const char*) { throw std::runtime_error("client"); };
    ASSERT_EQ(Halvex_Log_setLoggingCallback(nullptr, thrower), 1);
    EXPECT_NO_THROW(LgLog::log(LgLog::Error, "x"));
    EXPECT_EQ(Halvex_Init_finalize(-3), -1);
    EXPECT_EQ(Halvex_Log_clearLoggingCallback(nullptr, thrower), 1);
}

// After clear returns, no call of the old callback is still running, so its user data may go.
TEST(Log, ClearWaitsForCallsInFlightOnOtherThreads) {
    struct Probe {
        std::atomic<int> active{0};
        std::atomic<int> calls{0};
    };
    auto slow = [](void* userData, Halvex_Log_MessageType, const char*) {
        auto* probe = static_cast<Probe*>(userData);
        ++probe->active;
        ++probe->calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --probe->active;
    };
    auto probe = std::make_unique<Probe>();
    ASSERT_EQ(Halvex_Log_setLoggingCallback(probe.get(), slow), 1);
    std::atomic<bool> stop{false};
    std::thread logger([&] {
        while (!stop)
            LgLog::log(LgLog::Information, "busy");
    });
    // Three finished or running calls prove that the logger thread is in its loop, so the clear
    // below is likely to meet a call in flight.
    while (probe->calls < 3)
        std::this_thread::yield();
    ASSERT_EQ(Halvex_Log_clearLoggingCallback(probe.get(), slow), 1);
    EXPECT_EQ(probe->active.load(), 0);
    const int callsAtClear = probe->calls;
    // Leaves time for about five more calls of 2 ms each, so a callback that could still be
    // reached would raise the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(probe->calls.load(), callsAtClear);
    stop = true;
    logger.join();
}

int g_selfClearingCalls = 0;
void selfClearing(void* userData, Halvex_Log_MessageType, const char*) {
    ++g_selfClearingCalls;
    // Clearing waits for running calls, and this call is one of them, so a clear that waited for
    // its own thread would never return.
    Halvex_Log_clearLoggingCallback(userData, selfClearing);
}

TEST(Log, ClearFromInsideTheCallbackDoesNotWaitForItself) {
    int userData = 0;
    ASSERT_EQ(Halvex_Log_setLoggingCallback(&userData, selfClearing), 1);
    LgLog::log(LgLog::Error, "once");
    LgLog::log(LgLog::Error, "never seen");
    EXPECT_EQ(g_selfClearingCalls, 1);
}

} // namespace
