#pragma once
// Process-wide state of the trace module: options, levels, path patterns, the output and the
// installed trace manager. Created on first use and kept until process exit, so tracing stays safe
// from static destructors and from threads that outlive the library's users.

#include "halvex/hub/src/logging/lgTrace.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Corvane::trace {

// Where finished lines go: standard output, standard error or a file opened at the first write.
class TraceOutput {
    struct Key {};

public:
    // "debug" writes to standard error, an empty name to standard output, anything else to that file.
    static std::shared_ptr<TraceOutput> create(const std::string& outfile);

    TraceOutput(Key, std::string fileName, FILE* stream)
        : m_fileName(std::move(fileName)), m_stream(stream) {}

    void write(std::string_view text);

private:
    FILE* stream();

    std::string m_fileName;
    std::once_flag m_opened;
    FILE* m_stream;
    std::unique_ptr<FILE, int (*)(FILE*)> m_file{nullptr, &std::fclose};
};

// Level names, and option words, are one when their first seven characters agree.
constexpr size_t kNameLength = 7;
struct LevelNameLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::strncmp(a.c_str(), b.c_str(), kNameLength) < 0;
    }
};

enum class NewLevels { Leave = 0, Show = 1, Hide = 2 };

struct TraceOptions {
    std::atomic<bool> on{true};
    std::atomic<bool> line{false};
    std::atomic<bool> pid{false};
    std::atomic<bool> tid{false};
    std::atomic<bool> time{false};
    std::atomic<int> fndirs{0};
    std::atomic<int> fnwidth{20};
    std::atomic<bool> printlevels{false};
    std::atomic<bool> writeprotect{false};
    // The rest is guarded by the registry's mutex.
    NewLevels newLevels = NewLevels::Leave;
    std::string outfile;
    std::shared_ptr<TraceOutput> output;
    std::map<std::string, std::unique_ptr<LgTraceLevel>, LevelNameLess> levels;
};

struct TraceRegistry {
    TraceRegistry(); // resets the options, then applies HVX_TRACE_OPTIONS

    std::mutex mutex;
    TraceOptions options;
    std::vector<std::string> showPaths;
    std::vector<std::string> hidePaths;
    std::atomic<LgTraceManager*> processManager{nullptr};
    std::atomic<bool> firstLine{true};
};

TraceRegistry& traceRegistry();

// The output of the current options, created from the outfile when there is none yet.
std::shared_ptr<TraceOutput> currentOutput();

// Parses an option text into the registry's options; the caller holds the registry's mutex.
void parseTraceOptionsLocked(TraceRegistry& registry, const char* text);

// Manager installation by priority, and the hand-back to the default manager.
void offerTraceManager(LgTraceManager& manager);
void withdrawTraceManager(LgTraceManager& manager);
LgTraceManager& defaultTraceManager();

} // namespace Corvane::trace
