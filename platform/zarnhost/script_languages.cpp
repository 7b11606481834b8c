/*
 * Puts two script languages behind the langreg interface and gives ZarnScript code a way to queue
 * text for them. A ScriptLanguages object owns one adapter per language and lends the registry
 * plain pointers for its lifetime. RunFile picks the adapter by file extension. The deferScript
 * primitive goes the other way, handing text and a lex id to the langreg queue, which
 * DrainDeferredRuns empties by turning the event loop. Each adapter counts its own runs in
 * progress, and that count answers IsRunning. The macro has to precede Python.h, and Python.h
 * comes before the standard headers, as Python requires.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "platform/zarnhost/script_languages.h"

#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/ZarnQtBridge/qthost.h"
#include "platform/zarnhost/python_host.h"
#include "platform/zarnhost/scene_script_guard.h"
#include "scripting/langreg/deferred.h"
#include "scripting/langreg/registry.h"

#include <QCoreApplication>

#include <climits>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace zarnhost {

namespace {

// Binary mode keeps the bytes as they are on disk. An empty file yields an empty string; nullopt
// is kept for a file that cannot be opened.
std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path PathOf(const MCHAR* file) {
    return std::filesystem::path(WStr(file).ToUTF8());
}

// Counts the runs in progress for IsRunning.
class RunDepth {
public:
    explicit RunDepth(int& depth) : depth_(depth) { ++depth_; }
    ~RunDepth() { --depth_; }
    // A copy would lower the counter a second time for a single raise.
    RunDepth(const RunDepth&) = delete;
    RunDepth& operator=(const RunDepth&) = delete;

private:
    int& depth_;
};

} // namespace

class ScriptLanguages::ZarnScriptLanguage : public langreg::Ilangreg {
public:
    const MCHAR* GetLanguageId() override { return u"ZarnScript"; }
    WStr GetSplashText() override { return WStr(u"ZarnScript"); }
    const MCHAR* const* GetExtensions() override { return kExtensions; }
    int GetLexId() override { return kZarnScriptLexId; }
    const MCHAR* GetLanguageName() override { return u"ZarnScript"; }
    bool IsAvailable() override { return true; }
    bool RunFile(const MCHAR* file) override {
        const auto text = ReadFile(PathOf(file));
        if (!text) {
            std::fprintf(stderr, "zarnhost: cannot read %s\n", WStr(file).ToUTF8().c_str());
            return false;
        }
        // The run is counted in RunString, so RunFile takes no RunDepth of its own.
        return RunString(WStr::FromUTF8(*text).data(), file);
    }
    bool RunString(const MCHAR* code, const MCHAR*) override {
        // The destructor lowers the count on every way out, exceptions included. Nested runs add
        // up: a script that starts another one here takes the count from 1 to 2 and back to 1, so
        // IsRunning stays true until the outer one ends.
        RunDepth depth(depth_);
        return ExecuteZarnScriptScript(code, ZarnScript::ScriptSource::NonEmbedded) != FALSE;
    }
    WStr GetFileFilter() override { return WStr(u"ZarnScript files (*.zs)"); }
    WStr GetVersionText() override { return WStr(u"ZarnScript"); }
    bool IsRunning() override { return depth_ > 0; }

private:
    // A null entry closes the list, since the interface passes no length.
    static constexpr const MCHAR* kExtensions[] = {u"zs", nullptr};
    int depth_ = 0;
};

class ScriptLanguages::PythonLanguage : public langreg::Ilangreg {
public:
    explicit PythonLanguage(PythonHost& python) : python_(python) {}

    const MCHAR* GetLanguageId() override { return u"Python"; }
    WStr GetSplashText() override { return WStr(u"Python ") + GetVersionText(); }
    const MCHAR* const* GetExtensions() override { return kExtensions; }
    int GetLexId() override { return kPythonLexId; }
    const MCHAR* GetLanguageName() override { return u"Python"; }
    bool IsAvailable() override { return python_.Started(); }
    bool RunFile(const MCHAR* file) override {
        // The guard is asked before the run is counted, so a refused run leaves IsRunning
        // unchanged and reports false like a failed one.
        if (!AllowEmbeddedPythonRun(u"Python file " + ZarnScript::StringLiteral(WStr(file))))
            return false;
        RunDepth depth(depth_);
        return python_.RunFile(PathOf(file));
    }
    bool RunString(const MCHAR* code, const MCHAR* file) override {
        if (!AllowEmbeddedPythonRun(u"Python " + ZarnScript::StringLiteral(WStr(code))))
            return false;
        RunDepth depth(depth_);
        // Without a file name the code runs under the name "<string>", Python's own usual label
        // for source that has no file.
        return python_.Run(WStr(code).ToUTF8(), file ? WStr(file).ToUTF8() : "<string>");
    }
    WStr GetFileFilter() override { return WStr(u"Python files (*.py)"); }
    WStr GetVersionText() override {
        const std::string version = Py_GetVersion();
        // Keeps what precedes the first space: "3.11.4 (main, ...)" becomes "3.11.4". Without a
        // space, find gives npos and the whole text stays.
        return WStr::FromUTF8(version.substr(0, version.find(' ')));
    }
    bool IsRunning() override { return depth_ > 0; }

private:
    static constexpr const MCHAR* kExtensions[] = {u"py", nullptr};
    PythonHost& python_;
    int depth_ = 0;
};

ScriptLanguages::ScriptLanguages(PythonHost* python) : zarnScript_(std::make_unique<ZarnScriptLanguage>()) {
    auto& registry = langreg::Registry::GetInstance();
    registry.Register(zarnScript_.get());
    // If Python is not running at this moment, python_ stays null and the language is not
    // registered, even if the host starts it later.
    if (python && python->Started()) {
        python_ = std::make_unique<PythonLanguage>(*python);
        registry.Register(python_.get());
    }
}

ScriptLanguages::~ScriptLanguages() {
    // This body runs before the members are destroyed, so the adapters leave the registry while
    // they still exist.
    auto& registry = langreg::Registry::GetInstance();
    registry.Unregister(python_.get());
    registry.Unregister(zarnScript_.get());
}

bool ScriptLanguages::RunFile(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // extension() includes the dot, while the adapters list theirs without it: "a.zs" gives ".zs",
    // then "zs".
    if (!extension.empty())
        extension.erase(0, 1);
    langreg::Ilangreg* language =
        langreg::Registry::GetInstance().LookupExtension(WStr::FromUTF8(extension).data());
    if (!language) {
        std::fprintf(stderr, "zarnhost: --run %s: no script language runs files of the extension \"%s\"\n",
                     file.c_str(), extension.c_str());
        return false;
    }
    // Being registered is not enough: Python's adapter asks the host each time whether it is still
    // started.
    if (!language->IsAvailable()) {
        std::fprintf(stderr, "zarnhost: --run %s: %s is not running\n", file.c_str(),
                     WStr(language->GetLanguageName()).ToUTF8().c_str());
        return false;
    }
    return language->RunFile(WStr::FromUTF8(file.string()).data());
}

void ScriptLanguages::DrainDeferredRuns() {
    // The loop turns at least once, even with nothing queued. Runs queued by a deferred run are
    // waited for too, so a script that keeps queuing itself keeps this from returning.
    do {
        if (ZarnSDK::QtHost::Started())
            ZarnSDK::QtHost::TurnEventLoop();
        else
            QCoreApplication::processEvents();
    } while (langreg::Deferred::GetInstance().HasPendingRuns());
}

namespace {

[[noreturn]] void Fail(const std::string& text) {
    throw ZarnScriptException(WStr::FromUTF8("-- deferScript: " + text));
}

// deferScript <text> <lex id> [<file name>]
Value* DeferScript(Value** args, int count) {
    const int given = positional_count(args, count);
    if (given < 2 || given > 3)
        throw ArgCountError(u"deferScript", 2, given);
    if (args[0]->tag != &String_class)
        Fail("wants the script text as a string, got " + args[0]->Format().ToUTF8());
    std::int64_t lexId = 0;
    if (args[1]->tag == &Integer_class || args[1]->tag == &Integer64_class)
        lexId = args[1]->to_int64();
    else
        Fail("wants a lex id (an integer), got " + args[1]->Format().ToUTF8());
    // The id is read as 64 bits and checked before the cast to int, so 2147483648 is an error
    // instead of wrapping to a negative id.
    if (lexId < INT_MIN || lexId > INT_MAX)
        Fail("the lex id " + std::to_string(lexId) + " is out of range");
    if (given == 3 && args[2]->tag != &String_class)
        Fail("wants the file name as a string, got " + args[2]->Format().ToUTF8());
    // A null file name stands for the omitted third argument. The call only queues; the script
    // gets ok back before the text has run.
    langreg::Deferred::GetInstance().QueueRunString(args[0]->to_string(), static_cast<int>(lexId),
                                                    given == 3 ? args[2]->to_string() : nullptr);
    return &ok;
}

// Constructing this global makes the primitive known under its name, so no other code here has to
// call it.
Primitive g_deferScript(u"deferScript", DeferScript);

} // namespace

} // namespace zarnhost
