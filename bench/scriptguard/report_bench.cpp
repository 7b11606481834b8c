// 100,000 ReportBlockedCommand calls with the messages window hidden (the panel shows the count, the
// messages wait in the queue), against the plain work they stand for: each line formatted (local
// time, separator, text) and pushed onto a std::deque under a mutex.

#include "bench/ratio_reporter.h"
#include "platform/ZarnQtBridge/qthost.h"
#include "platform/zkernel/core.h"
#include "scripting/scriptguard/message_log.h"
#include "scripting/scriptguard/scriptguard.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <ctime>
#include <deque>
#include <mutex>
#include <string>

namespace {

constexpr int kReports = 100000;
const WStr kCommand(u"runProgram \"touch\" \"/tmp/marker\"");

// The queued messages go, as a window that is shown would take them.
void Drain() {
    ZarnSDK::MessageQueue& queue = ZarnSDK::MessageManager::GetInstance()->Queue();
    queue.TakeAll();
    queue.Recycle();
}

void BM_ReportBlockedCommand(benchmark::State& state) {
    ZarnSDK::IscriptguardEx* guard = ZarnSDK::IscriptguardEx::GetInstanceEx();
    guard->GetStatusBarWidget(); // the panel exists; the window does not show
    for (auto _ : state) {
        for (int i = 0; i < kReports; ++i)
            guard->ReportBlockedCommand(kCommand, ZarnSDK::SecurityFeature::ZarnScriptSystemCommands);
        state.PauseTiming();
        Drain();
        state.ResumeTiming();
    }
}

void BM_DequeOfFormattedLines(benchmark::State& state) {
    const std::u16string text =
        ZarnSDK::BlockedCommandText(kCommand, ZarnSDK::SecurityFeature::ZarnScriptSystemCommands).str();
    std::mutex mutex;
    std::deque<std::u16string> lines;
    for (auto _ : state) {
        for (int i = 0; i < kReports; ++i) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            char stamp[32];
            const size_t n = std::strftime(stamp, sizeof stamp, "%d/%m/%Y %H:%M:%S", &local);
            std::u16string line(stamp, stamp + n);
            line += u" - ";
            line += text;
            std::lock_guard lock(mutex);
            lines.push_back(std::move(line));
        }
        state.PauseTiming();
        lines.clear();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ReportBlockedCommand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DequeOfFormattedLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    StartCOREInterface();
    ZarnSDK::QtHost::PrepareApplication(false);
    QApplication app(argc, argv);
    return bench::RunWithRatios(argc, argv,
                                {{"BM_ReportBlockedCommand", "BM_DequeOfFormattedLines", bench::AtMost(2)}});
}
