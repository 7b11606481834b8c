/*
 * Records named steps with a steady clock and prints them as a left-aligned table with a total.
 * begin hands out a position in the step list, which end uses to find the start time and store the
 * duration.
 */
#include "meshtools/weightkit/timer/bind_timer.h"

#include <algorithm>
#include <iomanip>

namespace ZarnSDK::shapecoreBind {

std::int32_t BindTimer::begin(const std::string& name) {
    steps_.push_back({name, 0.0, std::chrono::steady_clock::now()});
    return static_cast<std::int32_t>(steps_.size() - 1);
}

void BindTimer::end(std::int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= steps_.size())
        return;
    Step& step = steps_[static_cast<size_t>(index)];
    // Ending a step again measures anew from the same start.
    step.elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - step.start).count();
}

std::ostream& operator<<(std::ostream& out, const BindTimer& timer) {
    static const std::string total = "Total (s)";
    size_t longest = total.size();
    for (const auto& step : timer.steps())
        longest = std::max(longest, step.name.size());
    // Three spaces follow the longest name: with only the 9-character total, the column is 12
    // wide.
    const int width = static_cast<int>(longest + 3);
    out << std::left << std::setprecision(3);
    double sum = 0.0;
    for (const auto& step : timer.steps()) {
        const bool sub = !step.name.empty() && step.name[0] == ' ';
        out << std::setw(width) << step.name;
        if (sub)
            out << '\t';
        else
            sum += step.elapsed;
        out << step.elapsed << '\n';
    }
    out << std::setw(width) << total << sum;
    return out;
}

} // namespace ZarnSDK::shapecoreBind
