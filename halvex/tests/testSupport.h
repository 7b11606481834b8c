#pragma once
// Helpers shared by the link hub's tests: the log seen by a client, trace lines written to a file,
// temporary folders and child processes.

#include "halvex/include/halvexApi.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace halvex_test {

struct LogMessage {
    Halvex_Log_MessageType level;
    std::string text;
};

// Installs a logging callback that keeps every message, for its own lifetime.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogMessage> messages() const;
    std::vector<std::string> texts() const;
    void clear();

private:
    static void receive(void* self, Halvex_Log_MessageType level, const char* text);
    mutable std::mutex m_mutex;
    std::vector<LogMessage> m_messages;
};

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Sends the trace to a file and switches the given levels on, for its own lifetime.
class TraceCapture {
public:
    explicit TraceCapture(const std::string& levels = "HalvexApi");
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // The texts of the "| " lines written so far (lines without header fields, at most two deep).
    std::vector<std::string> printLines() const;
    std::string text() const;

private:
    TempDir m_dir;
    std::filesystem::path m_file;
};

std::string readFile(const std::filesystem::path& path);

struct ChildResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program with extra environment entries (name=value) in the given folder.
ChildResult runChild(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                     const std::filesystem::path& workingDir = {});

std::vector<std::string> splitLines(const std::string& text);

// Link callbacks that do nothing, for registrations whose calls a test does not look at.
namespace noop {
inline void event(void*, HalvexLinkId, Halvex_AppLink_Event) {}
inline void otherEvent(void*, HalvexLinkId, Halvex_AppLink_Event) {}
inline void message(void*, HalvexLinkId, const void*, uint64_t) {}
inline void feedback(void*, HalvexLinkId, const char*) {}
inline void started(void*, HalvexLinkId) {}
} // namespace noop

} // namespace halvex_test
