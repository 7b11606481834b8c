/*
 * Starts one Python interpreter for the whole test program and offers helpers that run Python
 * source in it and report the outcome as text. A global test environment creates the interpreter
 * before the first test, registers the module inside its package, and destroys the interpreter
 * after the last test. The helpers use that shared host without checking it, so they work only
 * between those two points. Names defined by one call stay in __main__ for the next.
 */
#include "scripting/scriptlink/tests/python_fixture.h"

#include "platform/ZARNScrpt/primitive.h"

#include <memory>

PyMODINIT_FUNC PyInit_scriptlink();

namespace scriptlink_test {

namespace {

std::unique_ptr<zarnhost::PythonHost> g_python;

// The module joins the package as the host's import would place it.
void InstallModule() {
    Gil gil;
    PyObject* package = PyImport_ImportModule("pyzrs");
    ASSERT_NE(package, nullptr) << "the pyzrs package is not in the host's Python folder";
    PyObject* module = PyInit_scriptlink();
    ASSERT_NE(module, nullptr);
    // Both setters take a reference of their own, so the one from PyInit_scriptlink is given up
    // below. The sys.modules entry serves "import pyzrs.scriptlink", the package attribute serves
    // "pyzrs.scriptlink" in expressions.
    PyDict_SetItemString(PyImport_GetModuleDict(), "pyzrs.scriptlink", module);
    PyObject_SetAttrString(package, "scriptlink", module);
    Py_DECREF(module);
    Py_DECREF(package);
}

class PythonEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_python = std::make_unique<zarnhost::PythonHost>(ZARN_BINARY_DIR "/bin/python");
        ASSERT_TRUE(g_python->Started());
        InstallModule();
    }
    void TearDown() override { g_python.reset(); }
};

// googletest takes ownership of the environment. Registering it in a static initializer gets it in
// place before main runs the tests.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new PythonEnvironment);

std::string LastLine(const WStr& traceback) {
    std::string text = traceback.ToUTF8();
    // A traceback ends in a newline. Left in place, rfind would find that one and the result would
    // be empty; "File x\nKeyError: 1\n" gives "KeyError: 1".
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const size_t cut = text.rfind('\n');
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

} // namespace

zarnhost::PythonHost& Python() {
    return *g_python;
}

std::string Exec(const std::string& source) {
    WStr traceback;
    if (g_python->Execute(source, "<test>", traceback))
        return "";
    return traceback.ToUTF8();
}

std::string Repr(const std::string& expression) {
    WStr traceback;
    // Execute reports just success and a traceback, so the repr is stored under a name in __main__
    // and read from there below.
    if (!g_python->Execute("__repr = repr(" + expression + ")", "<test>", traceback))
        return "error: " + LastLine(traceback);
    Gil gil;
    PyObject* value = PyDict_GetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), "__repr");
    const char* text = value ? PyUnicode_AsUTF8(value) : nullptr;
    return text ? text : "<none>";
}

PyObject* Eval(const std::string& expression) {
    Gil gil;
    PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
    PyObject* value = PyRun_String(expression.c_str(), Py_eval_input, globals, globals);
    if (!value)
        PyErr_Clear();
    return value;
}

} // namespace scriptlink_test
