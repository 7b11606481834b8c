// The client event queue as the link layer feeds it (MtEventQueue::addEvent) and as the client drains
// it (the dispatcher exports). The threaded cases are the ones to run under ThreadSanitizer.

#include "halvex/hub/src/mt/mtEventQueue.h"

#include "halvex/tests/testSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace halvex_test;
using Corvane::MtEventQueue;

namespace {

// One instance serves the whole process, so a callback pair left registered by one test would
// still be there in the next. The fixture's TearDown clears it for that reason.
MtEventQueue& queue() {
    return MtEventQueue::process();
}

// The queue passes user data back as void*, so whoever registers this must pass the address of a
// std::atomic<int>. It is atomic because notifications arrive on producer threads while the test
// thread reads the count.
void countCall(void* counter) {
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}
void otherNotification(void*) {}

class EventQueue : public ::testing::Test {
protected:
    // Clearing a pair that is not registered returns 0 and changes nothing, so this also suits
    // tests that never call queued(). It has to happen before notified is destroyed, because the
    // queue holds its address.
    void TearDown() override { Halvex_Dispatcher_clearNotificationCallback(&notified, countCall); }

    // Puts the queue into queued mode. The result 1 also proves that no pair was left over from an
    // earlier test, since a second registration returns 0.
    void queued() { ASSERT_EQ(Halvex_Dispatcher_setNotificationCallback(&notified, countCall), 1); }

    std::atomic<int> notified{0};
};

TEST_F(EventQueue, WithoutNotificationEventsRunAtOnceOnTheProducingThread) {
    std::thread::id ranOn;
    std::thread producer([&] { queue().addEvent([&] { ranOn = std::this_thread::get_id(); }); });
    // The id must be read before join(): a joined std::thread reports the default id, which would
    // never match ranOn.
    const std::thread::id producerId = producer.get_id();
    producer.join();
    EXPECT_EQ(ranOn, producerId);
    // -1 means that no notification is registered, while 0 means that one is registered but
    // nothing was pending.
    EXPECT_EQ(Halvex_Dispatcher_dispatch(), -1);
    // What a direct event throws goes back to its producer.
    EXPECT_THROW(queue().addEvent(MtEventQueue::Event()), boost::bad_function_call);
}

TEST_F(EventQueue, QueuedEventsNotifyOnceEachAndRunInOrderOnDispatch) {
    queued();
    std::string ran;
    for (char c : std::string("abc"))
        queue().addEvent([&ran, c] { ran += c; });
    // Notification happens inside addEvent, so the count is already 3 before anything is
    // dispatched and while ran is still empty.
    EXPECT_EQ(notified.load(), 3);
    EXPECT_EQ(ran, "");
    EXPECT_EQ(Halvex_Dispatcher_dispatch(), 3);
    EXPECT_EQ(ran, "abc");
    EXPECT_EQ(Halvex_Dispatcher_dispatch(), 0);
}

// One row describes a batch by its characters, each event being known by its index. For "oto",
// events 0 and 2 append their digits and event 1 throws, so ran is "02" while result is 3: failed
// events count as dispatched too.
struct BatchCase {
    const char* name;
    const char* events; // o runs, t throws a standard exception, u throws something else, e is empty
    int result;
    const char* ran;
    std::vector<std::string> logs;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const BatchCase& c, std::ostream* out) {
    *out << c.name;
}

class DispatchBatches : public EventQueue, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(DispatchBatches, FailingEventsAreLoggedAndTheBatchGoesOn) {
    const BatchCase& c = GetParam();
    queued();
    LogCapture log;
    std::string ran;
    // The index is written as a single digit, '0' + i, so a case can hold at most ten events.
    for (int i = 0; c.events[i]; ++i) {
        const char kind = c.events[i];
        if (kind == 'e')
            queue().addEvent(MtEventQueue::Event());
        else
            queue().addEvent([&ran, kind, i] {
                if (kind == 't')
                    throw std::runtime_error("event " + std::to_string(i) + " failed");
                // An int does not derive from std::exception, so it has no what() text and must
                // show up as the "unknown exception" log line.
                if (kind == 'u')
                    throw 42;
                // Reached only when neither throw was taken, so a failing event leaves no digit
                // behind.
                ran += char('0' + i);
            });
    }
    EXPECT_EQ(Halvex_Dispatcher_dispatch(), c.result);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(log.texts(), c.logs);
}

// The lambda turns each case name into part of the test name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Batches, DispatchBatches,
    ::testing::Values(
        BatchCase{"empty", "", 0, "", {}}, BatchCase{"all_run", "ooo", 3, "012", {}},
        BatchCase{"middle_throws",
                  "oto",
                  3,
                  "02",
                  {"Halvex_Dispatcher_dispatch received exception: event 1 failed\n"}},
        BatchCase{"every_kind_fails",
                  "tue",
                  3,
                  "",
                  {"Halvex_Dispatcher_dispatch received exception: event 0 failed\n",
                   "Halvex_Dispatcher_dispatch received unknown exception.\n",
                   "Halvex_Dispatcher_dispatch received exception: call to empty boost::function\n"}},
        BatchCase{"empty_event_first",
                  "eoo",
                  3,
                  "12",
                  {"Halvex_Dispatcher_dispatch received exception: call to empty boost::function\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventQueue, NotificationPairsAreSetOnceAndClearedOnlyByTheSamePair) {
    int other = 0;
    queued();
    // Even the identical pair is refused while one is registered; the next two lines try a
    // different pair and a null function.
    EXPECT_EQ(Halvex_Dispatcher_setNotificationCallback(&notified, countCall), 0);
    EXPECT_EQ(Halvex_Dispatcher_setNotificationCallback(&other, otherNotification), 0);
    EXPECT_EQ(Halvex_Dispatcher_setNotificationCallback(&other, nullptr), 0);
    // Each half of the pair is wrong in turn, which shows that user data and function must both
    // match.
    EXPECT_EQ(Halvex_Dispatcher_clearNotificationCallback(&other, countCall), 0);
    EXPECT_EQ(Halvex_Dispatcher_clearNotificationCallback(&notified, nullptr), 0);

    // Still queued: clearing with the right pair hands the pending events to the clearing thread.
    std::vector<std::thread::id> ranOn;
    queue().addEvent([&] { ranOn.push_back(std::this_thread::get_id()); });
    queue().addEvent([&] { ranOn.push_back(std::this_thread::get_id()); });
    EXPECT_TRUE(ranOn.empty());
    // The pending events run before this call returns, so ranOn can be checked right after it
    // without a dispatch.
    EXPECT_EQ(Halvex_Dispatcher_clearNotificationCallback(&notified, countCall), 1);
    EXPECT_EQ(ranOn, std::vector<std::thread::id>(2, std::this_thread::get_id()));

    // From then on events run at once on their producers' threads.
    std::thread producer([&] { queue().addEvent([&] { ranOn.push_back(std::this_thread::get_id()); }); });
    const std::thread::id producerId = producer.get_id();
    producer.join();
    EXPECT_EQ(ranOn.back(), producerId);
}

TEST_F(EventQueue, ThrowingNotificationIsLoggedAndItsEventStaysQueued) {
    auto throwing = [](void*) { throw std::runtime_error("client notification"); };
    // Null is accepted as user data; the pair is still registered and must be cleared with the
    // same null.
    ASSERT_EQ(Halvex_Dispatcher_setNotificationCallback(nullptr, throwing), 1);
    LogCapture log;
    bool ran = false;
    EXPECT_NO_THROW(queue().addEvent([&] { ran = true; }));
    EXPECT_EQ(log.texts(),
              std::vector<std::string>{"In Corvane::MtEventQueue::addEvent, client-side dispatcher "
                                       "notification callback threw an exception.\n"});
    EXPECT_FALSE(ran);
    EXPECT_EQ(Halvex_Dispatcher_dispatch(), 1);
    EXPECT_TRUE(ran);
    // TearDown only knows the pair of notified and countCall, so this one has to be cleared here
    // or it would stay registered for later tests.
    EXPECT_EQ(Halvex_Dispatcher_clearNotificationCallback(nullptr, throwing), 1);
}

TEST_F(EventQueue, AnEventMayDispatchAgainFromInside) {
    queued();
    std::string ran;
    queue().addEvent([&] {
        ran += 'a';
        queue().addEvent([&] { ran += 'c'; });
        EXPECT_EQ(Halvex_Dispatcher_dispatch(), 1); // runs what was queued after this batch was taken
    });
    queue().addEvent([&] { ran += 'b'; });
    // The outer batch held only the first event and 'b'. The event for 'c' was taken and counted
    // by the inner dispatch, so this returns 2 and 'c' lands between 'a' and 'b'.
    EXPECT_EQ(Halvex_Dispatcher_dispatch(), 2);
    EXPECT_EQ(ran, "acb");
}

TEST_F(EventQueue, DispatchWithoutNotificationDropsNothingBecauseNothingWasQueued) {
    EXPECT_EQ(Halvex_Dispatcher_dispatch(), -1);
    EXPECT_EQ(Halvex_Dispatcher_clearNotificationCallback(&notified, countCall), 0);
}

// A producer thread (as the I/O thread is) feeds the queue while this thread dispatches.
TEST_F(EventQueue, ProducerThreadAndDispatcherHandOverEveryEventOnceInOrder) {
    constexpr int kEvents = 100000;
    queued();
    std::vector<int> seen; // touched only by the dispatching thread
    seen.reserve(kEvents);
    std::thread producer([&] {
        for (int i = 0; i < kEvents; ++i)
            queue().addEvent([&seen, i] { seen.push_back(i); });
    });
    int dispatched = 0;
    // The loop ends on the number of events run, not on an empty queue: a batch of 0 may only mean
    // that the producer has not caught up yet.
    while (dispatched < kEvents) {
        const int batch = Halvex_Dispatcher_dispatch();
        ASSERT_GE(batch, 0);
        dispatched += batch;
        if (batch == 0)
            std::this_thread::yield();
    }
    producer.join();
    // Notifications are not merged: there is one per event even when several are already pending.
    EXPECT_EQ(notified.load(), kEvents);
    ASSERT_EQ(seen.size(), size_t(kEvents));
    for (int i = 0; i < kEvents; ++i)
        ASSERT_EQ(seen[i], i);
}

TEST_F(EventQueue, ConcurrentDispatchersTakeDistinctBatches) {
    constexpr int kEvents = 50000;
    queued();
    // Sized at construction because atomics can be neither copied nor moved, so this vector could
    // not grow later.
    std::vector<std::atomic<int>> runs(kEvents);
    std::atomic<int> done{0};
    std::thread producer([&] {
        for (int i = 0; i < kEvents; ++i)
            queue().addEvent([&runs, &done, i] {
                // Counted before done, so once done reaches kEvents each of those runs is already
                // recorded.
                runs[i].fetch_add(1);
                done.fetch_add(1);
            });
    });
    auto consume = [&] {
        while (done.load() < kEvents)
            if (Halvex_Dispatcher_dispatch() == 0)
                std::this_thread::yield();
    };
    // Two dispatchers may run their batches at the same time, so this test checks that each event
    // ran once and says nothing about order.
    std::thread first(consume), second(consume);
    producer.join();
    first.join();
    second.join();
    for (int i = 0; i < kEvents; ++i)
        ASSERT_EQ(runs[i].load(), 1) << i;
}

} // namespace
