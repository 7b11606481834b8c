#pragma once
// The engine behind the entry object. It owns the UV mesh every task works on ("Mesh"), the mesh data
// of the last import, the root progress range, the host's callbacks and the undo history: a queue of
// fixed size ("TaskQueue") of the undoable tasks that ran, with a current position in it. It runs one
// task per request, stores an undoable task in the history (evicting the oldest when the queue is full
// or the undo memory budget would be exceeded), forwards EndDo and Update to the current task, and
// undoes and redoes the history's tasks through their records. Every task reaches the mesh, the mesh
// data, the progress range and the stop test through the engine it is given.

#include "ormundlib/mesh/IDebugDataSink.h"
#include "ormundlib/meshio/CMeshIO.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/value/CVal.h"

#include <cstdint>
#include <string>

namespace NOMD {

class CDataRepport;
class CMultiMeshUV;
class CSubMesh;
class CTask;

class COrmund : public CVal, public IProgressSink, public IDebugDataSink {
public:
    using StopCallback = bool (*)();
    using ProgressCallback = void (*)(double);
    using DebugDataCallback = void (*)(std::string name, CRef data);

    enum RUNSTATE : int { kIdle = 0, kRunning = 1, kStopRequested = 2 };

    // The most tasks the history keeps; Init refuses larger sizes.
    static constexpr unsigned kMaxUndoHistorySize = 1000;
    // Bytes the history may hold, counted three times over (GetUndoMemSize).
    static constexpr std::uint64_t kUndoMemoryBudget = 1000000000;

    // An empty mesh, an empty history of size 0, no callbacks.
    COrmund();
    // A copy of the mesh, the history, the mesh data, the counters, the root range's value and span and
    // the callbacks.
    COrmund(const COrmund& other);
    ~COrmund() override;
    COrmund* Clone() const override;

    // Own virtual slots, in this order.
    // The stop callback's answer; without one, whether a stop was requested.
    virtual bool ShouldStop() const;
    // To the progress callback, when one is registered.
    void ReportProgress(double progress) override;

    // Runs the task (a CTask), stores it when undoable, returns its result. A task marked "Flush" when
    // its work is done replaced the mesh: the history is emptied and has no current task.
    CRef Do(const CRef& task, CDataRepport& report);
    // Close or re-run the current task; CVal::CExBadArrayIndex when there is none.
    CRef EndDo(const CRef& params, CDataRepport& report);
    CRef Update(const CRef& params, CDataRepport& report);
    // The current task's records put back, the position moving one task back (Undo) or forward (Redo);
    // false, with nothing done, when there is no task to undo or redo.
    bool Undo(CDataRepport& report);
    bool Redo(CDataRepport& report);

    // A different size empties the history; the same size keeps it.
    void SetUndoHistorySize(unsigned n);
    // Three times the mesh's size and the records of every stored task.
    std::uint64_t GetUndoMemSize() const;
    unsigned GetTaskNB() const;
    // The task at that position; CVal::CExBadArrayIndex outside the queue, CEx for an empty position.
    CTask& GetTask(unsigned index) const;
    // The position's name in the queue ("Task" and the counter of the task stored there).
    const std::string& GetTaskName(unsigned index) const;
    int GetCurrentTaskIndex() const { return currentIndex; }
    int GetTaskCounter() const { return taskCounter; }

    CMultiMeshUV& GetMesh();
    const CMultiMeshUV& GetMesh() const;
    // After bringing the engine up to date.
    CMultiMeshUV& GetUpdatedMesh();
    // Replaces "Mesh" by the mesh, which the engine then owns.
    void SetMesh(const CRef& mesh);
    unsigned GetIslandNB() const;
    CSubMesh* GetIsland(unsigned i);
    CMeshIO& GetMeshIO() { return meshIO; }
    const CMeshIO& GetMeshIO() const { return meshIO; }
    CProgress& GetRootProgress() { return root; }

    int GetRunState() const { return runState; }
    void SetStopCallback(StopCallback f) { stopCallback = f; }
    void SetProgressCallback(ProgressCallback f) { progressCallback = f; }
    void SetDebugDataCallback(DebugDataCallback f) { debugCallback = f; }
    // Hands copies of both to the debug-data callback, when one is registered; the mesh it owns sends
    // its debug data here.
    void CallDebugCallback(const std::string& name, const CRef& data) override;

private:
    CVal& Queue();
    const CVal& Queue() const;
    // Drops the history's position and what it holds: a task that replaces the mesh leaves nothing to
    // undo or redo.
    void FlushHistory();
    // Puts an undoable task at the next position: the tasks after the current one go, and the oldest
    // is evicted when the queue is full or the budget would be exceeded.
    void Store(const CRef& task);
    // EndDo or Update of the current task, then its report.
    CRef RunCurrent(void (CTask::*step)(COrmund&, const CRef&), const CRef& params, CDataRepport& report);

    const std::uint64_t budget = kUndoMemoryBudget;
    int runState = kIdle;
    CProgress root;
    CMeshIO meshIO;
    int currentIndex = -1;
    int taskCounter = 0;
    DebugDataCallback debugCallback = nullptr;
    ProgressCallback progressCallback = nullptr;
    StopCallback stopCallback = nullptr;
};

// The nearest engine up the owner chain of the value (a mesh's owner, an island's through its mesh),
// or null when it lies in none.
const COrmund* FindOwnerOrmund(const CVal& val);

} // namespace NOMD
