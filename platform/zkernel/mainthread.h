#pragma once
// The host's main-thread task service, a core interface: work posted from any thread runs later on the
// host's main thread.

#include "platform/zarnutil/heap.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zkernel/zkernel_export.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

inline constexpr Interface_ID MAIN_THREAD_TASK_MANAGER_INTERFACE(0x79752833, 0x743B438E);

// Work for the host's main thread, made on the host heap.
class ZKERNEL_EXPORT MainThreadTask : public ZarnHeapOperators {
public:
    virtual ~MainThreadTask();
    virtual void Execute() = 0;
};

// Tasks posted from any thread run later, one after another, on the host's main thread: the host's Qt
// side runs them from its event loop; a host without one runs them when RunPendingTasks is called.
class ZKERNEL_EXPORT IMainThreadTaskManager : public FPStaticInterface {
public:
    IMainThreadTaskManager();
    ~IMainThreadTaskManager() override;
    static IMainThreadTaskManager* GetInstance();

    // Takes the task (null is ignored): it runs once and is deleted after it ran. Any thread.
    void PostTask(MainThreadTask* task);
    // Runs the tasks posted before the call, oldest first; how many ran. Main thread only.
    int RunPendingTasks();
    int PendingTasks() const;
    // How many tasks were posted since the start.
    unsigned long long PostedTasks() const { return posted_.load(); }
    // Called on the posting thread after each post, so that the event loop wakes for the task.
    void SetWakeUp(std::function<void()> wake);

private:
    mutable std::mutex mutex_;
    std::deque<std::unique_ptr<MainThreadTask>> tasks_;
    std::function<void()> wake_;
    std::atomic<unsigned long long> posted_{0};
};
