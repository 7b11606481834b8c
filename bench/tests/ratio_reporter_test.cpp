#include "bench/ratio_reporter.h"

#include <gtest/gtest.h>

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
    };
    const bench::FigureTable table = Table();
    for (const auto& c : cases)
        EXPECT_EQ(table.RatioLines({c.ratio}), c.lines) << c.ratio.measured << " / " << c.ratio.anchor;
}

} // namespace
