/*
 * Queues tasks under a mutex and runs them in batches: PostTask appends and then wakes the event
 * loop, RunPendingTasks takes the whole queue and executes it in order. The wake callback and the
 * tasks run outside the lock, so they may post again without deadlock.
 */
#include "platform/zkernel/mainthread.h"

MainThreadTask::~MainThreadTask() = default;

IMainThreadTaskManager::IMainThreadTaskManager()
    : FPStaticInterface(FPInterfaceDeclaration{
          MAIN_THREAD_TASK_MANAGER_INTERFACE, u"MainThreadTaskManager", 0, nullptr, FP_CORE, {}, {}, {}}) {}

IMainThreadTaskManager::~IMainThreadTaskManager() = default;

IMainThreadTaskManager* IMainThreadTaskManager::GetInstance() {
    return static_cast<IMainThreadTaskManager*>(GetCOREInterface(MAIN_THREAD_TASK_MANAGER_INTERFACE));
}

void IMainThreadTaskManager::PostTask(MainThreadTask* task) {
    if (!task)
        return;
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        tasks_.emplace_back(task);
        wake = wake_;
    }
    ++posted_;
    if (wake)
        wake();
}

int IMainThreadTaskManager::RunPendingTasks() {
    std::deque<std::unique_ptr<MainThreadTask>> due;
    {
        std::lock_guard lock(mutex_);
        // Leaves an empty queue behind, so a task posted by a running task waits for the next
        // call.
        due.swap(tasks_);
    }
    for (auto& task : due)
        task->Execute();
    // The batch is deleted together on return, after its last task ran.
    return static_cast<int>(due.size());
}

int IMainThreadTaskManager::PendingTasks() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(tasks_.size());
}

void IMainThreadTaskManager::SetWakeUp(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

namespace {
// Exists from load on, as the host's other core interfaces.
IMainThreadTaskManager g_mainThreadTasks;
} // namespace
