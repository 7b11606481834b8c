#pragma once
// The host's script languages, registered with langreg while a ScriptLanguages lives: ZarnScript (lex
// id 1, files ".zs") and Python (lex id 2, files ".py"). Script text queues a run for later with
//
//     deferScript "print 1" 1                 -- ZarnScript, on the next turn of the event loop
//     deferScript "print(2)" 2 "/tmp/a.py"    -- Python, with the file name its traceback shows
//
// and the host runs a file by the language of its extension (zarnhost --run FILE). A run that a scene's
// script queued runs as embedded source (scene_script_guard.h).

#include <filesystem>
#include <memory>

namespace zarnhost {

class PythonHost;

inline constexpr int kZarnScriptLexId = 1;
inline constexpr int kPythonLexId = 2;

class ScriptLanguages {
public:
    // Python is registered when `python` is given and started.
    explicit ScriptLanguages(PythonHost* python);
    ~ScriptLanguages();
    ScriptLanguages(const ScriptLanguages&) = delete;
    ScriptLanguages& operator=(const ScriptLanguages&) = delete;

    // Runs the file through the language its extension names (exactly: "py", not "PY"); false, with
    // the reason on standard error, when none does or the run failed.
    static bool RunFile(const std::filesystem::path& file);
    // Turns the event loop, answering dialogs, until no deferred run waits.
    static void DrainDeferredRuns();

private:
    class ZarnScriptLanguage;
    class PythonLanguage;
    std::unique_ptr<ZarnScriptLanguage> zarnScript_;
    std::unique_ptr<PythonLanguage> python_;
};

} // namespace zarnhost
