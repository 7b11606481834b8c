/*
 * Embeds CPython in the host: starts the interpreter, runs or compiles source text and turns
 * Python exceptions into plain text. A script call enters through Dispatch and passes to Run or
 * RunFile, which step out of the script engine around Execute or ExecuteFile and report a failure
 * afterwards. Execute and Compile each take the interpreter lock themselves, which works because
 * the constructor gives it up once start-up is done. The thread state saved at that moment is what
 * the destructor needs to take the lock back before finalising.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "platform/zarnhost/python_host.h"

#include "platform/ZARNScrpt/engine_lock.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zkernel/notify.h"

#include <fstream>
#include <sstream>

// The interpreter keeps a few allocations for the life of the process; they are not the host's leaks.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this hook by its name, hence the C linkage and the exported symbol.
    return "leak:libpython3.11\n";
}

namespace zarnhost {

namespace {

enum FunctionIds : FunctionID { fnExecute, fnExecuteFile };

// The pending Python error as text (traceback.format_exception), cleared.
WStr FormatPendingError() {
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    // Fetching clears the error and hands over three references, any of which may be null, so they
    // are released below with Py_XDECREF. The caller must hold the interpreter lock.
    PyErr_Fetch(&type, &value, &tb);
    if (!type)
        return WStr(u"no Python error");
    // The fetched value may not be an exception instance yet, and format_exception needs one.
    PyErr_NormalizeException(&type, &value, &tb);
    WStr text;
    PyObject* module = PyImport_ImportModule("traceback");
    PyObject* lines = module ? PyObject_CallMethod(module, "format_exception", "OOO", type,
                                                   value ? value : Py_None, tb ? tb : Py_None)
                             : nullptr;
    // Each step yields null if the one before it failed, so a failure anywhere ends in the
    // fallback text.
    PyObject* empty = lines ? PyUnicode_FromString("") : nullptr;
    PyObject* joined = empty ? PyUnicode_Join(empty, lines) : nullptr;
    if (const char* utf8 = joined ? PyUnicode_AsUTF8(joined) : nullptr)
        text = WStr::FromUTF8(utf8);
    else
        text = WStr(u"Python error (its traceback could not be formatted)");
    // Formatting can raise an error of its own, which must not stay pending for the next Python
    // call.
    PyErr_Clear();
    Py_XDECREF(joined);
    Py_XDECREF(empty);
    Py_XDECREF(lines);
    Py_XDECREF(module);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(tb);
    return text;
}

void Report(WStr traceback) {
    while (traceback.EndsWith(u"\n"))
        traceback = traceback.Substr(0, traceback.Length() - 1);
    the_listener.puts(traceback + u"\n");
    // The traceback is an argument, not the format, so a percent sign in it is printed as it
    // stands.
    if (Interface* core = GetCOREInterface())
        core->Log()->LogEntry(SYSLOG_ERROR, 0, u"Python", u"%s", traceback.data());
}

// Runs outside the script engine, since Python code may wait for a thread that needs it; reports a
// failure.
template <typename Run>
bool RunReported(Run run) {
    WStr traceback;
    bool ran;
    {
        // The inner scope ends the release before Report writes to the listener.
        ScopedEngineRelease outside;
        ran = run(traceback);
    }
    if (!ran)
        Report(traceback);
    return ran;
}

} // namespace

class PythonHost::ScriptInterface : public FPStaticInterface {
public:
    explicit ScriptInterface(PythonHost& host)
        : FPStaticInterface(FPInterfaceDeclaration{
              Interface_ID(0x5A9F3C11, 0x6E2B4D07),
              u"python",
              0,
              nullptr,
              0,
              {{fnExecute, u"Execute", 0, TYPE_bool, -1, 0, {{u"text", 0, TYPE_STRING}}},
               {fnExecuteFile, u"ExecuteFile", 0, TYPE_bool, -1, 0, {{u"path", 0, TYPE_FILENAME}}}},
              {},
              {}}),
          host_(host) {}

protected:
    FPStatus Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) override {
        // Unknown ids leave here, before the parameters are read, so below anything but fnExecute
        // means fnExecuteFile.
        if (fid != fnExecute && fid != fnExecuteFile)
            return FPS_NO_SUCH_FUNCTION;
        const WStr argument = p->params[0].AsString();
        const bool ran = fid == fnExecute ? host_.Run(argument.ToUTF8(), "<string>")
                                          : host_.RunFile(std::filesystem::path(argument.ToUTF8()));
        // Failing Python code is still a completed call: the script gets false, not a dispatch
        // error.
        result = FPValue::Bool(ran);
        return FPS_OK;
    }

private:
    PythonHost& host_;
};

PythonHost::PythonHost(const std::filesystem::path& pythonFolder) {
    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    config.install_signal_handlers = 0; // the host owns its signals
    config.parse_argv = 0;
    const PyStatus status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status)) {
        if (Interface* core = GetCOREInterface())
            core->Log()->LogEntry(SYSLOG_ERROR, 0, u"Python", u"Python did not start: %hs",
                                  status.err_msg ? status.err_msg : "unknown reason");
        return;
    }
    PyObject* path = PySys_GetObject("path"); // borrowed
    PyObject* folder = PyUnicode_DecodeFSDefault(pythonFolder.string().c_str());
    // Index 0 puts the folder ahead of the standard library. The list takes its own reference, so
    // ours is dropped next.
    if (path && folder)
        PyList_Insert(path, 0, folder);
    Py_XDECREF(folder);
    // A folder that could not be added does not stop the start; its error is discarded.
    PyErr_Clear();
    started_ = true;
    // Initialisation leaves this thread holding the lock. Unless it is released, PyGILState_Ensure
    // on another thread would wait forever.
    mainThreadState_ = PyEval_SaveThread();
    interface_ = std::make_unique<ScriptInterface>(*this);
}

PythonHost::~PythonHost() {
    if (!started_)
        return;
    // Receivers are told while the interpreter still runs. The script interface goes next, and the
    // lock is retaken last because Py_FinalizeEx needs it.
    BroadcastNotification(NOTIFY_PYTHON_SHUTDOWN);
    interface_.reset();
    PyEval_RestoreThread(static_cast<PyThreadState*>(mainThreadState_));
    Py_FinalizeEx();
}

namespace {

// The source as Python compiles it; a NUL ends a C string, so text holding one is refused as Python
// refuses it rather than cut short there.
PyObject* CompileSource(const std::string& utf8Source, const std::string& fileName) {
    if (utf8Source.find('\0') != std::string::npos) {
        PyErr_SetString(PyExc_SyntaxError, "source code cannot contain null bytes");
        return nullptr;
    }
    // Py_file_input accepts whole statements, so a bare "1+1" runs but shows nothing. The file
    // name only labels tracebacks.
    return Py_CompileString(utf8Source.c_str(), fileName.c_str(), Py_file_input);
}

} // namespace

bool PythonHost::Execute(const std::string& utf8Source, const std::string& fileName, WStr& traceback) {
    // Tested first because PyGILState_Ensure must not be called without a running interpreter.
    if (!started_ || !Py_IsInitialized()) {
        traceback = WStr(u"Python is not running");
        return false;
    }
    const PyGILState_STATE gil = PyGILState_Ensure();
    PyObject* main = PyImport_AddModule("__main__"); // borrowed
    PyObject* globals = main ? PyModule_GetDict(main) : nullptr;
    PyObject* code = globals ? CompileSource(utf8Source, fileName) : nullptr;
    // One dictionary serves as globals and locals, so names last between runs: "x = 1" now,
    // "print(x)" later. sys.exit() arrives here as an exception and counts as a failure; it does
    // not end the host.
    PyObject* result = code ? PyEval_EvalCode(code, globals, globals) : nullptr;
    const bool ran = result != nullptr;
    if (!ran)
        traceback = FormatPendingError();
    Py_XDECREF(result);
    Py_XDECREF(code);
    PyGILState_Release(gil);
    return ran;
}

bool PythonHost::Compile(const std::string& utf8Source, const std::string& fileName, WStr& traceback) {
    if (!started_ || !Py_IsInitialized()) {
        traceback = WStr(u"Python is not running");
        return false;
    }
    const PyGILState_STATE gil = PyGILState_Ensure();
    PyObject* code = CompileSource(utf8Source, fileName);
    if (!code)
        traceback = FormatPendingError();
    Py_XDECREF(code);
    PyGILState_Release(gil);
    return code != nullptr;
}

bool ReadPythonFile(const std::filesystem::path& file, std::string& source, WStr& problem) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problem = WStr::FromUTF8("cannot open " + file.string());
        return false;
    }
    std::ostringstream text;
    // An empty file inserts nothing and sets only the fail state of `text`, so the result is an
    // empty source and true.
    text << in.rdbuf();
    source = text.str();
    return true;
}

bool PythonHost::ExecuteFile(const std::filesystem::path& file, WStr& traceback) {
    std::string source;
    // If reading fails, Execute is skipped and the reason takes the traceback's place.
    return ReadPythonFile(file, source, traceback) && Execute(source, file.string(), traceback);
}

bool PythonHost::Run(const std::string& utf8Source, const std::string& fileName) {
    return RunReported([&](WStr& traceback) { return Execute(utf8Source, fileName, traceback); });
}

bool PythonHost::RunFile(const std::filesystem::path& file) {
    return RunReported([&](WStr& traceback) { return ExecuteFile(file, traceback); });
}

std::filesystem::path HostPythonFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // For /opt/host/app this gives /opt/host/python; if the link cannot be read, "python" is
    // relative to the working directory.
    return ec ? std::filesystem::path("python") : exe.parent_path() / "python";
}

} // namespace zarnhost
