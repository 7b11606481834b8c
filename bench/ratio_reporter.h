#pragma once
// The one reporter of every benchmark program: the console output, then each measured figure beside
// its anchor (the reference it is held against), their ratio, its goal and whether the goal holds, in
// one form.

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// A measured figure and its anchor, by name. A run's figure is its real time per iteration, named
// by the benchmark and its arguments ("PathRead/12"); a counter of that run is named after it
// ("Build/0 peak_MB"). One "*" in the measured name stands for any text without a space, and for
// the same text in the anchor's name: {"TableAdd/*", "MapInsert/*"} pairs every size.
//
// The goal bounds the ratio; a figure held against no anchor (an empty anchor: a count of overlaps, a
// utilisation) has its goal bound the figure itself.
struct Goal {
    enum class Kind { None, AtMost, AtLeast };
    Kind kind = Kind::None;
    double bound = 0;

    bool Holds(double value) const;
    std::string Text(bool ratio) const; // "goal ≤ 2x", "goal ≥ 0.6", "no goal"
};
inline Goal AtMost(double bound) {
    return {Goal::Kind::AtMost, bound};
}
inline Goal AtLeast(double bound) {
    return {Goal::Kind::AtLeast, bound};
}

struct Ratio {
    std::string measured;
    std::string anchor;
    Goal goal{};
};

// One pair as found among the figures, with everything its line says.
struct RatioResult {
    std::string measured;
    std::string anchor; // empty: the figure is judged on its own
    double value = 0;   // the ratio, or the figure itself without an anchor
    Goal goal;
    bool holds = true;
    std::string line;
};

// The figures of a program's runs, in the order they were reported.
class FigureTable {
public:
    void AddTime(const std::string& name, double seconds);
    void AddValue(const std::string& name, double value);

    // One result per pair found, its line "MEASURED FIGURE, anchor ANCHOR FIGURE, ratio R, goal ≤ G:
    // holds" (or "FALLS SHORT"); without an anchor "MEASURED FIGURE, goal ≤ G: holds".
    std::vector<RatioResult> Results(const std::vector<Ratio>& ratios) const;
    std::vector<std::string> RatioLines(const std::vector<Ratio>& ratios) const;

private:
    struct Figure {
        double value = 0;
        bool seconds = false;
    };
    void Add(const std::string& name, Figure figure);
    bool Result(const std::string& measured, const std::string& anchor, const Goal& goal,
                RatioResult& result) const;

    std::vector<std::string> order_;
    std::map<std::string, Figure> figures_;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::vector<Ratio> ratios_;
    FigureTable table_;
};

// Runs the benchmarks the command line selects and reports them with these ratios. With the
// environment variable ZARN_BENCH_RESULTS naming a file, each result is also appended to it as one
// tab-separated line (measured, anchor, value, goal, verdict) for scripts/bench to gather over rounds.
// The command line option --list_ratios prints the pairs and their goals and runs nothing.
int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios);

} // namespace bench
