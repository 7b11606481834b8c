#pragma once
// Per-source trace levels and the trace lines written under them. A line is built whole in memory and
// written with one call, so lines of different threads never mix. Levels live until process exit.

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <ostream>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace Corvane {

class LgTrace {
public:
    class Level {
    public:
        virtual ~Level() = default;
        virtual const char* getName() const = 0;
        virtual bool isEnabled() const = 0;
        virtual std::vector<std::string> getFiles() const = 0;
    };

    virtual ~LgTrace() = default;

    // True when tracing is on and the level's own switch is on.
    static bool isEnabled(const Level* level);

    void printHeader(std::ostream& out, std::string_view file, int line);
    std::ostream& beginPrint(std::ostream& out, std::string_view file, int line);
    void printEntering(std::ostream& out, std::string_view file, int line, std::string_view functionName);
    void printExiting(std::ostream& out, std::string_view file, int line);

private:
    int m_depth = 0;
};

class LgTraceLevel final : public LgTrace::Level {
public:
    explicit LgTraceLevel(std::string name) : m_name(std::move(name)) {}

    const char* getName() const override { return m_name.c_str(); }
    bool isEnabled() const override { return m_enabled.load(std::memory_order_relaxed); }
    std::vector<std::string> getFiles() const override;

    void setEnabled(bool on) { m_enabled.store(on, std::memory_order_relaxed); }
    void addFile(std::string_view file); // keeps a copy

private:
    std::string m_name;
    std::atomic<bool> m_enabled{false};
    mutable std::mutex m_filesMutex;
    std::vector<std::string> m_files;
};

// The sink of finished trace lines. Constructing one with a higher priority than the installed one
// makes it the process manager; destroying the process manager hands the role back to the default.
class LgTraceManager {
public:
    explicit LgTraceManager(int priority);
    virtual ~LgTraceManager();
    LgTraceManager(const LgTraceManager&) = delete;
    LgTraceManager& operator=(const LgTraceManager&) = delete;

    virtual LgTrace& getTrace() = 0;           // the calling thread's tracer
    virtual void print(std::string_view text); // writes one finished text to the trace output
    virtual const char* getProcessIdText() const = 0;

    int priority() const { return m_priority; }

    static LgTraceManager& instance();

private:
    int m_priority;
};

// Brackets a traced call with an entering and an exiting line when its level is on.
class LgTraceScope {
public:
    LgTraceScope(LgTrace& tracer, const LgTrace::Level* level, std::string_view functionName,
                 std::string_view file, int line);
    ~LgTraceScope();
    LgTraceScope(const LgTraceScope&) = delete;
    LgTraceScope& operator=(const LgTraceScope&) = delete;

private:
    LgTrace& m_tracer;
    std::string m_file;
    int m_line;
    bool m_enabled;
};

LgTraceLevel* registerTraceLevel(const char* name, const char* file);
LgTraceLevel* mainTraceLevel();
void showTraceLevel(LgTrace::Level& level);
void hideTraceLevel(LgTrace::Level& level);
void applyTraceOptions(const char* text);
std::vector<LgTraceLevel*> getAllTraceLevels();

std::string shortenSourcePath(std::string_view path, int components);
std::string formatTraceMessage(const char* format, va_list args);
std::string expandTraceFileName(std::string_view text);
void printRegisteredLevels(std::ostream& out);

// The first text piece of a trace line; carries the caller's source position.
struct TraceText {
    TraceText(const char* text, std::source_location where = std::source_location::current())
        : text(text), where(where) {}
    const char* text;
    std::source_location where;
};

// Writes one "| " line made of the pieces when the level is on.
template <class... Parts>
void traceLine(const LgTrace::Level* level, TraceText first, const Parts&... rest) {
    if (!LgTrace::isEnabled(level))
        return;
    LgTraceManager& manager = LgTraceManager::instance();
    std::ostringstream line;
    manager.getTrace().beginPrint(line, first.where.file_name(), static_cast<int>(first.where.line()))
        << first.text;
    ((line << rest), ...);
    line << '\n';
    manager.print(line.view());
}

} // namespace Corvane
