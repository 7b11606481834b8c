#pragma once
// The one reporter of every benchmark program: the console output, then each measured figure beside
// its anchor (the reference it is held against), their ratio, its goal and whether the goal holds, in
// one form. The same pairs are judged over rounds of separate processes for scripts/bench.

#include <benchmark/benchmark.h>

#include <iosfwd>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// What a goal bounds: the ratio to an anchor, or a figure on its own (a time or a plain value).
enum class Measure { Ratio, Time, Value };

// A measured figure and its anchor, by name. A run's figure is its real time per iteration, named
// by the benchmark and its arguments ("PathRead/12"); a counter of that run is named after it
// ("Build/0 peak_MB"). One "*" in the measured name stands for any text without a space, and for
// the same text in the anchor's name: {"TableAdd/*", "MapInsert/*"} pairs every size.
//
// The goal bounds the ratio; a figure held against no anchor (an empty anchor: a count of overlaps, a
// utilisation, a time) has its goal bound the figure itself, times in seconds.
struct Goal {
    enum class Kind { None, AtMost, AtLeast, Between };
    Kind kind = Kind::None;
    double bound = 0; // the least value of Between
    double upper = 0; // the greatest value of Between

    bool Holds(double value) const;
    // "goal ≤ 2x", "goal ≤ 16 ms", "goal ≥ 0.6", "goal 0.8 to 1.2x", "no goal".
    std::string Text(Measure measure) const;
    // "holds", "FALLS SHORT", or nothing without a goal.
    std::string Verdict(double value) const;
};
inline Goal AtMost(double bound) {
    return {Goal::Kind::AtMost, bound};
}
inline Goal AtLeast(double bound) {
    return {Goal::Kind::AtLeast, bound};
}
inline Goal Between(double least, double greatest) {
    return {Goal::Kind::Between, least, greatest};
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
    Measure measure = Measure::Ratio;
    Goal goal;
    bool holds = true;
    std::string line;
};

// A pair judged over rounds: the least and the median of its values, the goal judged on the median.
struct RatioSummary {
    std::string measured;
    std::string anchor;
    std::string min, median; // as the measure reads: "2.00", "12.5 ms", "0.61"
    Goal goal;
    Measure measure = Measure::Ratio;
    std::string verdict;
    int rounds = 0; // how many rounds had both figures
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

    // The figures as lines "NAME\tVALUE\ts" (seconds) or "NAME\tVALUE\tv", every digit kept; Read adds
    // such lines (from several processes of one round) and answers false on a line it cannot read.
    void Write(std::ostream& out) const;
    bool Read(std::istream& in);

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

// Each pair over the rounds' figures, in the order first found.
std::vector<RatioSummary> Summarise(const std::vector<FigureTable>& rounds, const std::vector<Ratio>& ratios);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::vector<Ratio> ratios_;
    FigureTable table_;
};

// Runs the benchmarks the command line selects and reports them with these ratios. Besides the
// benchmark library's options:
// - With the environment variable ZARN_BENCH_FIGURES naming a file, the run's figures are appended to
//   it (FigureTable::Write), so that runs in separate processes make up one round.
// - --list_ratios prints the pairs and their goals, tab-separated, and runs nothing.
// - --ratios_from=ROUND[,ROUND...] reads one figures file per round and prints each pair judged over
//   them as a tab-separated line (measured, anchor, min, median, goal, verdict, rounds); it runs
//   nothing.
int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios);

} // namespace bench
