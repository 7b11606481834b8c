// Deferred runs over counting languages L1 (lex 1) and L2 (lex 2, registered by the cases that want
// it), drained by a real event loop. A marker is an event posted to the loop between queueing calls:
// where it lands in the log shows which drain a run went to.

#include "scripting/langreg/deferred.h"
#include "scripting/langreg/registry.h"
#include "scripting/langreg/tests/counting_language.h"
#include "scripting/langreg/tests/event_loop.h"

#include "platform/ZARNScrpt/embedded_guard.h"
#include "platform/zkernel/notify.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using langreg::Deferred;
using langreg::Registry;
using langreg_test::Call;
using langreg_test::CountingLanguage;

// A null `file` and "" give different calls: `fileIsNull` is true only for null, so an expected
// entry with "" demands that a non-null, empty name reached the language.
Call Ran(const char* language, const char* code, const char* file = nullptr) {
    return {language, code, file == nullptr, file ? file : ""};
}

// Both languages write into `log`, so its order is the order of the runs. The registry and the
// hooks only point into this object, so the languages must be unregistered and the markers
// delivered before it goes.
struct Env {
    std::vector<Call> log;
    CountingLanguage l1{u"L1", 1, {u"one"}, &log};
    CountingLanguage l2{u"L2", 2, {u"two"}, &log};

    void Queue(const char16_t* code, int lexId, const char16_t* file = nullptr) {
        Deferred::GetInstance().QueueRunString(code, lexId, file);
    }
    // The application must exist first, since the event is posted to it. `name` is kept as a
    // pointer until the loop delivers the event: pass a literal.
    void Marker(const char* name) {
        langreg_test::EnsureApplication();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this, name] { log.push_back(Ran("marker", name)); },
            Qt::QueuedConnection);
    }
};

struct Case {
    const char* name;
    std::function<void(Env&)> before; // queues, registers, sets hooks; the loop has not turned yet
    // Compared as a whole, so order, markers and missing runs all count.
    std::vector<Call> expected;
};

const std::vector<Case> kCases = {
    {"three runs in queueing order, in the drain the first one scheduled",
     [](Env& e) {
         e.Queue(u"a", 1);
         e.Marker("M");
         // "a" found the queue empty and scheduled the drain ahead of M. "b" and "c" join that
         // drain, so they are logged before M although they were queued after it.
         e.Queue(u"b", 1);
         e.Queue(u"c", 1);
     },
     {Ran("L1", "a"), Ran("L1", "b"), Ran("L1", "c"), Ran("marker", "M")}},
    {"the language is looked up at drain time",
     [](Env& e) {
         e.Queue(u"late", 2);
         Registry::GetInstance().Register(&e.l2);
     },
     {Ran("L2", "late")}},
    {"a run whose language went before the drain is dropped",
     [](Env& e) {
         Registry::GetInstance().Register(&e.l2);
         e.Queue(u"gone", 2);
         // The lookup for "gone" gives null and the drain goes on to the next run.
         e.Queue(u"kept", 1);
         Registry::GetInstance().Unregister(&e.l2);
     },
     {Ran("L1", "kept")}},
    {"file names: null stays null, empty stays empty",
     [](Env& e) {
         e.Queue(u"none", 1);
         e.Queue(u"empty", 1, u"");
         e.Queue(u"named", 1, u"/tmp/x.zs");
     },
     {Ran("L1", "none"), Ran("L1", "empty", ""), Ran("L1", "named", "/tmp/x.zs")}},
    {"runs queued while a drain runs go to a later drain, each once",
     [](Env& e) {
         e.l1.onRun = [&e](const std::string& code) {
             if (code == "a") {
                 // The running drain has already swapped the queue out, so "a1" finds it empty and
                 // schedules a new drain, which lands behind M. The next two runs join it.
                 e.Queue(u"a1", 1);
                 e.Queue(u"a2", 1);
                 // No language has lex 9, so this run leaves the queue without a log entry.
                 e.Queue(u"nobody", 9);
             }
             // Queued from the second drain, this goes to a third, after "a2".
             if (code == "a1")
                 e.Queue(u"a1x", 1);
         };
         e.Queue(u"a", 1);
         e.Queue(u"b", 1);
         e.Marker("M");
     },
     {Ran("L1", "a"), Ran("L1", "b"), Ran("marker", "M"), Ran("L1", "a1"), Ran("L1", "a2"),
      Ran("L1", "a1x")}},
    {"a run queued by embedded source runs as such, and so does what it queues",
     [](Env& e) {
         e.l1.onRun = [&e](const std::string& code) {
             // The language records a run before it calls the hook, so the "embedded" entry
             // follows the entry of the same run.
             if (ZarnScript::RunningEmbeddedSource())
                 e.log.push_back(Ran("embedded", code.c_str()));
             if (code == "scene")
                 e.Queue(u"queued by the scene", 1);
         };
         e.Queue(u"user", 1);
         {
             // Covers the queueing of one run only. The user runs on both sides show that the
             // origin is kept for each run and does not leak to its neighbours.
             ZarnScript::ScopedEmbeddedSource scene;
             e.Queue(u"scene", 1);
         }
         e.Queue(u"user again", 1);
     },
     {Ran("L1", "user"), Ran("L1", "scene"), Ran("embedded", "scene"), Ran("L1", "user again"),
      Ran("L1", "queued by the scene"), Ran("embedded", "queued by the scene")}},
    // Shutdown is for good: this case comes last.
    {"a shutdown announced by a run stops the rest; later runs are taken and dropped",
     [](Env& e) {
         e.l1.onRun = [&e](const std::string& code) {
             if (code == "announce") {
                 // Sets the shutdown flag while the drain is between "announce" and "dropped"; the
                 // drain reads the flag before each run, so "dropped" is never looked up.
                 BroadcastNotification(NOTIFY_SYSTEM_SHUTDOWN);
                 // Still accepted: it waits in the emptied queue, and its own drain takes it out
                 // and stops before running it.
                 e.Queue(u"after", 1);
                 EXPECT_TRUE(Deferred::GetInstance().HasPendingRuns());
             }
         };
         e.Queue(u"first", 1);
         e.Queue(u"announce", 1);
         e.Queue(u"dropped", 1);
     },
     {Ran("L1", "first"), Ran("L1", "announce")}},
};

class DeferredTest : public ::testing::TestWithParam<Case> {};

TEST_P(DeferredTest, RunsWhatTheLoopDrains) {
    Env env;
    Registry::GetInstance().Register(&env.l1);
    GetParam().before(env);
    // Holds because every case leaves at least one run queued.
    EXPECT_TRUE(Deferred::GetInstance().HasPendingRuns());
    ASSERT_TRUE(langreg_test::TurnUntilDrained());
    QCoreApplication::sendPostedEvents(); // the markers posted last
    EXPECT_EQ(env.log, GetParam().expected);
    EXPECT_FALSE(Deferred::GetInstance().HasPendingRuns());
    // Unregistering l2 does nothing in the cases that never registered it or already removed it.
    Registry::GetInstance().Unregister(&env.l1);
    Registry::GetInstance().Unregister(&env.l2);
}

// Test names may hold only letters, digits and underscores, so each other character becomes an
// underscore; descriptions must differ in more than punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, DeferredTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return langreg_test::CaseName(info.param.name); });

} // namespace
