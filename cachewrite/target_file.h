#pragma once
// The file one export writes: a temporary file in the target's folder, renamed onto the target once
// the archive is complete, and removed otherwise, so that a failed export leaves the old file byte for
// byte. While the export runs, the target (when it exists) is locked against other writers.

#include <filesystem>
#include <string>

namespace cachewrite {

class TargetFile {
public:
    enum class Problem { None, Locked, Other };

    TargetFile() = default;
    ~TargetFile(); // removes a temporary file that was not committed
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    // Checks that the target is not locked by another program (an exclusive advisory lock, flock)
    // and makes the temporary file. On failure `Problem()` says why and `Error()` gives the reason.
    bool Open(const std::filesystem::path& target);
    // The temporary file the archive goes to.
    const std::filesystem::path& WritePath() const { return temp_; }
    // Moves the temporary file onto the target; false with the reason in `Error()`.
    bool Commit();
    // Removes the temporary file.
    void Discard();

    enum Problem GetProblem() const { return problem_; }
    const std::string& Error() const { return error_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int lockFd_ = -1;
    enum Problem problem_ = Problem::None;
    std::string error_;
};

} // namespace cachewrite
