#pragma once
// The host's Python: CPython started on the host's main thread, with the host's Python folder first on
// sys.path; between uses the interpreter lock is free, so that Python threads run. While it lives it
// publishes the script interface "python":
//
//     python.Execute "import sys; print(sys.version)"   -- true when the code ran
//     python.ExecuteFile "/path/to/script.py"
//
// On an error both give false and write the Python traceback to the listener and the host log. Ending
// it broadcasts NOTIFY_PYTHON_SHUTDOWN, then finalises the interpreter.

#include "platform/zarnutil/wstr.h"

#include <filesystem>
#include <memory>
#include <string>

namespace zarnhost {

class PythonHost {
public:
    // Starts the interpreter; Started() says whether it did (the host goes on without Python if not).
    explicit PythonHost(const std::filesystem::path& pythonFolder);
    ~PythonHost();
    PythonHost(const PythonHost&) = delete;
    PythonHost& operator=(const PythonHost&) = delete;

    bool Started() const { return started_; }
    // Runs Python source in __main__; on an error false, with the formatted traceback in `traceback`.
    bool Execute(const std::string& utf8Source, const std::string& fileName, WStr& traceback);
    bool ExecuteFile(const std::filesystem::path& file, WStr& traceback);
    // Compiles without running; on an error false, with the formatted traceback.
    bool Compile(const std::string& utf8Source, const std::string& fileName, WStr& traceback);
    // As the script interface runs code: outside the script engine, a failure's traceback written to the
    // listener and the host log.
    bool Run(const std::string& utf8Source, const std::string& fileName);
    bool RunFile(const std::filesystem::path& file);

private:
    class ScriptInterface;
    bool started_ = false;
    void* mainThreadState_ = nullptr;
    std::unique_ptr<ScriptInterface> interface_;
};

// A script file's bytes as the host hands them to Python; false with the reason when it cannot be read.
bool ReadPythonFile(const std::filesystem::path& file, std::string& source, WStr& problem);

// The host's Python folder: "python" beside the host program.
std::filesystem::path HostPythonFolder();

} // namespace zarnhost
