// Queueing and draining 100,000 deferred runs of a counting language in one turn of the event loop,
// against 100,000 queued QMetaObject::invokeMethod calls of the same counter.

#include "bench/ratio_reporter.h"
#include "scripting/langreg/deferred.h"
#include "scripting/langreg/registry.h"
#include "scripting/langreg/tests/counting_language.h"

#include <QCoreApplication>
#include <QObject>

#include <cstdlib>

namespace {

// Both benchmarks queue this many calls, then let a single processEvents call run them, so the
// time covers queueing and draining together. Each sets its counter to zero first and checks it
// afterwards, which makes a partly drained queue an error and not a fast result.
constexpr int kRuns = 100000;
constexpr int kLexId = 7;

// Set in main before the benchmarks run; points to a local there.
langreg_test::CountingLanguage* g_language = nullptr;
long g_counter = 0; // the anchor's

void BM_DeferredRuns(benchmark::State& state) {
    auto& deferred = langreg::Deferred::GetInstance();
    for (auto _ : state) {
        g_language->runs = 0;
        for (int i = 0; i < kRuns; ++i)
            deferred.QueueRunString(u"count", kLexId, nullptr);
        QCoreApplication::processEvents();
        // The queued strings are all equal, so merging equal runs would fail this check as well.
        if (g_language->runs != kRuns)
            state.SkipWithError("not every run ran in the turn");
    }
}

void BM_QueuedInvokeMethod(benchmark::State& state) {
    QObject context;
    for (auto _ : state) {
        g_counter = 0;
        for (int i = 0; i < kRuns; ++i)
            QMetaObject::invokeMethod(
                &context, [] { ++g_counter; }, Qt::QueuedConnection);
        QCoreApplication::processEvents();
        if (g_counter != kRuns)
            state.SkipWithError("not every call ran in the turn");
    }
}

BENCHMARK(BM_DeferredRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueuedInvokeMethod)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    langreg_test::CountingLanguage language(u"Counting", kLexId, {});
    g_language = &language;
    langreg::Registry::GetInstance().Register(&language);
    // The deferred runs may take at most half the time of the queued calls: 10 ms against 20 ms
    // just passes.
    const int status =
        bench::RunWithRatios(argc, argv, {{"BM_DeferredRuns", "BM_QueuedInvokeMethod", bench::AtMost(0.5)}});
    langreg::Registry::GetInstance().Unregister(&language);
    return status;
}
