/*
 * Makes one mutex recursive by keeping its owner's thread id and a depth beside it. Only the
 * outermost Lock takes the mutex, and only the last Unlock frees it. ReleaseAll drops all levels
 * at once and returns their number, which Reacquire needs to restore them.
 */
#include "platform/ZARNScrpt/engine_lock.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

struct EngineLockState {
    std::mutex mutex;
    std::atomic<std::thread::id> owner{};
    int depth = 0; // changed by the owner only
};

EngineLockState& State() {
    static EngineLockState* state = new EngineLockState; // used until the last thread ends
    return *state;
}

} // namespace

void ZarnScriptEngineLock::Lock() {
    EngineLockState& s = State();
    // Relaxed order is enough: only this thread ever stores its own id, so a match cannot be
    // stale.
    if (s.owner.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        ++s.depth;
        return;
    }
    s.mutex.lock();
    s.owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    s.depth = 1;
}

bool ZarnScriptEngineLock::TryLock() {
    EngineLockState& s = State();
    if (s.owner.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        ++s.depth;
        return true;
    }
    if (!s.mutex.try_lock())
        return false;
    s.owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    s.depth = 1;
    return true;
}

void ZarnScriptEngineLock::Unlock() {
    EngineLockState& s = State();
    if (s.owner.load(std::memory_order_relaxed) != std::this_thread::get_id())
        return;
    if (--s.depth == 0) {
        // The owner is cleared while the mutex is still held; done later, it could wipe out the id
        // of the next owner.
        s.owner.store(std::thread::id(), std::memory_order_relaxed);
        s.mutex.unlock();
    }
}

bool ZarnScriptEngineLock::HeldByThisThread() {
    return State().owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

int ZarnScriptEngineLock::ReleaseAll() {
    EngineLockState& s = State();
    if (s.owner.load(std::memory_order_relaxed) != std::this_thread::get_id())
        return 0;
    const int held = s.depth;
    s.depth = 0;
    s.owner.store(std::thread::id(), std::memory_order_relaxed);
    s.mutex.unlock();
    return held;
}

void ZarnScriptEngineLock::Reacquire(int count) {
    if (count <= 0)
        return;
    Lock();
    // Lock has already counted one level: for count 3 on a free lock the depth becomes 1, then 3.
    State().depth += count - 1;
}
