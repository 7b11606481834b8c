// The engine's undo history: storing, evicting by count and by memory, flushing, moving back and
// forth; the run state, the stop test, the callbacks, copies and the Init task that sizes the history.

#include "EngineTestUtil.h"
#include "ormundlib/islands/CSubMesh.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace NOMD;
using namespace NOMD::test;

namespace {

// The names of the tasks in the queue, "-" for an empty position.
std::vector<std::string> Held(const COrmund& e) {
    // An empty position makes GetTask throw a plain CEx, which becomes "-", so the result has one
    // entry per position and a comparison checks the history's size as well as its content.
    std::vector<std::string> names;
    for (unsigned i = 0; i < e.GetTaskNB(); ++i) {
        try {
            names.push_back(e.GetTask(i).GetName());
        } catch (const CVal::CExBadArrayIndex&) {
            // Passed on rather than listed as "-": an index below GetTaskNB() that is refused as
            // out of range has to fail the test.
            throw;
        } catch (const CEx&) {
            names.push_back("-");
        }
    }
    return names;
}

using Names = std::vector<std::string>;

// The bytes are only a figure the task reports through memSize; nothing of that size is allocated,
// so budgets of gigabytes can be tested cheaply. release() gives the task up to RunTask.
CRef RunSized(COrmund& e, const std::string& name, std::uint64_t bytes) {
    auto task = std::make_unique<CTestTask>(0, name);
    task->memSize = bytes;
    return RunTask(e, task.release());
}

} // namespace

TEST(EngineHistory, SizeZeroStoresNothing) {
    // Making an engine leaves the host's random sequence alone.
    std::srand(7);
    // The same seed gives the same first value, so the draw after the constructor matches this one
    // only if the constructor neither draws nor reseeds.
    const int first = std::rand();
    std::srand(7);
    COrmund e;
    EXPECT_EQ(std::rand(), first);
    EXPECT_EQ(e.GetTaskNB(), 0u);
    RunTask(e, CTask::kUndoUVW, "A");
    EXPECT_EQ(e.GetTaskNB(), 0u);
    EXPECT_EQ(e.GetCurrentTaskIndex(), -1);
    // The counter goes up with tasks stored, not with tasks run: "A" ran and it is still 0.
    EXPECT_EQ(e.GetTaskCounter(), 0);
    CDataRepport report;
    // With no current task, EndDo and Update throw, while Undo and Redo below just answer false.
    EXPECT_THROW(e.EndDo(CRef(), report), CVal::CExBadArrayIndex);
    EXPECT_THROW(e.Update(CRef(), report), CVal::CExBadArrayIndex);
    EXPECT_THROW(e.GetTask(0), CVal::CExBadArrayIndex);
    EXPECT_FALSE(e.Undo(report));
    EXPECT_FALSE(e.Redo(report));
}

TEST(EngineHistory, FullQueueEvictsTheOldest) {
    COrmund e;
    e.SetUndoHistorySize(3);
    for (const char* name : {"A", "B", "C", "D"})
        RunTask(e, 0, name);
    EXPECT_EQ(Held(e), (Names{"B", "C", "D"}));
    // A name does not follow its task when the queue moves down. D was stored when the counter
    // stood at 3 and is Task3; B and C, now at positions 0 and 1, answer to Task0 and Task1.
    EXPECT_EQ((Names{e.GetTaskName(0), e.GetTaskName(1), e.GetTaskName(2)}),
              (Names{"Task0", "Task1", "Task3"}));
    EXPECT_EQ(e.GetCurrentTaskIndex(), 2);
    EXPECT_EQ(e.GetTaskCounter(), 4);
    // Tasks that are not undoable run without touching the history.
    RunTask(e, std::make_unique<CTestTask>(0, "N", CTestTask::Work(), false).release());
    EXPECT_EQ(Held(e), (Names{"B", "C", "D"}));
    EXPECT_EQ(e.GetCurrentTaskIndex(), 2);

    // The same size keeps the history, another empties it.
    e.SetUndoHistorySize(3);
    EXPECT_EQ(Held(e), (Names{"B", "C", "D"}));
    e.SetUndoHistorySize(2);
    EXPECT_EQ(Held(e), (Names{"-", "-"}));
    EXPECT_EQ(e.GetCurrentTaskIndex(), -1);
    EXPECT_EQ(e.GetTaskCounter(), 4); // never reset
    // The limit itself is accepted, as the Init test shows; one more is the first size refused.
    EXPECT_THROW(e.SetUndoHistorySize(COrmund::kMaxUndoHistorySize + 1), CEx);
}

TEST(EngineHistory, UndoAndRedoMoveThroughTheHistory) {
    COrmund e;
    e.SetUndoHistorySize(4);
    RunTask(e, 0, "A");
    RunTask(e, 0, "B");
    CDataRepport report;
    EXPECT_TRUE(e.Undo(report));
    // The index names the last task still applied: 1 after B, 0 once B is undone, -1 once A is
    // undone too. At -1 there is nothing left to undo, so the third Undo answers false.
    EXPECT_EQ(e.GetCurrentTaskIndex(), 0);
    EXPECT_TRUE(e.Undo(report));
    EXPECT_FALSE(e.Undo(report));
    EXPECT_EQ(e.GetCurrentTaskIndex(), -1);
    EXPECT_TRUE(e.Redo(report));
    EXPECT_EQ(e.GetCurrentTaskIndex(), 0);
    // A new task drops what could be redone.
    RunTask(e, 0, "C");
    // C takes position 1, right after the current task A, where the undone B was.
    EXPECT_EQ(Held(e), (Names{"A", "C", "-", "-"}));
    EXPECT_FALSE(e.Redo(report));
    EXPECT_EQ(e.GetCurrentTaskIndex(), 1);
}

TEST(EngineHistory, EndDoAndUpdateReachTheCurrentTask) {
    COrmundAPI api;
    COrmund& e = EngineOf(api);
    ASSERT_FALSE(COrmundAPI::HasError(ImportInto(api, Cube14())));
    // The history needs room before the task runs: at size 0 it would not be stored, and EndDo and
    // Update would throw. The lambda is called on the spot to build the parameters.
    api.Do("Init", [] {
        CRef p(VT_TABLE, none);
        p->Add("UndoHistorySize", CRef(2, none));
        return p;
    }());
    auto owned = std::make_unique<CTestTask>(
        CTask::kUndoUVW, "Slide", [](COrmund& engine) { engine.GetMesh().GetVert(0).SetUVW(1, 0, 0); });
    CTestTask* task = owned.get();
    // Update calls this function in place of the task's work, so U comes from the parameters
    // instead of the fixed 1.
    task->update = [](COrmund& engine, const CRef& params) {
        engine.GetMesh().GetVert(0).SetUVW(params->GetDouble("U"), 0, 0);
    };
    EXPECT_EQ(RunTask(e, owned.release())->GetInt("Runs"), 1);
    CRef params(VT_TABLE, none);
    params->Add("U", CRef(2.0, none));
    // The entry object hands back nothing; the engine answers the task's result.
    EXPECT_FALSE(api.Update(params).IsValid());
    CDataRepport report;
    // Runs is 3 because the first run and both updates count: 1 from RunTask, 2 from api.Update, 3
    // here. EndDo below does not run the task, so it stays at 3.
    EXPECT_EQ(e.Update(params, report)->GetInt("Runs"), 3);
    EXPECT_TRUE(report.Island(0).uvwChanged);
    // EndDo takes the after records again: what changed since is what Redo brings back.
    e.GetMesh().GetVert(0).SetUVW(3, 0, 0);
    EXPECT_FALSE(api.EndDo(CRef()).IsValid());
    EXPECT_EQ(e.EndDo(CRef(), report)->GetInt("Runs"), 3);
    ASSERT_TRUE(e.Undo(report));
    // One Undo goes back over everything since the task began, the 1 of the run, the 2 of the
    // updates and the 3 set by hand, to the value vertex 0 had before.
    EXPECT_EQ(e.GetMesh().GetVert(0).GetU(), 0.25);
    ASSERT_TRUE(e.Redo(report));
    EXPECT_EQ(e.GetMesh().GetVert(0).GetU(), 3.0);
}

TEST(EngineHistory, FlushLeavesOnlyTheNextTask) {
    COrmund e;
    e.SetUndoHistorySize(4);
    for (const char* name : {"A", "B", "C"})
        RunTask(e, 0, name);
    // The flushing task is itself not undoable, so it empties the history without taking a
    // position in it, and D then lands at position 0.
    auto flush = std::make_unique<CTestTask>(0, "F", CTestTask::Work(), false);
    flush->SetFlush(true);
    RunTask(e, flush.release());
    EXPECT_EQ(e.GetCurrentTaskIndex(), -1);
    CDataRepport report;
    EXPECT_FALSE(e.Redo(report)); // nothing of before the flush comes back
    RunTask(e, 0, "D");
    EXPECT_EQ(Held(e), (Names{"D", "-", "-", "-"}));
    EXPECT_EQ(e.GetCurrentTaskIndex(), 0);
}

TEST(EngineHistory, MemoryBudgetInSixtyFourBits) {
    COrmund e;
    e.SetUndoHistorySize(3);
    // Over the budget at position 0: stored all the same.
    RunSized(e, "A", 500000000);
    EXPECT_EQ(Held(e), (Names{"A", "-", "-"}));
    // Needing 4.5e9 bytes, past 32 bits: the oldest goes, one per request.
    RunSized(e, "B", 1500000000);
    EXPECT_EQ(Held(e), (Names{"B", "-", "-"}));
    // B was stored when the counter stood at 1, and keeps that number although A's eviction left
    // it position 0.
    EXPECT_EQ(e.GetTaskName(0), "Task1");
    EXPECT_EQ(e.GetCurrentTaskIndex(), 0);
    // Cut to 32 bits, 4500000000 would become 205032704, and a task far over the budget would look
    // small.
    EXPECT_GT(e.GetUndoMemSize(), std::uint64_t(4500000000));
    // C reports no bytes of its own, but B still holds the history over the budget, so B is
    // evicted. With B gone, D fits beside C.
    RunSized(e, "C", 0);
    EXPECT_EQ(Held(e), (Names{"C", "-", "-"}));
    RunSized(e, "D", 0);
    EXPECT_EQ(Held(e), (Names{"C", "D", "-"}));
}

TEST(EngineHistory, RunStateStopTestAndFailures) {
    COrmund e;
    e.SetUndoHistorySize(2);
    int seen = -1;
    // The state is read from inside the work, as it is back to idle by the time RunTask returns.
    RunTask(e, 0, "A", [&](COrmund& engine) { seen = engine.GetRunState(); });
    EXPECT_EQ(seen, COrmund::kRunning);
    EXPECT_EQ(e.GetRunState(), COrmund::kIdle);
    EXPECT_FALSE(e.ShouldStop());

    // A failing task leaves at once: not stored, the progress not completed, the run state idle.
    EXPECT_THROW(RunTask(e, 0, "B",
                         [](COrmund& engine) {
                             // 0.3 is a mark: a task that succeeds ends with the progress at 1, so
                             // finding 0.3 afterwards shows that the failure skipped that
                             // completion.
                             engine.GetRootProgress().SetProgress(0.3);
                             throw CEx("task failed");
                         }),
                 CEx);
    EXPECT_EQ(Held(e), (Names{"A", "-"}));
    EXPECT_EQ(e.GetRootProgress().GetProgress(), 0.3);
    EXPECT_EQ(e.GetRunState(), COrmund::kIdle);

    // Static, so that the callback can read it without a capture; changing it between calls shows
    // that ShouldStop asks the callback anew each time.
    static bool stop = false;
    e.SetStopCallback([] { return stop; });
    EXPECT_FALSE(e.ShouldStop());
    stop = true;
    EXPECT_TRUE(e.ShouldStop());
    e.SetStopCallback(nullptr);
    EXPECT_FALSE(e.ShouldStop());

    static std::string debugName;
    static int debugValue = 0;
    e.CallDebugCallback("Mesh", CRef(4, none)); // none registered: nothing
    // Registered only after the "Mesh" call, so the values checked below can come only from the
    // "SubMesh" call.
    e.SetDebugDataCallback([](std::string name, CRef data) {
        debugName = name;
        debugValue = data->GetInt();
    });
    e.CallDebugCallback("SubMesh", CRef(7, none));
    EXPECT_EQ(debugName, "SubMesh");
    EXPECT_EQ(debugValue, 7);
}

TEST(EngineHistory, TheMeshSendsItsDebugDataToTheEngine) {
    COrmundAPI api;
    COrmund& e = EngineOf(api);
    ASSERT_FALSE(COrmundAPI::HasError(ImportInto(api, Cube14())));
    static std::vector<std::string> names;
    e.SetDebugDataCallback([](std::string name, CRef data) {
        names.push_back(name);
        EXPECT_TRUE(data->Exists("EdgeStrings"));
    });
    // An edge inside the island, one side of its first triangle dead: the collapse is refused and
    // the mesh reports itself.
    CMultiMeshUV& m = e.GetMesh();
    // An edge with two triangles is not on a border. Its position in the first triangle plus one,
    // modulo 3, picks the next side: position 2 gives side 0. Setting that side's id to kNoID
    // makes it dead.
    unsigned f = 0;
    while (m.GetEdge(f).GetTriNB() != 2)
        ++f;
    const CTriUV& t = m.GetEdge(f).GetTri(0);
    m.GetEdge(t.edges[(t.GetEdgeCtdID(f) + 1) % 3]).id = kNoID;
    EXPECT_THROW(m.CollapseEdge(f, m.GetEdge(f).origin, false), CEx);
    // One refused collapse sends exactly one report, and it is sent although the call ends in an
    // exception.
    EXPECT_EQ(names, (Names{"MeshReduction"}));
}

TEST(EngineHistory, OwnerEngineOfMeshValues) {
    COrmundAPI api;
    COrmund& e = EngineOf(api);
    ASSERT_FALSE(COrmundAPI::HasError(ImportInto(api, Cube24())));
    // The owner is found by walking up the parents, so the mesh, an island and a value inside the
    // mesh must all arrive at the same engine.
    EXPECT_EQ(&e.GetMesh().GetOwnerOrmund(), &e);
    EXPECT_EQ(&e.GetMesh().GetIsland(3)->GetOwnerOrmund(), &e);
    EXPECT_EQ(&e.GetMesh().Get("RootGroup").GetOwnerOrmund(), &e);
    const CVal loose(VT_TABLE, none);
    try {
        // This value has no parent at all, so the walk cannot start. The detached mesh below gives
        // a different message: its RootGroup has a parent, but the chain ends before an engine is
        // met.
        loose.GetOwnerOrmund();
        ADD_FAILURE();
    } catch (const CEx& ex) {
        EXPECT_STREQ(ex.what(),
                     "Trying to get Parent Owner of CVal but the pointer to that parent is not set.");
    }
    CMultiMeshUV detached;
    try {
        detached.Get("RootGroup").GetOwnerOrmund();
        ADD_FAILURE();
    } catch (const CEx& ex) {
        EXPECT_STREQ(ex.what(), "Parent of given type not found while walking up CVal Tree.");
    }
}

TEST(EngineHistory, CopiesTakeTheHistoryAndTheMesh) {
    COrmundAPI api;
    COrmund& e = EngineOf(api);
    e.SetUndoHistorySize(3);
    ASSERT_FALSE(COrmundAPI::HasError(ImportInto(api, Cube14())));
    RunTask(e, CTask::kUndoUVW, "Move", [](COrmund& engine) { engine.GetMesh().GetVert(0).SetUVW(5, 5, 5); });
    const std::unique_ptr<COrmund> copy(e.Clone());
    // Import ran with room for three tasks, yet Move is at position 0 and the counter is 1: Import
    // is not stored.
    EXPECT_EQ(Held(*copy), (Names{"Move", "-", "-"}));
    EXPECT_EQ(copy->GetCurrentTaskIndex(), 0);
    EXPECT_EQ(copy->GetTaskCounter(), 1);
    EXPECT_EQ(copy->GetRootProgress().GetValue(), 1.0);
    EXPECT_EQ(copy->GetMeshIO().UVWCoords.size(), 14u);
    // The copied mesh must belong to the copy; a parent still pointing at the source would lead
    // its values to the wrong engine.
    EXPECT_EQ(&copy->GetMesh().GetOwnerOrmund(), copy.get());
    // Undoing in the copy leaves the source as it is.
    CDataRepport report;
    EXPECT_TRUE(copy->Undo(report));
    EXPECT_NE(copy->GetMesh().GetVert(0).GetU(), 5.0);
    EXPECT_EQ(e.GetMesh().GetVert(0).GetU(), 5.0);
}

TEST(InitTask, SizesTheHistory) {
    COrmundAPI api;
    COrmund& e = EngineOf(api);
    // An invalid CRef stands for a request without the member, which is different from asking for
    // size 0.
    const auto init = [&](const CRef& size) {
        CRef p(VT_TABLE, none);
        if (size.IsValid())
            p->Add("UndoHistorySize", size);
        return api.Do("Init", p);
    };
    init(CRef());
    EXPECT_EQ(e.GetTaskNB(), 0u);
    init(CRef(10, none));
    EXPECT_EQ(Held(e), Names(10, "-"));
    EXPECT_EQ(e.GetCurrentTaskIndex(), -1);
    RunTask(e, 0, "A");
    // Neither the size already in force nor a request without one may empty the history, so A has
    // to survive both calls.
    init(CRef(10, none));
    init(CRef());
    EXPECT_EQ(Held(e)[0], "A");
    EXPECT_EQ(e.GetCurrentTaskIndex(), 0);
    init(CRef(0, none));
    EXPECT_EQ(e.GetTaskNB(), 0u);
    EXPECT_THROW(api.EndDo(CRef()), CVal::CExBadArrayIndex);
    EXPECT_THROW(api.Update(CRef()), CVal::CExBadArrayIndex);

    // Sizes the history cannot take are refused before anything runs.
    init(CRef(2, none));
    RunTask(e, 0, "B");
    // The 0.5 and the stored B are marks: an Init that got as far as running would disturb them,
    // and both are checked after the refusals.
    e.GetRootProgress().SetProgress(0.5);
    // The nearest values outside the range on either side, -1 and 1001. The cast makes the
    // addition and the whole list int.
    for (const int bad : {-1, int(COrmund::kMaxUndoHistorySize) + 1}) {
        try {
            init(CRef(bad, none));
            ADD_FAILURE() << bad;
        } catch (const CEx& ex) {
            EXPECT_EQ(std::string(ex.what()),
                      "Error: The parameter 'UndoHistorySize' must be from 0 to 1000, not " +
                          std::to_string(bad) + ".");
        }
    }
    // Text is not converted, even when it spells a valid number.
    EXPECT_THROW(init(CRef(std::string("4"), none)), CVal::CExBadType);
    EXPECT_EQ(Held(e), (Names{"B", "-"}));
    EXPECT_EQ(e.GetRootProgress().GetValue(), 0.5);
    init(CRef(int(COrmund::kMaxUndoHistorySize), none));
    EXPECT_EQ(e.GetTaskNB(), COrmund::kMaxUndoHistorySize);
}
