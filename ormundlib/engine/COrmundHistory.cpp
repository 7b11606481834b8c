/*
 * Runs tasks and keeps the undoable ones in a queue whose slot count is fixed between size
 * changes. The current position is the last task in effect, or -1 when there is none; tasks after
 * it are those Redo can bring back. Do runs a task, reports its changes and then stores it, which
 * discards that redo tail. Undo and Redo move the position through the stored tasks, while EndDo
 * and Update work on the task at the position without moving it.
 */
#include "ormundlib/engine/CDataRepport.h"
#include "ormundlib/engine/COrmund.h"
#include "ormundlib/engine/CTask.h"
#include "ormundlib/islands/CMultiMeshUV.h"

#include <string>

namespace NOMD {

namespace {

// The run state for the span of a task's work, back to idle however it ends.
class CRunning {
public:
    explicit CRunning(int& state_) : state(state_) { state = COrmund::kRunning; }
    // Being a destructor, this also resets the state when the task throws.
    ~CRunning() { state = COrmund::kIdle; }
    CRunning(const CRunning&) = delete;
    CRunning& operator=(const CRunning&) = delete;

private:
    int& state;
};

} // namespace

CVal& COrmund::Queue() {
    return Set("TaskQueue");
}

const CVal& COrmund::Queue() const {
    return *GetTableRaw()->Get("TaskQueue");
}

unsigned COrmund::GetTaskNB() const {
    return unsigned(Queue().GetTableRaw()->Size());
}

CTask& COrmund::GetTask(unsigned index) const {
    const CRef& entry = Queue().GetTableRaw()->GetAt(index);
    auto* task = dynamic_cast<CTask*>(entry.GetPtr());
    if (!task)
        throw CEx("No task is stored at position " + std::to_string(index) + " of the undo history.");
    return *task;
}

const std::string& COrmund::GetTaskName(unsigned index) const {
    const CTable& queue = *Queue().GetTableRaw();
    queue.GetAt(index); // checks the index
    return queue.GetNameAt(index);
}

void COrmund::SetUndoHistorySize(unsigned n) {
    if (n > kMaxUndoHistorySize)
        throw CEx("The undo history holds at most " + std::to_string(kMaxUndoHistorySize) + " tasks.");
    CTable& queue = Queue().SetTable();
    // This test precedes the reset because asking for the present size must leave position and
    // tasks alone.
    if (n == queue.Size())
        return;
    currentIndex = -1;
    queue.Clear();
    queue.Resize(n);
}

std::uint64_t COrmund::GetUndoMemSize() const {
    std::uint64_t sum = GetMesh().GetMemSize();
    for (const CRef& entry : *Queue().GetTableRaw())
        if (entry.IsValid()) {
            // Each stored task is brought up to date before its size is read.
            entry->UpdateIfNeeded();
            if (const auto* task = dynamic_cast<const CTask*>(entry.GetPtr()))
                sum += task->GetUndoMemSize();
        }
    return 3 * sum;
}

void COrmund::FlushHistory() {
    currentIndex = -1;
    CTable& queue = Queue().SetTable();
    // The slots are emptied but not removed, so the history keeps its size.
    for (std::size_t i = 0; i < queue.Size(); ++i)
        queue.SetAt(i) = CRef();
}

CRef COrmund::Do(const CRef& taskRef, CDataRepport& report) {
    CTask& task = ToTask(taskRef);
    {
        // The inner block ends the running state before the history is touched. If the task
        // throws, everything below is skipped, including the store.
        const CRunning running(runState);
        task.Do(*this);
    }
    // After the work, which may have found that it changed nothing.
    if (task.IsFlush())
        FlushHistory();
    root.SetProgress(1.0);
    task.FillRepport(*this, report);
    // Store needs at least one slot, since it computes the last index as size minus one; a history
    // of size 0 stores nothing.
    if (task.IsUndoAble() && GetTaskNB() > 0)
        Store(taskRef);
    return task.GetResult();
}

void COrmund::Store(const CRef& task) {
    CTable& queue = Queue().SetTable();
    const int n = int(queue.Size());
    // With three slots and position 0, the new task goes to slot 1, and slots 1 and 2 are emptied
    // first. With position 2, the index becomes 3, which is past the end, so the oldest task is
    // evicted and the new one goes to slot 2.
    ++currentIndex;
    for (int j = currentIndex; j < n; ++j)
        queue.SetAt(std::size_t(j)) = CRef();
    bool room = false;
    if (currentIndex < n) {
        // The new task is not in the queue yet, so it is added separately; the redo tail is
        // already gone and no longer counts. For example, a 100 MB mesh, 150 MB of stored records
        // and a 100 MB task need 1050 MB against a budget of 1000 MB.
        const std::uint64_t need = 3 * ToTask(task).GetUndoMemSize() + GetUndoMemSize();
        // At position 0 there is no earlier task to evict, so the task is stored even over budget;
        // otherwise the index would fall back to -1.
        room = need <= budget || currentIndex == 0;
    }
    if (!room) {
        // The oldest goes; the positions keep their names, only the tasks move down.
        for (int j = 0; j + 1 < n; ++j)
            queue.SetAt(std::size_t(j)) = queue.GetAt(std::size_t(j) + 1);
        queue.SetAt(std::size_t(n) - 1) = CRef();
        --currentIndex;
    }
    task->SetParent(&Queue());
    queue.SetAt(std::size_t(currentIndex)) = task;
    queue.SetNameAt(std::size_t(currentIndex), "Task" + std::to_string(taskCounter++));
}

CRef COrmund::EndDo(const CRef& params, CDataRepport& report) {
    return RunCurrent(&CTask::EndDo, params, report);
}

CRef COrmund::Update(const CRef& params, CDataRepport& report) {
    return RunCurrent(&CTask::Update, params, report);
}

CRef COrmund::RunCurrent(void (CTask::*step)(COrmund&, const CRef&), const CRef& params,
                         CDataRepport& report) {
    // With no current task, -1 converts to the largest unsigned value, which lies outside the
    // queue, so GetTask throws.
    CTask& task = GetTask(unsigned(currentIndex));
    {
        const CRunning running(runState);
        (task.*step)(*this, params);
    }
    task.FillRepport(*this, report);
    return task.GetResult();
}

bool COrmund::Undo(CDataRepport& report) {
    if (currentIndex < 0 || unsigned(currentIndex) >= GetTaskNB())
        return false;
    CTask& task = GetTask(unsigned(currentIndex));
    task.Undo(*this);
    task.FillRepport(*this, report);
    // The position moves last, so an exception from the task or its report leaves it where it was.
    // Undoing the task in slot 0 gives -1.
    --currentIndex;
    return true;
}

bool COrmund::Redo(CDataRepport& report) {
    // From -1 this yields slot 0, so the first task can be redone after everything was undone.
    const unsigned next = unsigned(currentIndex + 1);
    if (next >= GetTaskNB() || !Queue().GetTableRaw()->GetAt(next).IsValid())
        return false;
    CTask& task = GetTask(next);
    task.Redo(*this);
    task.FillRepport(*this, report);
    currentIndex = int(next);
    return true;
}

} // namespace NOMD
