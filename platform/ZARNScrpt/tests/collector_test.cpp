/*
 * Checks which values the garbage collector frees and which it keeps. The test values count
 * themselves in a shared counter as they are made and destroyed, and the fixture measures against
 * the count at the start of each test. Values are made inside an evaluation context, whose frame
 * keeps them until it closes, so a test closes the context before it expects anything to be freed.
 * The last tests go through script text and a second thread instead.
 */
#include "platform/ZARNScrpt/tests/script_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using zrs_test::Shown;

namespace {

std::atomic<int> g_live{0};

class Counted : public Value {
public:
    Counted() { ++g_live; }
    ~Counted() override { --g_live; }
};

// Holds another value, so that chains and cycles can be built.
class Link : public Counted {
public:
    Value* next = nullptr;
    // The collector learns of `next` through this call alone, so without the mark a value held
    // only by a link would be freed while still in use.
    void gc_trace() override {
        Value::gc_trace();
        gc_mark(next);
    }
};

class Collector : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what earlier tests left before taking the base. The permanent value made by one
        // of the tests survives this and so has to be part of the base.
        gc();
        base_ = g_live;
    }
    int Live() const { return g_live - base_; }
    int base_ = 0;
};

} // namespace

TEST_F(Collector, FreesWhatNothingReachesAndKeepsTheRest) {
    Value* kept = nullptr;
    Value* permanent = nullptr;
    {
        ScopedZarnScriptEvaluationContext context;
        new Counted;            // garbage once the frame ends
        auto* cycle = new Link; // a cycle reached by nothing
        cycle->next = cycle;
        kept = new Counted; // reached from a global
        SetGlobalValue(u"collectorKept", kept);
        permanent = (new Counted)->make_heap_permanent();
        EXPECT_EQ(gc(), 0u) << "values of an open frame are roots";
        EXPECT_EQ(Live(), 4);
    }
    ValueLocals<1> locals;
    {
        ScopedZarnScriptEvaluationContext context;
        locals[0] = new Counted; // held in a value-local slot
    }
    // The two freed are the plain garbage and the link that points to itself. The global, the
    // permanent value and the local slot hold the other three.
    EXPECT_EQ(gc(), 2u);
    EXPECT_EQ(Live(), 3);
    EXPECT_EQ(GetGlobalValue(u"collectorKept"), kept);

    SetGlobalValue(u"collectorKept", nullptr);
    locals[0] = nullptr;
    gc();
    EXPECT_EQ(Live(), 1); // the permanent one
    EXPECT_TRUE(permanent->is_permanent());
}

TEST_F(Collector, AResultHandedOutwardsSurvivesItsFrame) {
    ScopedZarnScriptEvaluationContext outer;
    Value* result = nullptr;
    {
        ScopedAllocFrame inner;
        new Counted;
        result = new Counted;
        // Closes the inner frame but passes `result` to the outer one, so the collection frees its
        // sibling and keeps it.
        inner.PopWith(result);
    }
    gc();
    EXPECT_EQ(Live(), 1);
    EXPECT_EQ(init_thread_locals()->current_result, result);
}

TEST_F(Collector, DeepChainsAreTracedWithoutDeepRecursion) {
    {
        ScopedZarnScriptEvaluationContext context;
        Link* head = nullptr;
        // Marking that recursed once for each link would go 200000 calls deep here.
        for (int i = 0; i < 200000; ++i) {
            auto* link = new Link;
            link->next = head;
            head = link;
        }
        SetGlobalValue(u"collectorChain", head);
    }
    EXPECT_EQ(gc(), 0u);
    EXPECT_EQ(Live(), 200000);
    SetGlobalValue(u"collectorChain", nullptr);
    EXPECT_GE(gc(), 200000u);
    EXPECT_EQ(Live(), 0);
}

TEST_F(Collector, ScriptVariablesKeepTheirValuesAndGcIsAScriptFunction) {
    EXPECT_EQ(Shown(u"kept = #(1, [1,2,3], \"text\"); fn keep = kept; 0"), "0");
    Shown(u"temporary = #(1, 2, 3); temporary = undefined");
    EXPECT_NE(Shown(u"gc()"), "0"); // the array the variable let go, at least
    EXPECT_EQ(Shown(u"keep()"), "#(1, [1.0,2.0,3.0], \"text\")");
}

// The main thread and another may both run script: the engine lock takes them in turn.
TEST_F(Collector, TwoThreadsRunScriptInTurn) {
    Shown(u"sharedCount = 0");
    auto work = [] {
        // Two threads adding 200 each must reach 400. An update lost between reading and writing
        // sharedCount would leave less, and each round's gc() must not free what the other
        // thread's script is using.
        for (int i = 0; i < 200; ++i)
            ExecuteZarnScriptScript(u"sharedCount = sharedCount + 1; scratch = #(1, 2, [1,2,3]); gc()",
                                    ZarnScript::ScriptSource::Dynamic, TRUE, nullptr, FALSE);
    };
    std::thread other(work);
    work();
    other.join();
    EXPECT_EQ(Shown(u"sharedCount"), "400");
}
