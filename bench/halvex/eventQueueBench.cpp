// Hand-over of 1M events from a producer thread to a dispatching thread: the hub's client event queue
// against a mutex-guarded deque and Asio's post, each with one wake-up signal per event.

#include "bench/ratio_reporter.h"
#include "halvex/hub/src/mt/mtEventQueue.h"

#include <benchmark/benchmark.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// Each benchmark starts a producer thread that hands over this many small closures, while the
// measuring thread runs them and counts them in a local. The two hand-written loops share one
// pattern: note the signal's count, drain what is there, and sleep only if nothing was. The Asio
// run leaves the sleeping to io_context::run. All three go through measure, which clocks the whole
// hand-over, thread start and join included.
constexpr int kEvents = 1'000'000;

// A counter rather than a flag, so that no wake-up is lost. waitPast returns at once if the count
// has moved on from the value passed in: with 7 read before an empty drain and an event added
// after it, the count is 8 and the wait does not block.
struct Signal {
    std::atomic<uint64_t> count{0};
    void notify() {
        count.fetch_add(1, std::memory_order_release);
        count.notify_one();
    }
    void waitPast(uint64_t seen) { count.wait(seen, std::memory_order_acquire); }
};

template <class Run>
void measure(benchmark::State& state, Run run) {
    // Nanoseconds over all iterations: 5 runs of 50 ms give 250e6 / 5e6 = 50 ns per event.
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count() / 1e9);
        total += elapsed.count();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.counters["ns_per_event"] = total / double(state.iterations() * kEvents);
}

void BM_MtEventQueue(benchmark::State& state) {
    measure(state, [] {
        Corvane::MtEventQueue queue;
        Signal signal;
        queue.setNotificationCallback(&signal, [](void* s) { static_cast<Signal*>(s)->notify(); });
        // A plain integer is enough, since the events run on this thread and not on the
        // producer's.
        int64_t ran = 0;
        std::thread producer([&] {
            for (int i = 0; i < kEvents; ++i)
                queue.addEvent([&ran] { ++ran; });
        });
        while (ran < kEvents) {
            // Read before the dispatch; read after it, an event arriving in between would already
            // be counted and the wait could sleep on a filled queue.
            const uint64_t seen = signal.count.load(std::memory_order_acquire);
            if (queue.dispatch(nullptr) == 0)
                signal.waitPast(seen);
        }
        producer.join();
        benchmark::DoNotOptimize(ran);
    });
}

void BM_MutexDeque(benchmark::State& state) {
    measure(state, [] {
        std::mutex mutex;
        std::deque<std::function<void()>> pending;
        Signal signal;
        int64_t ran = 0;
        std::thread producer([&] {
            for (int i = 0; i < kEvents; ++i) {
                {
                    std::lock_guard lock(mutex);
                    pending.emplace_back([&ran] { ++ran; });
                }
                // Outside the lock, so the woken thread does not run into a mutex still held here.
                signal.notify();
            }
        });
        std::deque<std::function<void()>> batch;
        while (ran < kEvents) {
            const uint64_t seen = signal.count.load(std::memory_order_acquire);
            {
                std::lock_guard lock(mutex);
                // Takes the whole backlog in one short lock. The batch has to be empty here, or
                // events already run would go back into the pending queue.
                batch.swap(pending);
            }
            if (batch.empty())
                signal.waitPast(seen);
            for (auto& event : batch)
                event();
            batch.clear();
        }
        producer.join();
        benchmark::DoNotOptimize(ran);
    });
}

void BM_AsioPost(benchmark::State& state) {
    measure(state, [] {
        boost::asio::io_context io(1);
        // Keeps run() from returning while no handler is queued yet; the last event resets it,
        // which lets run() end.
        auto work = boost::asio::make_work_guard(io);
        int64_t ran = 0;
        std::thread producer([&] {
            for (int i = 0; i < kEvents; ++i)
                boost::asio::post(io, [&ran, &work] {
                    if (++ran == kEvents)
                        work.reset();
                });
        });
        io.run();
        producer.join();
        benchmark::DoNotOptimize(ran);
    });
}

BENCHMARK(BM_MtEventQueue)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MutexDeque)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AsioPost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_MtEventQueue ns_per_event", "BM_MutexDeque ns_per_event"},
                                 {"BM_MtEventQueue ns_per_event", "BM_AsioPost ns_per_event"}});
}
