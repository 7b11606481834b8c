/*
 * Collects a time for each benchmark run and a value for each of its counters, then judges chosen
 * pairs of them against goals. During a run the reporter fills a FigureTable, and at the end it
 * appends the table to a figures file if one is named and prints a line for each pair found. With
 * figures files from earlier processes, one table is read per round and the pairs are summarised
 * over the rounds without running anything. Both paths get their pairs from FigureTable::Results,
 * so names, wildcards and goals mean the same in each. Figures are matched by name alone, which
 * makes the naming in ShortName and ReportRuns part of the contract with the ratio lists.
 */
#include "bench/ratio_reporter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <sstream>
#include <string_view>

namespace bench {

namespace {

// Seconds in the unit that keeps three or four digits before the point.
std::string FormatSeconds(double seconds) {
    static const struct {
        double scale;
        const char* unit;
    } kUnits[] = {{1, "s"}, {1e3, "ms"}, {1e6, "us"}, {1e9, "ns"}};
    // Units go from large to small and the first that gives at least 1 is taken: 0.0125 s is below
    // 1 s but gives "12.5 ms". Nanoseconds accept whatever is left, so zero reads "0 ns" and the
    // return after the loop is not reached.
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

std::string FormatRatio(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string Format(Measure measure, double value) {
    switch (measure) {
    case Measure::Ratio:
        return FormatRatio(value);
    case Measure::Time:
        return FormatSeconds(value);
    case Measure::Value:
        break;
    }
    return FormatValue(value);
}

// Every digit a double needs to be read back as itself.
std::string FormatExact(double value) {
    char text[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // independent of the locale. It adds no terminating null, so the string is built from the end
    // pointer.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// The text "*" stands for in pattern when it yields name, or nothing when it does not.
bool Match(const std::string& pattern, const std::string& name, std::string& wild) {
    // The pattern must contain a "*"; Results checks that before calling.
    const std::size_t star = pattern.find('*');
    const std::size_t tail = pattern.size() - star - 1;
    // The name must be longer than the pattern without its star, so the star stands for at least
    // one character and the two fixed ends cannot overlap. This test comes first because the tail
    // comparison subtracts from the name's size.
    if (name.size() <= pattern.size() - 1 || name.compare(0, star, pattern, 0, star) != 0 ||
        name.compare(name.size() - tail, tail, pattern, star + 1, tail) != 0)
        return false;
    wild = name.substr(star, name.size() - star - tail);
    return wild.find(' ') == std::string::npos;
}

std::string ShortName(const benchmark::BenchmarkReporter::Run& run) {
    // Only the function and its arguments are used. The library's full name also carries settings
    // such as a fixed iteration count, which would keep a plain name in a ratio list from
    // matching.
    const auto& name = run.run_name;
    return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
}

// A figure named without a counter is a run's time.
Measure MeasureOf(const Ratio& ratio) {
    // Used for listing goals before anything has run, so the kind is read from the name; Result
    // goes by the recorded figure instead.
    if (!ratio.anchor.empty())
        return Measure::Ratio;
    return ratio.measured.find(' ') == std::string::npos ? Measure::Time : Measure::Value;
}

std::vector<std::string> Split(std::string_view text, char at) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(at, start);
        // Empty parts are kept, so "a,,b" gives three and an empty text gives one. At the last
        // part end is npos, and substr cuts the oversized count to what remains.
        parts.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

void FigureTable::AddTime(const std::string& name, double seconds) {
    Add(name, {seconds, true});
}

void FigureTable::AddValue(const std::string& name, double value) {
    Add(name, {value, false});
}

void FigureTable::Add(const std::string& name, Figure figure) {
    // A repeated name replaces the earlier figure but keeps its first place in the order. Both
    // members therefore hold the same names, which Write relies on when it calls at().
    if (figures_.insert_or_assign(name, figure).second)
        order_.push_back(name);
}

void FigureTable::Write(std::ostream& out) const {
    for (const std::string& name : order_) {
        const Figure& f = figures_.at(name);
        out << name << '\t' << FormatExact(f.value) << '\t' << (f.seconds ? 's' : 'v') << '\n';
    }
}

bool FigureTable::Read(std::istream& in) {
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        const std::vector<std::string> fields = Split(line, '\t');
        double value = 0;
        // Stops at the first malformed line; the figures of the lines before it stay in the table.
        if (fields.size() != 3 || fields[0].empty() || (fields[2] != "s" && fields[2] != "v"))
            return false;
        const std::string& text = fields[1];
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The number must fill the whole field: "1.5x" parses as 1.5 but leaves the x, so the line
        // is refused.
        if (error != std::errc() || end != text.data() + text.size())
            return false;
        Add(fields[0], {value, fields[2] == "s"});
    }
    return true;
}

bool Goal::Holds(double value) const {
    // Bounds are inclusive: a ratio of exactly 2 holds for AtMost(2). Without a goal every value
    // holds.
    switch (kind) {
    case Kind::AtMost:
        return value <= bound;
    case Kind::AtLeast:
        return value >= bound;
    case Kind::Between:
        return value >= bound && value <= upper;
    case Kind::None:
        break;
    }
    return true;
}

std::string Goal::Text(Measure measure) const {
    const auto number = [&](double v) {
        return measure == Measure::Time ? FormatSeconds(v)
                                        : FormatValue(v) + (measure == Measure::Ratio ? "x" : "");
    };
    switch (kind) {
    case Kind::AtMost:
        return "goal \u2264 " + number(bound);
    case Kind::AtLeast:
        return "goal \u2265 " + number(bound);
    case Kind::Between:
        // A ratio range carries its "x" only once, after the upper bound, while each time carries
        // its own unit because the two may differ, as in "900 us to 1.2 ms".
        return "goal " + (measure == Measure::Time ? FormatSeconds(bound) : FormatValue(bound)) + " to " +
               number(upper);
    case Kind::None:
        break;
    }
    return "no goal";
}

std::string Goal::Verdict(double value) const {
    if (kind == Kind::None)
        return {};
    return Holds(value) ? "holds" : "FALLS SHORT";
}

bool FigureTable::Result(const std::string& measured, const std::string& anchor, const Goal& goal,
                         RatioResult& result) const {
    // Answers false when a figure is missing, as when a filter ran only one side, or when the
    // anchor is zero and no ratio exists. The caller must then ignore result, which may be partly
    // filled.
    const auto m = figures_.find(measured);
    if (m == figures_.end())
        return false;
    auto format = [](const Figure& f) { return f.seconds ? FormatSeconds(f.value) : FormatValue(f.value); };
    const Measure measure =
        anchor.empty() ? (m->second.seconds ? Measure::Time : Measure::Value) : Measure::Ratio;
    // Assigns every field, because Results passes the same object for one pair after another. The
    // value starts as the figure itself and becomes the ratio only if there is an anchor.
    result = {measured, anchor, m->second.value, measure, goal, true, measured + " " + format(m->second)};
    if (!anchor.empty()) {
        const auto a = figures_.find(anchor);
        if (a == figures_.end() || a->second.value == 0)
            return false;
        // For example, 30 ms against 12.5 ms gives 2.4, printed as "ratio 2.40".
        result.value = m->second.value / a->second.value;
        result.line +=
            ", anchor " + anchor + " " + format(a->second) + ", ratio " + FormatRatio(result.value);
    }
    result.holds = goal.Holds(result.value);
    result.line += ", " + goal.Text(measure);
    if (goal.kind != Goal::Kind::None)
        result.line += ": " + goal.Verdict(result.value);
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

std::vector<RatioSummary> Summarise(const std::vector<FigureTable>& rounds,
                                    const std::vector<Ratio>& ratios) {
    struct Pair {
        RatioResult first;
        std::vector<double> values;
    };
    std::vector<Pair> pairs;
    for (const FigureTable& round : rounds)
        for (RatioResult& result : round.Results(ratios)) {
            // One pair may carry two goals (say ≤ 1x and ≤ 1.5x): each is summarised apart.
            auto same = [&](const Pair& p) {
                // Goals are compared by their printed text, which serves as part of the pair's
                // identity.
                return p.first.measured == result.measured && p.first.anchor == result.anchor &&
                       p.first.goal.Text(p.first.measure) == result.goal.Text(result.measure);
            };
            auto found = std::find_if(pairs.begin(), pairs.end(), same);
            // The first round that has the pair creates its entry, and later rounds only append
            // their value. insert returns an iterator into the vector as it is after any
            // reallocation.
            if (found == pairs.end())
                found = pairs.insert(pairs.end(), {result, {}});
            found->values.push_back(result.value);
        }
    std::vector<RatioSummary> summaries;
    for (Pair& p : pairs) {
        std::vector<double>& v = p.values;
        std::sort(v.begin(), v.end());
        const std::size_t half = v.size() / 2;
        // With values 1.8, 2.0 and 2.6 the median is 2.0; with 1, 2, 3 and 5 it is 2.5. The list
        // is never empty, since each entry receives a value as soon as it is made.
        const double median = v.size() % 2 ? v[half] : (v[half - 1] + v[half]) / 2;
        const Measure measure = p.first.measure;
        summaries.push_back({p.first.measured, p.first.anchor, Format(measure, v.front()),
                             Format(measure, median), p.first.goal, measure, p.first.goal.Verdict(median),
                             int(v.size())});
    }
    return summaries;
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // Aggregates such as a mean share the run's short name and would overwrite its figure.
        // Failed runs are left out too, so their pairs are not judged, but the console below still
        // shows them all.
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0)
            continue;
        const std::string name = ShortName(run);
        // The accumulated time is the total over all iterations: 0.6 s over 3 iterations is stored
        // as 0.2 s.
        table_.AddTime(name, run.real_accumulated_time / static_cast<double>(run.iterations));
        for (const auto& [counter, value] : run.counters)
            table_.AddValue(name + " " + counter, value.value);
    }
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    if (const char* path = std::getenv("ZARN_BENCH_FIGURES"); path && *path) {
        // Opened for appending, so several processes can fill one round. This comes before the
        // test for results, so a program that completes no pair itself still hands over its
        // figures.
        std::ofstream file(path, std::ios::app);
        table_.Write(file);
    }
    const std::vector<RatioResult> results = table_.Results(ratios_);
    if (results.empty())
        return;
    std::ostream& out = GetOutputStream();
    out << "\n";
    for (const RatioResult& result : results)
        out << result.line << "\n";
    out.flush();
}

namespace {

int PrintSummaries(const std::string& files, const std::vector<Ratio>& ratios) {
    std::vector<FigureTable> rounds;
    for (const std::string& path : Split(files, ',')) {
        std::ifstream in(path);
        FigureTable& round = rounds.emplace_back();
        // Every file is read before anything is printed, so a bad one leaves standard output empty
        // and ends with status 2. The reference is used only within this pass, as the next
        // emplace_back may move the tables.
        if (!in || !round.Read(in)) {
            std::fprintf(stderr, "cannot read the figures of %s\n", path.c_str());
            return 2;
        }
    }
    for (const RatioSummary& s : Summarise(rounds, ratios))
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%d\n", s.measured.c_str(), s.anchor.c_str(), s.min.c_str(),
                    s.median.c_str(), s.goal.Text(s.measure).c_str(), s.verdict.c_str(), s.rounds);
    return 0;
}

} // namespace

int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios) {
    // These options are handled before the library sees the command line, and the first one found
    // ends the program.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--list_ratios") {
            for (const Ratio& r : ratios)
                std::printf("%s\t%s\t%s\n", r.measured.c_str(), r.anchor.c_str(),
                            r.goal.Text(MeasureOf(r)).c_str());
            return 0;
        }
        if (constexpr std::string_view kFrom = "--ratios_from="; arg.substr(0, kFrom.size()) == kFrom)
            return PrintSummaries(std::string(arg.substr(kFrom.size())), ratios);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A goal that falls short does not change the exit status; the verdict is only in the printed
    // text.
    return 0;
}

} // namespace bench
