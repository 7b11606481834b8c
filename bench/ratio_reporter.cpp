#include "bench/ratio_reporter.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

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

// Every digit a double needs to be read back as itself.
std::string FormatExact(double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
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

bool Goal::Holds(double value) const {
    switch (kind) {
    case Kind::AtMost:
        return value <= bound;
    case Kind::AtLeast:
        return value >= bound;
    case Kind::None:
        break;
    }
    return true;
}

std::string Goal::Text(bool ratio) const {
    if (kind == Kind::None)
        return "no goal";
    return std::string("goal ") + (kind == Kind::AtMost ? "\u2264 " : "\u2265 ") + FormatValue(bound) +
           (ratio ? "x" : "");
}

bool FigureTable::Result(const std::string& measured, const std::string& anchor, const Goal& goal,
                         RatioResult& result) const {
    const auto m = figures_.find(measured);
    if (m == figures_.end())
        return false;
    auto format = [](const Figure& f) { return f.seconds ? FormatSeconds(f.value) : FormatValue(f.value); };
    result = {measured, anchor, m->second.value, goal, true, measured + " " + format(m->second)};
    if (!anchor.empty()) {
        const auto a = figures_.find(anchor);
        if (a == figures_.end() || a->second.value == 0)
            return false;
        result.value = m->second.value / a->second.value;
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f", result.value);
        result.line += ", anchor " + anchor + " " + format(a->second) + ", ratio " + ratio;
    }
    result.holds = goal.Holds(result.value);
    result.line += ", " + goal.Text(!anchor.empty());
    if (goal.kind != Goal::Kind::None)
        result.line += result.holds ? ": holds" : ": FALLS SHORT";
    return true;
}

std::vector<RatioResult> FigureTable::Results(const std::vector<Ratio>& ratios) const {
    std::vector<RatioResult> results;
    RatioResult result;
    for (const Ratio& ratio : ratios) {
        const std::size_t star = ratio.measured.find('*');
        if (star == std::string::npos) {
            if (Result(ratio.measured, ratio.anchor, ratio.goal, result))
                results.push_back(result);
            continue;
        }
        std::string wild;
        for (const std::string& name : order_)
            if (Match(ratio.measured, name, wild)) {
                std::string anchor = ratio.anchor;
                if (const std::size_t at = anchor.find('*'); at != std::string::npos)
                    anchor.replace(at, 1, wild);
                if (Result(name, anchor, ratio.goal, result))
                    results.push_back(result);
            }
    }
    return results;
}

std::vector<std::string> FigureTable::RatioLines(const std::vector<Ratio>& ratios) const {
    std::vector<std::string> lines;
    for (RatioResult& result : Results(ratios))
        lines.push_back(std::move(result.line));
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
    const std::vector<RatioResult> results = table_.Results(ratios_);
    if (results.empty())
        return;
    std::ostream& out = GetOutputStream();
    out << "\n";
    for (const RatioResult& result : results)
        out << result.line << "\n";
    out.flush();
    if (const char* path = std::getenv("ZARN_BENCH_RESULTS"); path && *path) {
        std::ofstream file(path, std::ios::app);
        for (const RatioResult& r : results)
            file << r.measured << '\t' << r.anchor << '\t' << FormatExact(r.value) << '\t'
                 << r.goal.Text(!r.anchor.empty()) << '\t'
                 << (r.goal.kind == Goal::Kind::None ? ""
                     : r.holds                       ? "holds"
                                                     : "FALLS SHORT")
                 << '\n';
    }
}

int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--list_ratios") {
            for (const Ratio& r : ratios)
                std::printf("%s\t%s\t%s\n", r.measured.c_str(), r.anchor.c_str(),
                            r.goal.Text(!r.anchor.empty()).c_str());
            return 0;
        }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
