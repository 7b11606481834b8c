#include "bench/ratio_reporter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

bench::FigureTable Table() {
    bench::FigureTable t;
    t.AddTime("Build/0", 0.002);
    t.AddTime("Build/1", 3.0);
    t.AddValue("Build/0 peak_MB", 12);
    t.AddTime("Reference/0", 0.001);
    t.AddTime("Reference/1", 1.5);
    t.AddValue("Reference/0 peak_MB", 4);
    t.AddTime("Idle", 0);
    return t;
}

TEST(FigureTable, PairsFiguresByNameAndByPattern) {
    const struct {
        bench::Ratio ratio;
        std::vector<std::string> lines;
    } cases[] = {
        {{"Build/0", "Reference/0"}, {"Build/0 2 ms, anchor Reference/0 1 ms, ratio 2.00, no goal"}},
        // The pattern takes each size, but not the counters named after the runs.
        {{"Build/*", "Reference/*"},
         {"Build/0 2 ms, anchor Reference/0 1 ms, ratio 2.00, no goal",
          "Build/1 3 s, anchor Reference/1 1.5 s, ratio 2.00, no goal"}},
        {{"Build/* peak_MB", "Reference/* peak_MB"},
         {"Build/0 peak_MB 12, anchor Reference/0 peak_MB 4, ratio 3.00, no goal"}},
        // One anchor for every match.
        {{"Build/*", "Reference/1"},
         {"Build/0 2 ms, anchor Reference/1 1.5 s, ratio 0.00, no goal",
          "Build/1 3 s, anchor Reference/1 1.5 s, ratio 2.00, no goal"}},
        // Runs left out by a filter, and an anchor of nothing, print nothing.
        {{"Build/2", "Reference/2"}, {}},
        {{"Build/0", "Idle"}, {}},
        {{"Missing/*", "Reference/*"}, {}},
        // Goals bound the ratio, or the figure itself when there is no anchor.
        {{"Build/0", "Reference/0", bench::AtMost(2)},
         {"Build/0 2 ms, anchor Reference/0 1 ms, ratio 2.00, goal \u2264 2x: holds"}},
        {{"Build/* peak_MB", "Reference/* peak_MB", bench::AtMost(2)},
         {"Build/0 peak_MB 12, anchor Reference/0 peak_MB 4, ratio 3.00, goal \u2264 2x: FALLS SHORT"}},
        {{"Build/0 peak_MB", "", bench::AtLeast(12)}, {"Build/0 peak_MB 12, goal \u2265 12: holds"}},
        {{"Build/0 peak_MB", "", bench::AtMost(0)}, {"Build/0 peak_MB 12, goal \u2264 0: FALLS SHORT"}},
        {{"Build/0 peak_MB", "Reference/0 peak_MB", bench::Between(2.5, 3.5)},
         {"Build/0 peak_MB 12, anchor Reference/0 peak_MB 4, ratio 3.00, goal 2.5 to 3.5x: holds"}},
        // A time on its own is bounded in seconds and said in its unit.
        {{"Build/0", "", bench::AtMost(0.016)}, {"Build/0 2 ms, goal \u2264 16 ms: holds"}},
    };
    const bench::FigureTable table = Table();
    for (const auto& c : cases)
        EXPECT_EQ(table.RatioLines({c.ratio}), c.lines) << c.ratio.measured << " / " << c.ratio.anchor;
}

// Rounds measured in separate processes: each process appends its figures, each round is judged on its
// own, and the pair's verdict is that of its median.
TEST(FigureTable, RoundsOfSeparateProcessesAreJudgedOnTheirMedian) {
    const std::vector<bench::Ratio> ratios = {{"Build/*", "Reference/*", bench::AtMost(2)},
                                              {"Build/0", "", bench::AtMost(0.0025)}};
    std::vector<bench::FigureTable> rounds;
    for (const double build : {0.0021, 0.0025, 0.0019}) {
        bench::FigureTable measured, anchor;
        measured.AddTime("Build/0", build);
        anchor.AddTime("Reference/0", 0.001);
        anchor.AddValue("Reference/0 peak_MB", 4); // a counter, with every digit of its value
        std::stringstream file;
        measured.Write(file);
        anchor.Write(file);
        ASSERT_TRUE(rounds.emplace_back().Read(file));
    }
    const std::vector<bench::RatioSummary> s = bench::Summarise(rounds, ratios);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].measured + "|" + s[0].anchor + "|" + s[0].min + "|" + s[0].median + "|" + s[0].verdict,
              "Build/0|Reference/0|1.90|2.10|FALLS SHORT");
    EXPECT_EQ(s[0].rounds, 3);
    EXPECT_EQ(s[1].min + "|" + s[1].median + "|" + s[1].goal.Text(s[1].measure) + "|" + s[1].verdict,
              "1.9 ms|2.1 ms|goal \u2264 2.5 ms|holds");

    // A round without the anchor counts for nothing; a damaged line is refused.
    rounds.emplace_back().AddTime("Build/0", 0.001);
    EXPECT_EQ(bench::Summarise(rounds, {ratios[0]})[0].rounds, 3);
    // Two goals on one pair keep their own verdicts.
    const std::vector<bench::RatioSummary> two =
        bench::Summarise(rounds, {ratios[0], {"Build/*", "Reference/*", bench::AtMost(2.5)}});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].verdict + "|" + two[1].verdict, "FALLS SHORT|holds");
    EXPECT_EQ(two[1].rounds, 3);
    std::stringstream damaged("Build/0\t0.002x\ts\n");
    EXPECT_FALSE(bench::FigureTable().Read(damaged));
}

} // namespace
