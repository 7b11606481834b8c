#pragma once
// The switcher's active material as last looked up, stamped with the block's change count it was read
// at. Render threads read it while the main thread may refresh it: a sequence lock, so that a reader gets
// a stamp and a material written together or nothing (and then looks the material up itself).

#include <atomic>
#include <cstdint>

class Mtl;

class ActiveMaterialCache {
public:
    // The material kept for `stamp`, or false when none is kept for it.
    bool Get(std::uint64_t stamp, Mtl*& mtl) const {
        const std::uint64_t before = seq_.load(std::memory_order_acquire);
        if (before & 1)
            return false;
        const std::uint64_t kept = stamp_.load(std::memory_order_relaxed);
        Mtl* m = mtl_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (seq_.load(std::memory_order_relaxed) != before || kept != stamp + 1)
            return false;
        mtl = m;
        return true;
    }
    // Keeps the material for `stamp`; gives way when another thread is writing.
    void Keep(std::uint64_t stamp, Mtl* mtl) { Write(stamp + 1, mtl, false); }
    // Forgets what is kept (the block was replaced, so its change count means nothing); waits its turn.
    void Clear() { Write(0, nullptr, true); }

private:
    void Write(std::uint64_t kept, Mtl* mtl, bool wait) {
        std::uint64_t s = seq_.load(std::memory_order_relaxed);
        while ((s & 1) || !seq_.compare_exchange_weak(s, s + 1, std::memory_order_acquire)) {
            if (!wait)
                return;
            s = seq_.load(std::memory_order_relaxed);
        }
        std::atomic_thread_fence(std::memory_order_release);
        stamp_.store(kept, std::memory_order_relaxed);
        mtl_.store(mtl, std::memory_order_relaxed);
        seq_.store(s + 2, std::memory_order_release);
    }

    std::atomic<std::uint64_t> seq_{0};
    std::atomic<std::uint64_t> stamp_{0}; // the change count + 1; 0 while nothing is kept
    std::atomic<Mtl*> mtl_{nullptr};
};
