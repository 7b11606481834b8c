/*
 * Keeps the registry of trace levels and options, and parses the option text that changes them.
 * The first access builds the registry, resets the options and applies the environment's text;
 * later texts go through the same parser. Sources then register their levels, which take their
 * switch from earlier options and path patterns. Functions ending in Locked expect the caller to
 * hold the registry's mutex, which is not recursive, so they work on the registry passed to them.
 * The same mutex guards the choice of output and the installation of the trace manager.
 */
#include "halvex/hub/src/logging/traceRegistry.h"

#include "halvex/hub/src/logging/neverDestroyed.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

namespace Corvane {

namespace trace {

namespace {

// Upper bounds keep a stray option value from making every header huge.
constexpr int kMaxFnDirs = 64;
constexpr int kMaxFnWidth = 4096;

// Names that agree in seven characters share one level, which keeps the name it was created with:
// "LgTraceA" and "LgTraceB" both reach the level made first.
LgTraceLevel& findOrCreateLocked(TraceRegistry& registry, const std::string& name) {
    auto& levels = registry.options.levels;
    if (auto it = levels.find(name); it != levels.end())
        return *it->second;
    auto level = std::make_unique<LgTraceLevel>(name);
    // Leave and Hide both start a new level switched off.
    level->setEnabled(registry.options.newLevels == NewLevels::Show);
    LgTraceLevel& created = *level;
    levels.emplace(name, std::move(level));
    return created;
}

void switchAllLocked(TraceRegistry& registry, bool on) {
    for (auto& [name, level] : registry.options.levels)
        level->setEnabled(on);
}

// Restores the switches and header options but keeps the level objects, because callers hold
// pointers to them. The outfile, the current output and the path patterns also stay as they are.
void resetLocked(TraceRegistry& registry) {
    TraceOptions& o = registry.options;
    if (o.writeprotect)
        return;
    o.on = true;
    o.line = false;
    o.pid = false;
    o.tid = false;
    o.time = false;
    o.fnwidth = 20;
    o.fndirs = 0;
    o.printlevels = false;
    o.newLevels = NewLevels::Leave;
    switchAllLocked(registry, false);
    // Must follow the switch-off above, which would otherwise turn Main off again.
    parseTraceOptionsLocked(registry, "show=Main");
}

// A leading decimal integer after optional white space and one sign; no digits reads as 0.
int readLeadingInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    // Capping at every digit keeps long input from overflowing, and the negated cap still fits an
    // int. "12ab" reads as 12.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), INT_MAX);
    return static_cast<int>(negative ? -value : value);
}

void showOrHideLocked(TraceRegistry& registry, std::string_view value, bool on) {
    if (value == "all") {
        switchAllLocked(registry, on);
        // Remembered for levels registered later, since "all" can reach only those that exist now.
        registry.options.newLevels = on ? NewLevels::Show : NewLevels::Hide;
    } else {
        // Creates the level if needed, so an option can name a level before its source has
        // registered it; the later registration finds this one with its switch set.
        findOrCreateLocked(registry, std::string(value)).setEnabled(on);
    }
}

// One entry of the option table. The apply functions run with the registry's mutex held.
struct OptionWord {
    const char* word;
    bool needsValue;
    bool guarded; // ignored while the options are write-protected
    void (*apply)(TraceRegistry&, std::string_view value);
};

// Looked up in this order: a token selects the first word it agrees with in seven characters.
const OptionWord kOptionWords[] = {
    {"off", false, true, [](TraceRegistry& r, std::string_view) { r.options.on = false; }},
    {"noline", false, true, [](TraceRegistry& r, std::string_view) { r.options.line = false; }},
    {"show", true, true, [](TraceRegistry& r, std::string_view v) { showOrHideLocked(r, v, true); }},
    {"hide", true, true, [](TraceRegistry& r, std::string_view v) { showOrHideLocked(r, v, false); }},
    {"fndirs", true, true,
     [](TraceRegistry& r, std::string_view v) {
         // Counts directories shown before the file name, so 0 is valid and negative input becomes
         // 0.
         r.options.fndirs = std::clamp(readLeadingInt(v), 0, kMaxFnDirs);
     }},
    {"fnwidth", true, true,
     [](TraceRegistry& r, std::string_view v) {
         const int width = readLeadingInt(v);
         // A negative width returns to the default 20, while 5000 is cut to 4096.
         r.options.fnwidth = width < 0 ? 20 : std::min(width, kMaxFnWidth);
     }},
    {"printlevels", false, false, [](TraceRegistry& r, std::string_view) { r.options.printlevels = true; }},
    {"line", false, true, [](TraceRegistry& r, std::string_view) { r.options.line = true; }},
    {"on", false, true, [](TraceRegistry& r, std::string_view) { r.options.on = true; }},
    {"writeprotect", false, false, [](TraceRegistry& r, std::string_view) { r.options.writeprotect = true; }},
    {"reset", false, true, [](TraceRegistry& r, std::string_view) { resetLocked(r); }},
    {"pid", false, true, [](TraceRegistry& r, std::string_view) { r.options.pid = true; }},
    {"nopid", false, true, [](TraceRegistry& r, std::string_view) { r.options.pid = false; }},
    {"showpath", true, true, [](TraceRegistry& r, std::string_view v) { r.showPaths.emplace_back(v); }},
    {"hidepath", true, true, [](TraceRegistry& r, std::string_view v) { r.hidePaths.emplace_back(v); }},
    {"tid", false, true, [](TraceRegistry& r, std::string_view) { r.options.tid = true; }},
    {"notid", false, true, [](TraceRegistry& r, std::string_view) { r.options.tid = false; }},
    {"time", false, true, [](TraceRegistry& r, std::string_view) { r.options.time = true; }},
    {"notime", false, true, [](TraceRegistry& r, std::string_view) { r.options.time = false; }},
    {"outfile", true, true,
     [](TraceRegistry& r, std::string_view v) {
         r.options.outfile = expandTraceFileName(v);
         // Replaces the output at once but opens no file yet. A thread still writing to the old
         // output holds its own reference, so that file closes only after the write.
         r.options.output = TraceOutput::create(r.options.outfile);
     }},
    // The registry is always kept to the end of the process; the word stays accepted.
    {"letleak", false, false, [](TraceRegistry&, std::string_view) {}},
};

void applyToken(TraceRegistry& registry, const std::string& name, std::optional<std::string_view> value) {
    for (const OptionWord& option : kOptionWords) {
        // The comparison includes the terminator of shorter words, so "showpath" does not select
        // "show", while "printlev" selects "printlevels" by its first seven characters.
        if (std::strncmp(name.c_str(), option.word, kNameLength) != 0)
            continue;
        // A guarded word under write protection, or a missing value, is skipped without a message.
        // Protection starts with the token that sets it, so words before "writeprotect" in the
        // same text still apply.
        if ((option.guarded && registry.options.writeprotect) || (option.needsValue && !value))
            return;
        option.apply(registry, value.value_or(std::string_view{}));
        return;
    }
    std::fprintf(stderr, "Unknown token \"%s\" in trace options.\n", name.c_str());
}

} // namespace

// Splits the text at commas into names with optional values and applies them from left to right,
// so a later token can override an earlier one. In "show=lg,time" the first name ends at 4 and its
// value at 7, and parsing resumes at 8 with "time", which has no value.
void parseTraceOptionsLocked(TraceRegistry& registry, const char* text) {
    if (!text)
        return;
    const std::string_view all(text);
    size_t pos = 0;
    while (pos < all.size()) {
        const size_t end = all.find_first_of(",=", pos);
        const std::string name(all.substr(pos, end - pos));
        std::optional<std::string_view> value;
        if (end == std::string_view::npos) {
            pos = all.size();
        } else if (all[end] == ',') {
            pos = end + 1;
        } else {
            // Only a comma ends a value, so it may itself contain "=".
            const size_t valueEnd = all.find(',', end + 1);
            value = all.substr(end + 1, valueEnd - (end + 1));
            pos = valueEnd == std::string_view::npos ? all.size() : valueEnd + 1;
        }
        applyToken(registry, name, value);
    }
}

TraceRegistry::TraceRegistry() {
    std::lock_guard lock(mutex);
    // Comes before the environment text so that its options act on the defaults. Code run from
    // this constructor must not call traceRegistry(), whose static object is still being built.
    resetLocked(*this);
    // A broken option text must not keep the library from loading: what was applied stays.
    try {
        parseTraceOptionsLocked(*this, std::getenv("HVX_TRACE_OPTIONS"));
    } catch (...) {
    }
}

TraceRegistry& traceRegistry() {
    static NeverDestroyed<TraceRegistry> registry;
    return registry.get();
}

// Returns a shared reference so the caller can write after the mutex is released, without holding
// up registration or option changes.
std::shared_ptr<TraceOutput> currentOutput() {
    TraceRegistry& registry = traceRegistry();
    std::lock_guard lock(registry.mutex);
    if (!registry.options.output)
        registry.options.output = TraceOutput::create(registry.options.outfile);
    return registry.options.output;
}

void offerTraceManager(LgTraceManager& manager) {
    TraceRegistry& registry = traceRegistry();
    std::lock_guard lock(registry.mutex);
    LgTraceManager* installed = registry.processManager.load();
    // On equal priority the installed manager stays, so offering the default again changes
    // nothing.
    if (!installed || installed->priority() < manager.priority())
        registry.processManager.store(&manager, std::memory_order_release);
}

void withdrawTraceManager(LgTraceManager& manager) {
    TraceRegistry& registry = traceRegistry();
    {
        std::lock_guard lock(registry.mutex);
        // A manager that was not installed, or has been replaced, leaves the current one alone.
        if (registry.processManager.load() != &manager)
            return;
        registry.processManager.store(nullptr);
    }
    // Called after the inner block has released the mutex, because both building the default
    // manager and offering it lock that mutex.
    offerTraceManager(defaultTraceManager());
}

} // namespace trace

using trace::traceRegistry;

// Finds or creates the level and records the source file on it. Path patterns are tested only
// here, so one added later does not change levels already registered.
LgTraceLevel* registerTraceLevel(const char* name, const char* file) {
    trace::TraceRegistry& registry = traceRegistry();
    std::lock_guard lock(registry.mutex);
    LgTraceLevel& level = trace::findOrCreateLocked(registry, name);
    if (file) {
        level.addFile(file);
        const std::string_view path(file);
        for (const std::string& pattern : registry.showPaths) {
            if (path.find(pattern) != std::string_view::npos) {
                level.setEnabled(true);
                break;
            }
        }
        // Runs after the show patterns, so a file matching both ends up hidden. The switch belongs
        // to the whole level, including other files registered under it.
        for (const std::string& pattern : registry.hidePaths) {
            if (path.find(pattern) != std::string_view::npos) {
                level.setEnabled(false);
                break;
            }
        }
    }
    return &level;
}

void showTraceLevel(LgTrace::Level& level) {
    // Needs no mutex, as the protection flag and the level's switch are both atomic. The cast
    // requires the level to be an LgTraceLevel.
    if (!traceRegistry().options.writeprotect)
        static_cast<LgTraceLevel&>(level).setEnabled(true);
}

void hideTraceLevel(LgTrace::Level& level) {
    if (!traceRegistry().options.writeprotect)
        static_cast<LgTraceLevel&>(level).setEnabled(false);
}

void applyTraceOptions(const char* text) {
    trace::TraceRegistry& registry = traceRegistry();
    std::lock_guard lock(registry.mutex);
    // Parsing and applying the whole text under one lock keeps two texts from interleaving.
    trace::parseTraceOptionsLocked(registry, text);
}

std::vector<LgTraceLevel*> getAllTraceLevels() {
    trace::TraceRegistry& registry = traceRegistry();
    std::lock_guard lock(registry.mutex);
    std::vector<LgTraceLevel*> all;
    // The pointers remain usable after the lock is released, because the registry keeps its
    // levels.
    for (auto& [name, level] : registry.options.levels)
        all.push_back(level.get());
    return all;
}

void printRegisteredLevels(std::ostream& out) {
    trace::TraceRegistry& registry = traceRegistry();
    const int dirs = registry.options.fndirs;
    std::lock_guard lock(registry.mutex);
    out << "\nRegistered trace levels:\n\n";
    for (auto& [name, level] : registry.options.levels) {
        std::string entry = level->isEnabled() ? "X " : "  ";
        entry += level->getName();
        // Pads the mark and name to 32 characters; with the space added next, files start after
        // 33, which is the indent of the continuation lines. A longer name is not cut and pushes
        // its first file to the right.
        if (entry.size() < 32)
            entry.resize(32, ' ');
        entry += ' ';
        // Takes the level's own mutex inside the registry's, the same order as registration; the
        // reverse order elsewhere could deadlock.
        const std::vector<std::string> files = level->getFiles();
        for (size_t i = 0; i < files.size(); ++i) {
            if (i > 0)
                entry += "\n" + std::string(33, ' ');
            entry += shortenSourcePath(files[i], dirs + 1);
        }
        out << entry << '\n';
    }
    out << '\n';
}

} // namespace Corvane
