/*
 * Records the time of each benchmark run by name while the normal console output goes on, then
 * divides the times of the named pairs once the library finalises the reporter. RunWithRatios ties
 * this together: it hands the pairs to a reporter and passes that to the library for the whole
 * run.
 */
#pragma once
// Console output plus, at the end, the time of each measured path relative to its reference.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Pairs of (measured run name, reference run name).
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
        : pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        // A later run of the same name replaces the earlier time. Times are in the run's own unit,
        // so both runs of a pair must use the same one.
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [measured, reference] : pairs) {
            // A pair with a run that did not take place, or with a reference time of zero, prints
            // nothing.
            const auto m = times.find(measured), r = times.find(reference);
            if (m != times.end() && r != times.end() && r->second > 0)
                std::printf("ratio %s / %s = %.2f\n", measured.c_str(), reference.c_str(),
                            m->second / r->second);
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> pairs;
    std::map<std::string, double> times;
};

inline int RunWithRatios(int argc, char** argv, std::vector<std::pair<std::string, std::string>> pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
