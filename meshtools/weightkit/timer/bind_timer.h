#pragma once
// Wall-clock durations of the named steps of one binding run, written as a small table. Each run has
// a timer of its own, so runs on two threads do not share one.

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace ZarnSDK::shapecoreBind {

class BindTimer {
public:
    void reset() { steps_.clear(); }
    // The index of the new step.
    std::int32_t begin(const std::string& name);
    // An index that begin never returned is ignored.
    void end(std::int32_t index);

    struct Step {
        std::string name;
        double elapsed = 0.0; // seconds, 0 until the step ends
        std::chrono::steady_clock::time_point start;
    };
    const std::vector<Step>& steps() const { return steps_; }

private:
    std::vector<Step> steps_;
};

// Names that begin with a space are sub-steps: shown after a tab and left out of the total.
std::ostream& operator<<(std::ostream& out, const BindTimer& timer);

// Times one step for as long as it lives.
class ScopedStep {
public:
    ScopedStep(BindTimer& timer, const std::string& name) : timer_(timer), index_(timer.begin(name)) {}
    ~ScopedStep() { timer_.end(index_); }
    ScopedStep(const ScopedStep&) = delete;
    ScopedStep& operator=(const ScopedStep&) = delete;

private:
    BindTimer& timer_;
    std::int32_t index_;
};

} // namespace ZarnSDK::shapecoreBind
