// What the Python-side tests cannot see: the engine's argument slots of a call, failures that only a
// host raises, the thread's engine state and the undo recorder behind the contexts, and wrappers made
// and dropped on worker threads while the main thread collects.

#include "scripting/scriptlink/tests/python_fixture.h"

#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/value.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/inode.h"
#include "scripting/scriptlink/wrappers.h"

#include <stdexcept>
#include <thread>

using namespace scriptlink_test;

namespace {

std::vector<std::string> g_captured;

// Keeps the formatted text of each slot instead of the Value pointers, so a test can compare them
// after the call has returned. Clearing first means g_captured describes the latest call alone,
// and the returned ok reaches Python as True.
Value* CaptureArguments(Value** args, int count) {
    g_captured.clear();
    for (int i = 0; i < count; ++i)
        g_captured.push_back(args[i]->Format().ToUTF8());
    return &ok;
}

Value* ShutsDown(Value**, int) {
    throw ZarnShutdownException();
}

Value* ThrowsOther(Value**, int) {
    throw std::runtime_error("not a script error");
}

Primitive g_capture(u"captureArguments", CaptureArguments);
Primitive g_shutsDown(u"shutsDown", ShutsDown);
Primitive g_throwsOther(u"throwsOther", ThrowsOther);

} // namespace

TEST(Calls, KeywordsFollowTheMarkerAsNameAndValuePairs) {
    Exec("from pyzrs.scriptlink import runtime as rt");
    EXPECT_EQ(Repr("rt.captureArguments(1, 2, name=3)"), "True");
    // Positional values come first, then the marker, then each keyword as a name followed by its
    // value: two positionals and name=3 fill five slots.
    EXPECT_EQ(g_captured, (std::vector<std::string>{"1", "2", "&keyarg", "#name", "3"}));
    EXPECT_EQ(Repr("rt.captureArguments([1, [2]], key=(3,))"), "True");
    // One list, the marker, the name and the tuple make four slots. ASSERT ends the test here on
    // another count, before slots 0 and 3 are read.
    ASSERT_EQ(g_captured.size(), 4u);
    EXPECT_EQ(g_captured[0].substr(0, 5), "#(1, "); // the inner list stays a Python object
    EXPECT_EQ(g_captured[3], "#(3)");
    EXPECT_EQ(Repr("rt.captureArguments()"), "True");
    // The previous call left four texts, so an empty vector shows both that the primitive ran and
    // that a call without keywords gets no marker.
    EXPECT_TRUE(g_captured.empty());
}

TEST(Calls, HostFailuresBecomeTheirPythonExceptions) {
    Exec("from pyzrs.scriptlink import runtime as rt");
    EXPECT_EQ(Repr("rt.shutsDown()"), "error: SystemExit: 0");
    // runtime_error is not a script error, so its own what() text is not passed on; Python sees
    // the generic message.
    EXPECT_EQ(Repr("rt.throwsOther()"), "error: RuntimeError: Unknown ZarnScript exception raised.");
    // A normal call after both failures shows that neither left an error or a state behind that
    // would spoil the next entry.
    EXPECT_EQ(Repr("rt.captureArguments(5)"), "True");
}

TEST(Hash, WithoutTheGlobalTheHashIsRefused) {
    Exec("from pyzrs.scriptlink import runtime as rt\npoint = rt.execute('[1, 2, 3]')");
    Value* key = Name::intern(u"getHashValue");
    Value* kept = globals->get(key);
    globals->remove(key);
    // EXPECT rather than ASSERT: the put below has to run even when this fails, or later tests
    // would run without the global.
    EXPECT_EQ(Repr("hash(point)"), "error: TypeError: unable to find 'getHashValue' global zarnscript method");
    globals->put(key, kept);
    // The two points are separate values with equal coordinates, so the hash has to come from the
    // content and not from the object.
    EXPECT_EQ(Repr("hash(point) == hash(rt.execute('[1, 2, 3]'))"), "True");
}

class Contexts : public ::testing::Test {
protected:
    void SetUp() override {
        // Starting from an empty scene makes /Parent/Child name exactly the node kept in child_.
        // The pointer is good only until TearDown resets the scene.
        Interface* core = GetCOREInterface();
        core->ResetScene();
        INode* parent = core->CreateObjectNode(nullptr);
        parent->SetName(u"Parent");
        child_ = core->CreateObjectNode(nullptr);
        child_->SetName(u"Child");
        parent->AttachChild(child_);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without
        // ContextExpr, pyzrs, s and threading in __main__.
        ASSERT_EQ(Exec("import pyzrs\nfrom pyzrs import scriptlink as s\nContextExpr = getattr(s, '__ContextExpr')\n"
                       "import threading"),
                  "");
    }
    void TearDown() override { GetCOREInterface()->ResetScene(); }
    INode* child_ = nullptr;
};

TEST_F(Contexts, TimeAndItsFlagAreTheThreadsOwn) {
    ZarnScript_TLS* tls = init_thread_locals();
    // Calling the object enters the context, and deleting its last reference leaves it. Leaving
    // restores what was there on entry, so the contexts must go in reverse order: 52, then -52,
    // back to 52, then the flag drops to 0.
    EXPECT_EQ(Exec("outer = ContextExpr('attime')\nouter(0.33)"), "");
    EXPECT_EQ(tls->currentTime, 52);
    EXPECT_EQ(tls->useTimeContext, 1);
    EXPECT_EQ(Exec("inner = ContextExpr('attime')\ninner(-0.33)"), "");
    EXPECT_EQ(tls->currentTime, -52);
    EXPECT_EQ(Exec("del inner"), "");
    EXPECT_EQ(tls->currentTime, 52);
    EXPECT_EQ(Exec("del outer"), "");
    EXPECT_EQ(tls->useTimeContext, 0);
    // A time that is refused on entry must not leave the flag set, as no exit would follow to
    // clear it.
    EXPECT_EQ(Exec("try:\n    pyzrs.attime(float('nan')).__enter__()\nexcept ValueError:\n    pass"), "");
    EXPECT_EQ(tls->useTimeContext, 0);
}

TEST_F(Contexts, LevelsAreNodeValuesKeptFromTheCollector) {
    ZarnScript_TLS* tls = init_thread_locals();
    EXPECT_EQ(Exec("level = ContextExpr('atlevel')\nlevel('/Parent/Child')"), "");
    ASSERT_NE(tls->currentLevel, nullptr);
    // The thread's currentLevel is the holder under test: a node value left to the collector here
    // would make the cast below read a dead object.
    gc();
    EXPECT_EQ(static_cast<ZarnNode*>(tls->currentLevel)->node(), child_);
    EXPECT_EQ(Exec("del level"), "");
    EXPECT_EQ(tls->currentLevel, nullptr);
}

TEST_F(Contexts, UndoLabelsNestAndAbandonedRecordsAcceptNothing) {
    // Empties the undo stack so that the counts below belong to this test alone.
    theHold.Reset();
    EXPECT_EQ(Exec("with pyzrs.undoon('outer'):\n"
                   "    s.runtime.execute('$Child.pos = [1, 0, 0]')\n"
                   "    with pyzrs.undoon('inner'):\n"
                   "        s.runtime.execute('$Child.pos = [2, 0, 0]')"),
              "");
    // The inner context adds to the record already open, so two moves give one undo entry, and it
    // carries the outer label.
    EXPECT_EQ(theHold.UndoCount(), 1);
    EXPECT_EQ(theHold.UndoName().ToUTF8(), "outer");
    EXPECT_EQ(init_thread_locals()->currentUndoLabel, nullptr);
    // exception_handle marks the record as failed, and deleting it then cancels instead of
    // accepting. The count stays 1, nothing is left open, and the move to 3 is rolled back to 2.
    EXPECT_EQ(Exec("record = ContextExpr('undoon')\nrecord('failing')\n"
                   "s.runtime.execute('$Child.pos = [3, 0, 0]')\nrecord.exception_handle()\ndel record"),
              "");
    EXPECT_EQ(theHold.UndoCount(), 1);
    EXPECT_EQ(theHold.Holding(), 0);
    EXPECT_EQ(Repr("s.runtime.execute('$Child.pos.x')"), "2.0"); // the abandoned move was put back
    theHold.Reset();
}

TEST_F(Contexts, UndoOffSuspendsOnceOverThreads) {
    theHold.Reset();
    // The barrier counts three parties, the two workers and this script, so Exec returns only when
    // both workers are inside undooff. They stay there until leave is set.
    EXPECT_EQ(Exec("inside = threading.Barrier(3)\nleave = threading.Event()\n"
                   "def worker():\n"
                   "    with pyzrs.undooff():\n"
                   "        inside.wait()\n"
                   "        leave.wait()\n"
                   "threads = [threading.Thread(target=worker) for _ in range(2)]\n"
                   "for t in threads: t.start()\n"
                   "inside.wait()"),
              "");
    EXPECT_TRUE(theHold.IsSuspended());
    theHold.Resume(); // one suspension for the two contexts
    EXPECT_FALSE(theHold.IsSuspended());
    // Puts back the suspension lifted by the check above, so that the last worker to leave finds
    // the one it has to resume. This must come before leave.set().
    theHold.Suspend();
    EXPECT_EQ(Exec("leave.set()\nfor t in threads: t.join()"), "");
    EXPECT_FALSE(theHold.IsSuspended());
}

TEST(Collector, WrappersComeAndGoOnWorkersWhileTheMainThreadCollects) {
    // The count covers the whole process, so the test compares it with its own starting value and
    // not with zero.
    const int wrappersBefore = scriptlink::ProtectedWrapperCount();
    // One worker drops 300 wrappers made beforehand, while the other takes the token, makes and
    // drops 300 of its own, and gives the token back in finally. Every wrapper is gone when both
    // have ended.
    ASSERT_EQ(Exec("import threading\nfrom pyzrs import scriptlink as s\n"
                   "kept = [s.runtime.execute('#(%d, [1, 2, 3])' % i) for i in range(300)]\n"
                   "def dropper():\n"
                   "    while kept:\n"
                   "        kept.pop()\n"
                   "def maker():\n"
                   "    s.__zrs_token__(True)\n"
                   "    try:\n"
                   "        for i in range(300):\n"
                   "            w = s.runtime.execute('[%d, 0, 0]' % i)\n"
                   "            assert w.x == i\n"
                   "            del w\n"
                   "    finally:\n"
                   "        s.__zrs_token__(False)\n"
                   "workers = [threading.Thread(target=f) for f in (dropper, maker)]\n"
                   "for t in workers: t.start()"),
              "");
    for (int i = 0; i < 200; ++i)
        gc();
    EXPECT_EQ(Exec("for t in workers: t.join()"), "");
    gc();
    EXPECT_EQ(scriptlink::ProtectedWrapperCount(), wrappersBefore);
}
