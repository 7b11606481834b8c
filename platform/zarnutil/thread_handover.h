#pragma once
// Parallel loops on TBB declare, under ThreadSanitizer, the hand-over between the calling thread and
// TBB's workers, which happens inside the uninstrumented TBB library: what is reported then are races
// between iterations. Start before the loop, Enter and Leave around each body, Finish after it; or Run:
//
//     ThreadHandOver::Run([&](const auto& each) { tbb::parallel_for(range, each); }, body);
//
// where TBB copies only the wrapper `each` (whose reads of the body are this header's), and the body
// stays with the caller.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace ZarnSDK {

class ThreadHandOver {
public:
    template <class Loop, class Body>
    static void Run(Loop loop, const Body& body) {
        Start();
        loop([&body](const auto& range) {
            Enter();
            body(range);
            Leave();
        });
        Finish();
    }
    // A task for a task group (between Start and Finish): the task declares its hand-over around f.
    template <class F>
    static auto Task(F f) {
        return [f] {
            Enter();
            f();
            Leave();
        };
    }

#if defined(__SANITIZE_THREAD__)
    static void Start() { __tsan_release(&marks[0]); }
    static void Enter() { __tsan_acquire(&marks[0]); }
    static void Leave() { __tsan_release(&marks[1]); }
    static void Finish() { __tsan_acquire(&marks[1]); }

private:
    static inline char marks[2];
#else
    static void Start() {}
    static void Enter() {}
    static void Leave() {}
    static void Finish() {}
#endif
};

} // namespace ZarnSDK
