/*
 * Builds trace lines in memory and hands them to the installed trace manager, whose default
 * implementation writes to the current trace output. Code reaches the manager through instance(),
 * which installs the default when the role is vacant, and takes from it a tracer that holds the
 * calling thread's indentation depth. A scope raises that depth with its entering line and lowers
 * it with its exiting line, so the two must stay paired even when output fails. Switches and
 * options come from the shared registry and are read without its mutex.
 */
#include "halvex/hub/src/logging/lgTrace.h"

#include "halvex/hub/src/logging/neverDestroyed.h"
#include "halvex/hub/src/logging/traceRegistry.h"
#include "halvex/hub/src/logging/traceTime.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace Corvane {

namespace {

class ThreadedTraceManager final : public LgTraceManager {
public:
    // Priority 0 lets a manager with a higher priority take over the role.
    ThreadedTraceManager() : LgTraceManager(0), m_processIdText(std::to_string(::getpid())) {}

    LgTrace& getTrace() override {
        // One tracer per thread keeps the depth of nested calls apart without locking.
        thread_local LgTrace tracer;
        return tracer;
    }
    const char* getProcessIdText() const override { return m_processIdText.c_str(); }

private:
    std::string m_processIdText;
};

// Depth characters: a space, then "|" at every odd position after the first.
void printIndentation(std::ostream& out, int depth) {
    // Depth 4 gives two spaces, a bar and a space.
    for (int k = 1; k <= depth; ++k)
        out << (k > 1 && k % 2 == 1 ? '|' : ' ');
}

} // namespace

namespace trace {

LgTraceManager& defaultTraceManager() {
    static NeverDestroyed<ThreadedTraceManager> manager;
    return manager.get();
}

} // namespace trace

bool LgTrace::isEnabled(const Level* level) {
    return level && trace::traceRegistry().options.on.load(std::memory_order_relaxed) && level->isEnabled();
}

void LgTrace::printHeader(std::ostream& out, std::string_view file, int line) {
    trace::TraceRegistry& registry = trace::traceRegistry();
    const trace::TraceOptions& o = registry.options;
    // The exchange lets one thread alone print the banner. The level list locks the registry's
    // mutex, so a header must not be printed while holding it.
    if (registry.firstLine.exchange(false)) {
        out << "Started on " << trace::bannerTimeText() << '\n';
        if (o.printlevels)
            printRegisteredLevels(out);
    }
    char field[64];
    if (o.time)
        out << '[' << trace::timeOfDayText() << "] ";
    if (o.pid) {
        std::snprintf(field, sizeof field, "%-10s", LgTraceManager::instance().getProcessIdText());
        out << field;
    }
    if (o.tid) {
        std::snprintf(field, sizeof field, "(0x%010lx) ", static_cast<unsigned long>(::gettid()));
        out << field;
    }
    if (o.line) {
        const auto width = static_cast<size_t>(o.fnwidth.load());
        // The added 1 stands for the file name itself: with fndirs 0 only that name is shown, with
        // 1 its directory too. The resize then pads or cuts the text to the column width.
        std::string column = shortenSourcePath(file, o.fndirs + 1);
        column.resize(width, ' ');
        std::snprintf(field, sizeof field, " (%4d) ", line);
        out << column << field;
    }
    printIndentation(out, m_depth);
}

std::ostream& LgTrace::beginPrint(std::ostream& out, std::string_view file, int line) {
    printHeader(out, file, line);
    return out << "| ";
}

void LgTrace::printEntering(std::ostream& out, std::string_view file, int line,
                            std::string_view functionName) {
    printHeader(out, file, line);
    out << "+ " << functionName << '\n';
    // Raised after the header, so the entering line keeps the caller's indentation and only what
    // follows moves in.
    m_depth += 2;
}

void LgTrace::printExiting(std::ostream& out, std::string_view file, int line) {
    // Runs after the header is printed and also when printing throws, so the depth taken by the
    // entering line is given back either way.
    struct Unindent {
        int& depth;
        ~Unindent() { depth -= 2; }
    } unindent{m_depth};
    printHeader(out, file, line);
    out << "/\n";
}

std::vector<std::string> LgTraceLevel::getFiles() const {
    std::lock_guard lock(m_filesMutex);
    return m_files;
}

void LgTraceLevel::addFile(std::string_view file) {
    std::lock_guard lock(m_filesMutex);
    m_files.emplace_back(file);
}

LgTraceManager::LgTraceManager(int priority) : m_priority(priority) {
    trace::offerTraceManager(*this);
}

LgTraceManager::~LgTraceManager() {
    trace::withdrawTraceManager(*this);
}

void LgTraceManager::print(std::string_view text) {
    // The returned shared pointer keeps this output alive through the write even if an option
    // replaces it meanwhile.
    trace::currentOutput()->write(text);
}

LgTraceLevel* mainTraceLevel() {
    static LgTraceLevel* const level = registerTraceLevel("Main", __FILE__);
    return level;
}

LgTraceManager& LgTraceManager::instance() {
    std::atomic<LgTraceManager*>& installed = trace::traceRegistry().processManager;
    if (LgTraceManager* manager = installed.load(std::memory_order_acquire))
        return *manager;
    mainTraceLevel();
    LgTraceManager* manager;
    // Repeats because another thread may withdraw the manager between the offer and the next load.
    while (!(manager = installed.load(std::memory_order_acquire)))
        trace::offerTraceManager(trace::defaultTraceManager());
    return *manager;
}

LgTraceScope::LgTraceScope(LgTrace& tracer, const LgTrace::Level* level, std::string_view functionName,
                           std::string_view file, int line)
    : m_tracer(tracer), m_file(file), m_line(line), m_enabled(LgTrace::isEnabled(level)) {
    if (!m_enabled)
        return;
    // A trace that cannot be written must not break the traced call.
    std::ostringstream text;
    try {
        m_tracer.printEntering(text, m_file, m_line, functionName);
    } catch (...) {
        m_enabled = false; // depth unchanged: no exiting line either
        return;
    }
    // A failed print leaves the scope enabled: the depth is already raised and the destructor has
    // to lower it.
    try {
        LgTraceManager::instance().print(text.view());
    } catch (...) {
    }
}

LgTraceScope::~LgTraceScope() {
    if (!m_enabled)
        return;
    try {
        std::ostringstream text;
        m_tracer.printExiting(text, m_file, m_line);
        LgTraceManager::instance().print(text.view());
    } catch (...) {
    }
}

std::string shortenSourcePath(std::string_view path, int components) {
    size_t start = path.size();
    for (int k = 0; k < components; ++k) {
        // Each round moves start back by one slash. For "a/b/c.cpp" and 2 components it goes from
        // 9 to 3 to 1, giving "b/c.cpp"; a path with too few slashes comes back whole.
        const size_t slash = start == 0 ? std::string_view::npos : path.rfind('/', start - 1);
        if (slash == std::string_view::npos)
            return std::string(path);
        start = slash;
    }
    return components > 0 ? std::string(path.substr(start + 1)) : std::string();
}

std::string formatTraceMessage(const char* format, va_list args) {
    char buffer[1024];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (length < 0) {
        std::fputs("::vsnprintf() failed!", stderr);
        return {};
    }
    // vsnprintf reports the length the whole text needs, so a message of 2000 characters is cut to
    // the 1023 that fit before the terminator.
    return std::string(buffer, std::min<size_t>(static_cast<size_t>(length), sizeof buffer - 1));
}

} // namespace Corvane
