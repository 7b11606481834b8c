// The bind step timer's report.

#include "meshtools/weightkit/timer/bind_timer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using ZarnSDK::shapecoreBind::BindTimer;

// Overwrites the measured durations with the given ones before printing, so the text can be
// compared exactly. There must be no more durations than steps, since each one indexes steps().
std::string Report(BindTimer& timer, const std::vector<double>& elapsed) {
    for (size_t i = 0; i < elapsed.size(); ++i)
        const_cast<BindTimer::Step&>(timer.steps()[i]).elapsed = elapsed[i];
    std::ostringstream out;
    out << timer;
    return out.str();
}

TEST(BindTimer, ReportsStepsSubStepsAndTheirTotal) {
    BindTimer timer;
    EXPECT_EQ(timer.begin("Compute Octree"), 0);
    EXPECT_EQ(timer.begin("    Voxelizing volume boundary"), 1);
    timer.end(7);
    timer.end(-1);
    // The longest name has 30 characters, so the column is 33 wide: 14 + 19 for the first step, 9
    // + 24 for the total. The indented step's 0.25 stays out of the sum.
    EXPECT_EQ(Report(timer, {1.5, 0.25}), std::string("Compute Octree") + std::string(19, ' ') + "1.5\n" +
                                              "    Voxelizing volume boundary   \t0.25\n" + "Total (s)" +
                                              std::string(24, ' ') + "1.5");
    timer.reset();
    EXPECT_EQ(Report(timer, {}), "Total (s)   0");
    EXPECT_EQ(timer.begin(""), 0);
    timer.end(0);
    EXPECT_GE(timer.steps()[0].elapsed, 0.0);
    EXPECT_NO_THROW(Report(timer, {0.0}));
    EXPECT_EQ(Report(timer, {2.0}), std::string(12, ' ') + "2\nTotal (s)   2");
}

} // namespace
