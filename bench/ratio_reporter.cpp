#include "bench/ratio_reporter.h"

#include <cstdio>

namespace bench {

namespace {

// Seconds in the unit that keeps three or four digits before the point.
std::string FormatSeconds(double seconds) {
    static const struct {
        double scale;
        const char* unit;
    } kUnits[] = {{1, "s"}, {1e3, "ms"}, {1e6, "us"}, {1e9, "ns"}};
    for (const auto& unit : kUnits)
        if (seconds * unit.scale >= 1 || unit.scale == 1e9) {
            char text[64];
            std::snprintf(text, sizeof text, "%.4g %s", seconds * unit.scale, unit.unit);
            return text;
        }
    return {};
}

std::string FormatValue(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// The text "*" stands for in pattern when it yields name, or nothing when it does not.
bool Match(const std::string& pattern, const std::string& name, std::string& wild) {
    const std::size_t star = pattern.find('*');
    const std::size_t tail = pattern.size() - star - 1;
    if (name.size() <= pattern.size() - 1 || name.compare(0, star, pattern, 0, star) != 0 ||
        name.compare(name.size() - tail, tail, pattern, star + 1, tail) != 0)
        return false;
    wild = name.substr(star, name.size() - star - tail);
    return wild.find(' ') == std::string::npos;
}

std::string ShortName(const benchmark::BenchmarkReporter::Run& run) {
    const auto& name = run.run_name;
    return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
}

} // namespace

void FigureTable::AddTime(const std::string& name, double seconds) {
    Add(name, {seconds, true});
}

void FigureTable::AddValue(const std::string& name, double value) {
    Add(name, {value, false});
}

void FigureTable::Add(const std::string& name, Figure figure) {
    if (figures_.insert_or_assign(name, figure).second)
        order_.push_back(name);
}

std::string FigureTable::Line(const std::string& measured, const std::string& anchor) const {
    const auto m = figures_.find(measured), a = figures_.find(anchor);
    if (m == figures_.end() || a == figures_.end() || a->second.value == 0)
        return {};
    auto format = [](const Figure& f) { return f.seconds ? FormatSeconds(f.value) : FormatValue(f.value); };
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f", m->second.value / a->second.value);
    return measured + " " + format(m->second) + ", anchor " + anchor + " " + format(a->second) + ", ratio " +
           ratio;
}

std::vector<std::string> FigureTable::RatioLines(const std::vector<Ratio>& ratios) const {
    std::vector<std::string> lines;
    auto add = [&lines](std::string line) {
        if (!line.empty())
            lines.push_back(std::move(line));
    };
    for (const Ratio& ratio : ratios) {
        const std::size_t star = ratio.measured.find('*');
        if (star == std::string::npos) {
            add(Line(ratio.measured, ratio.anchor));
            continue;
        }
        std::string wild;
        for (const std::string& name : order_)
            if (Match(ratio.measured, name, wild)) {
                std::string anchor = ratio.anchor;
                if (const std::size_t at = anchor.find('*'); at != std::string::npos)
                    anchor.replace(at, 1, wild);
                add(Line(name, anchor));
            }
    }
    return lines;
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0)
            continue;
        const std::string name = ShortName(run);
        table_.AddTime(name, run.real_accumulated_time / static_cast<double>(run.iterations));
        for (const auto& [counter, value] : run.counters)
            table_.AddValue(name + " " + counter, value.value);
    }
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    const std::vector<std::string> lines = table_.RatioLines(ratios_);
    if (lines.empty())
        return;
    std::ostream& out = GetOutputStream();
    out << "\n";
    for (const std::string& line : lines)
        out << line << "\n";
    out.flush();
}

int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
