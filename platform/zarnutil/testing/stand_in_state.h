#pragma once
// For the stand-ins of outside libraries that tests drive: the library reads what to answer from a JSON
// state file that the test writes, and appends each call it gets to a call log beside it. The state file
// is the one named by the library's environment variable, else "<library stem>.json" beside the library;
// the log is the state file's path with ".calls" added. Header-only; link nlohmann_json.

#include <dlfcn.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace zarn_testing {

class StandInState {
public:
    // `anchor`: any address inside the stand-in library, to find the folder it was loaded from.
    StandInState(const char* environmentVariable, const void* anchor) {
        if (const char* named = std::getenv(environmentVariable); named && *named) {
            path_ = named;
        } else {
            Dl_info info{};
            if (::dladdr(anchor, &info) && info.dli_fname)
                path_ = std::filesystem::path(info.dli_fname).replace_extension(".json");
        }
    }

    // The state as the file holds it now; an empty object when there is none or it is not JSON.
    nlohmann::json Read() const {
        std::ifstream in(path_);
        if (!in)
            return nlohmann::json::object();
        nlohmann::json state = nlohmann::json::parse(in, nullptr, false);
        return state.is_object() ? state : nlohmann::json::object();
    }

    // Appends one line to the call log (from any thread).
    void Record(const std::string& call) {
        std::lock_guard lock(mutex_);
        std::ofstream(path_.string() + ".calls", std::ios::app) << call << '\n';
    }

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::mutex mutex_;
};

// The test's side: the calls a stand-in recorded for the state file `state`, one per line of its log.
inline std::vector<std::string> RecordedCalls(const std::filesystem::path& state) {
    std::vector<std::string> calls;
    std::ifstream in(state.string() + ".calls");
    for (std::string line; std::getline(in, line);)
        calls.push_back(line);
    return calls;
}

} // namespace zarn_testing
