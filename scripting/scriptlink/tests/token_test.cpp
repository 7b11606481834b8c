/*
 * Checks the call token that a Python worker thread must hold to call the engine: who takes it,
 * how acquires nest, what happens when its owner ends, and how it closes when Python shuts down.
 * The workers are Python functions that append their outcomes to a shared log, and the tests
 * compare the log's text. Set-up runs the helper source again before each test, so each starts
 * with an empty log. The token belongs to the whole process, so tear-down opens it again if a test
 * closed it.
 */
#include "scripting/scriptlink/tests/python_fixture.h"

#include "platform/ZARNScrpt/value.h"
#include "platform/zkernel/notify.h"
#include "scripting/scriptlink/call_token.h"

#include <thread>

using namespace scriptlink_test;

namespace {

// Workers in Python threads; `log` records what happened, in order.
const char* const kWorkers = R"(
import threading, time
from pyzrs import scriptlink as s
acquire = lambda: s.__zrs_token__(True)
release = lambda: s.__zrs_token__(False)
log = []
lock = threading.Lock()
def note(text):
    with lock:
        log.append(text)
def attempt(name, call):
    try:
        call()
        note(name + ' ok')
    except (RuntimeError, TypeError) as e:
        note(name + ' ' + type(e).__name__ + ': ' + str(e))
def run(*targets):
    threads = [threading.Thread(target=t) for t in targets]
    for t in threads: t.start()
    for t in threads: t.join()
)";

class Token : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Exec(kWorkers), ""); }
    // A closed token opens again for the next test of this process.
    void TearDown() override {
        if (scriptlink::callToken.closed.load()) {
            scriptlink::callToken.closed.store(false);
            // No thread of the finished test may still count as the owner when the next test's
            // workers ask for the token.
            scriptlink::callToken.owner.store(scriptlink::kNoThread);
            scriptlink::CreateCallToken();
            // Registered again so that the next shutdown broadcast in this process reaches the
            // handler.
            RegisterNotification(scriptlink::OnHostNotification167, nullptr, NOTIFY_PYTHON_SHUTDOWN);
        }
    }
};

} // namespace

TEST_F(Token, TheMainThreadNeverTakesIt) {
    // Four releases against two acquires raise nothing here, though one unmatched release raises
    // on a worker. On the main thread the calls keep no count.
    EXPECT_EQ(
        Exec("for call in (release, acquire, acquire, release, release, release, lambda: s.__zrs_token__(),\n"
             "             lambda: s.__zrs_token__(1)):\n"
             "    call()"),
        "");
    EXPECT_EQ(Repr("s.__zrs_token__(True, 2)"),
              "error: TypeError: __zrs_token__ takes at most 1 argument (2 given)");
    EXPECT_EQ(Repr("s.__zrs_token__(flag=True)"),
              "error: TypeError: __zrs_token__() takes no keyword arguments");
}

TEST_F(Token, OnlyTheTrueObjectAcquires) {
    // The integer 1 equals True but is not the True object, so it counts as a release, as does a
    // call without an argument; both fail on a thread that owns nothing. Two acquires then allow
    // exactly two releases, and the third is unmatched.
    EXPECT_EQ(
        Exec("def worker():\n"
             "    for name, call in (('none', lambda: s.__zrs_token__()), ('one', lambda: "
             "s.__zrs_token__(1)),\n"
             "                       ('true', acquire), ('again', acquire), ('read', lambda: s.runtime.gc),\n"
             "                       ('release', release), ('release', release), ('extra', release)):\n"
             "        attempt(name, call)\n"
             "run(worker)"),
        "");
    EXPECT_EQ(Repr("log"), "['none RuntimeError: unmatched RecursiveAcquire and RecursiveRelease.', "
                           "'one RuntimeError: unmatched RecursiveAcquire and RecursiveRelease.', 'true ok', "
                           "'again ok', 'read ok', 'release ok', 'release ok', "
                           "'extra RuntimeError: unmatched RecursiveAcquire and RecursiveRelease.']");
}

TEST_F(Token, NestedAcquiresKeepOthersWaitingUntilTheLastRelease) {
    // The second worker signals just before it asks for the token, and the first sleep gives it
    // time to start waiting. The second sleep gives it a chance to get in after one release; if
    // that release freed the token, "second owns" would come before "first releases". That last
    // note is written before the release, because afterwards either thread could log first.
    EXPECT_EQ(Exec("first_in = threading.Event(); second_waits = threading.Event()\n"
                   "def first():\n"
                   "    acquire(); acquire(); first_in.set(); note('first owns')\n"
                   "    second_waits.wait(); time.sleep(0.2)\n"
                   "    release(); note('first released once'); time.sleep(0.2)\n"
                   "    note('first releases'); release()\n"
                   "def second():\n"
                   "    first_in.wait(); second_waits.set(); acquire(); note('second owns')\n"
                   "    s.runtime.tokenValue = 1; release()\n"
                   "def main_meanwhile():\n"
                   "    pass\n"
                   "run(first, second)"),
              "");
    EXPECT_EQ(Repr("log"), "['first owns', 'first released once', 'first releases', 'second owns']");
    EXPECT_EQ(Script(u"tokenValue"), "1");
}

TEST_F(Token, TheMainThreadRunsScriptWhileAWorkerOwnsTheToken) {
    // The main thread waits for the worker inside a Python call made from script: the worker's script
    // calls must get through meanwhile.
    Script(u"counter = 0");
    // The script call runs Python on the main thread, which starts the worker, assigns its own
    // global 200 times and then blocks in join. If the blocked main thread kept the worker's
    // engine calls out, the join would never return.
    EXPECT_EQ(Script(u"python.Execute \"def worker():\\n    acquire()\\n    for i in range(200):\\n"
                     u"        s.runtime.counter = s.runtime.counter + 1\\n    release()\\n"
                     u"t = threading.Thread(target=worker); t.start()\\n"
                     u"for i in range(200): s.runtime.mainCounter = i\\n"
                     u"t.join()\""),
              "true");
    // One worker adds 1 to counter 200 times, giving 200; mainCounter keeps the last value of
    // range(200), which is 199.
    EXPECT_EQ(Script(u"#(counter, mainCounter)"), "#(200, 199)");

    // Script run by the main thread and by a token owner at once: the engine takes them in turn.
    Exec("def busy():\n    acquire()\n    for i in range(300): s.runtime.busyCounter = i\n    release()\n"
         "t = threading.Thread(target=busy); t.start()");
    // Each round makes new script values and collects garbage while the worker is assigning
    // globals, so that collections fall among the worker's calls.
    for (int i = 0; i < 300; ++i)
        ExecuteZarnScriptScript(u"scratch = #(1, [1, 2, 3], \"text\"); gc()",
                                ZarnScript::ScriptSource::Dynamic, TRUE, nullptr, FALSE);
    // The worker has to finish before its result is read: the last value of range(300) is 299.
    EXPECT_EQ(Exec("t.join()"), "");
    EXPECT_EQ(Script(u"busyCounter"), "299");
}

TEST_F(Token, ADeadOwnerFreesIt) {
    // Each run call joins its thread before it returns, so the first owner has ended, still
    // without a release, when the second thread asks for the token.
    EXPECT_EQ(
        Exec("def dies_owning():\n    acquire(); note('owner ends')\n"
             "def takes_over():\n    attempt('take over', acquire); attempt('use', lambda: s.runtime.gc)\n"
             "    attempt('release', release)\n"
             "run(dies_owning)\nrun(takes_over)"),
        "");
    EXPECT_EQ(Repr("log"), "['owner ends', 'take over ok', 'use ok', 'release ok']");
}

TEST_F(Token, AClosedTokenIsRefused) {
    // Three threads meet the closing at different points: one owns the token, one waits for it,
    // and one asks afterwards. The first two are started without a join, because the broadcast has
    // to come while they are in those states; the sleep gives the waiter time to block.
    EXPECT_EQ(Exec("owner_in = threading.Event(); closed = threading.Event()\n"
                   "def owner():\n    acquire(); owner_in.set(); closed.wait()\n"
                   "    attempt('owner release', release)\n"
                   "def waiter():\n    owner_in.wait(); attempt('waiter', acquire)\n"
                   "threads = [threading.Thread(target=owner), threading.Thread(target=waiter)]\n"
                   "for t in threads: t.start()\n"
                   "owner_in.wait(); time.sleep(0.2)"),
              "");
    BroadcastNotification(NOTIFY_PYTHON_SHUTDOWN);
    EXPECT_EQ(Exec("closed.set()\nfor t in threads: t.join()\n"
                   "def late():\n    attempt('late', acquire)\nrun(late)"),
              "");
    // Sorted because the owner and the waiter may finish in either order. Closing ends the
    // ownership, so the owner's release counts as unmatched. Python's repr uses double quotes for
    // the texts that contain an apostrophe.
    EXPECT_EQ(Repr("sorted(log)"),
              "[\"late RuntimeError: the ZarnScript call token is closed: the host's Python is ending\", "
              "'owner release RuntimeError: unmatched RecursiveAcquire and RecursiveRelease.', "
              "\"waiter RuntimeError: the ZarnScript call token is closed: the host's Python is ending\"]");
    EXPECT_EQ(Repr("s.runtime.gc is not None"), "True"); // the main thread goes on
}
