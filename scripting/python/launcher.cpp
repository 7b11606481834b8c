// python: the interpreter launcher in the host's Python folder. It sets the process up so that the
// interpreter finds the host's Python folder (PYTHONPATH, when one is set that is not it) and the
// host's Qt plug-ins (QT_PLUGIN_PATH), then hands its arguments to the interpreter unchanged and ends
// with the interpreter's exit code. The host's libraries are found through the program's RUNPATH.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The running program's full path, of any length; empty when the system cannot tell it.
std::filesystem::path ProgramPath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

// Windows knows no empty variable: an empty value counts as none.
bool IsEnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The comparison is exact: on a case-sensitive file system another letter case is another folder.
bool EnvEquals(const char* name, const std::filesystem::path& value) {
    const char* set = std::getenv(name);
    return set && value.native() == set;
}

[[noreturn]] void Fail(const char* line) {
    std::fprintf(stderr, "%s\n", line);
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path program = ProgramPath();
    if (program.empty())
        Fail("Unable to find the path of the Python Interpreter program");
    const std::filesystem::path pythonFolder = program.parent_path();
    const std::filesystem::path root = pythonFolder.parent_path();

    if (IsEnvSet("PYTHONPATH") && !EnvEquals("PYTHONPATH", pythonFolder)) {
        std::printf("PYTHONPATH is not set to \"%s\" - overriding setting for the current session\n\n",
                    pythonFolder.c_str());
        if (setenv("PYTHONPATH", pythonFolder.c_str(), 1) != 0)
            Fail("Unable to properly set PYTHONPATH variable to configure Python Interpreter");
    }

    if (!IsEnvSet("QTDIR") || EnvEquals("QTDIR", root)) {
        if (setenv("QT_PLUGIN_PATH", (root / "qt" / "plugins").c_str(), 1) != 0)
            Fail("Unable to properly set QT_PLUGIN_PATH variable to configure Python Interpreter");
    } else {
        std::printf(
            "QTDIR is not set to \"%s\"\nConsider setting QT_PLUGIN_PATH environment variable to proper "
            "directory if you are using PySide2 in your script.\n\n",
            root.c_str());
    }
    std::fflush(stdout); // before the interpreter writes through its own buffers

    // The arguments reach the interpreter as its own command line would: decoded as it decodes them
    // (UTF-8 mode, -X options, the locale), undecodable bytes kept as escapes.
    PyPreConfig preconfig;
    PyPreConfig_InitPythonConfig(&preconfig);
    const PyStatus status = Py_PreInitializeFromBytesArgs(&preconfig, argc, argv);
    if (PyStatus_Exception(status))
        Py_ExitStatusException(status);
    std::vector<wchar_t*> arguments;
    for (int i = 0; i < argc; ++i) {
        wchar_t* argument = Py_DecodeLocale(argv[i], nullptr);
        if (!argument)
            Fail("Unable to decode the command line arguments for the Python Interpreter");
        arguments.push_back(argument);
    }
    arguments.push_back(nullptr);
    const int exitCode = Py_Main(argc, arguments.data());
    for (wchar_t* argument : arguments)
        PyMem_RawFree(argument);
    return exitCode;
}
