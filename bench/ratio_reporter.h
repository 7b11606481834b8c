#pragma once
// The one reporter of every benchmark program: the console output, then each measured figure beside
// its anchor (the reference it is held against) and their ratio, in one form.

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
struct Ratio {
    std::string measured;
    std::string anchor;
};

// The figures of a program's runs, in the order they were reported.
class FigureTable {
public:
    void AddTime(const std::string& name, double seconds);
    void AddValue(const std::string& name, double value);

    // One line per pair found: "MEASURED FIGURE, anchor ANCHOR FIGURE, ratio R".
    std::vector<std::string> RatioLines(const std::vector<Ratio>& ratios) const;

private:
    struct Figure {
        double value = 0;
        bool seconds = false;
    };
    void Add(const std::string& name, Figure figure);
    std::string Line(const std::string& measured, const std::string& anchor) const;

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

// Runs the benchmarks the command line selects and reports them with these ratios.
int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios);

} // namespace bench
