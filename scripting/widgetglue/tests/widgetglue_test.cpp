// The module in a process with the host's core but no user interface: its start under failing
// allocations, its container conversions by name, and its answers without a menu manager.

#include "platform/pyside6/shiboken6/sbkconverter.h"
#include "platform/zarnhost/python_host.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>

// The tests link the start function in and call it directly, so the allocations StartFailingAt
// counts are those of the start and not of an import statement's search for the module.
PyMODINIT_FUNC PyInit_widgetglue();

namespace {

// Held by PythonEnvironment from SetUp to TearDown, so the interpreter neither starts during
// static initialization nor lingers into static destruction.
std::unique_ptr<zarnhost::PythonHost> g_python;

class PythonEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_python = std::make_unique<zarnhost::PythonHost>(ZARN_BINARY_DIR "/bin/python");
        ASSERT_TRUE(g_python->Started());
        gil_ = PyGILState_Ensure(); // the tests hold it throughout
    }
    // The GIL state goes back first, while the interpreter it belongs to is still there; the host
    // goes after it.
    void TearDown() override {
        PyGILState_Release(gil_);
        g_python.reset();
    }

private:
    PyGILState_STATE gil_{};
};
// Registering from a global's initializer puts the environment in place before the tests run.
// GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new PythonEnvironment);

// The ASCII repr of a borrowed object, for comparing with plain literals: the string é gives
// '\xe9'. A null object or a failing repr gives "<no repr>", and any pending Python error is
// cleared, so a failed call shows up as a mismatch and cannot disturb the next case. The UTF-8
// buffer belongs to repr, hence the copy before the release.
std::string Text(PyObject* object) {
    PyObject* repr = object ? PyObject_ASCII(object) : nullptr;
    const char* utf8 = repr ? PyUnicode_AsUTF8(repr) : nullptr;
    std::string text = utf8 ? utf8 : "<no repr>";
    Py_XDECREF(repr);
    PyErr_Clear();
    return text;
}

// Evaluates one expression, not statements, among the globals of __main__, so names put there
// (such as "w" below) are visible to it. Returns a new reference, or null with the Python error
// pending.
PyObject* Eval(const std::string& expression) {
    PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
    return PyRun_String(expression.c_str(), Py_eval_input, globals, globals);
}

// Fails the n-th allocation of Python's object and memory allocators from the moment it is armed.
class FailingAllocations {
public:
    // One instance at a time: the countdown and the saved allocators are static. A second one
    // armed inside the first would save the hook as the original, and the hook would then call
    // itself without end.
    explicit FailingAllocations(long n) {
        countdown_ = n;
        for (auto domain : {PYMEM_DOMAIN_MEM, PYMEM_DOMAIN_OBJ}) {
            PyMemAllocatorEx& original = Original(domain);
            PyMem_GetAllocator(domain, &original);
            // The context is the saved allocator itself, so each hook knows where to forward. It
            // has to point into static storage, because Python keeps that pointer for as long as
            // the hook is set.
            PyMemAllocatorEx hook{&original, Malloc, Calloc, Realloc, Free};
            PyMem_SetAllocator(domain, &hook);
        }
    }
    ~FailingAllocations() {
        for (auto domain : {PYMEM_DOMAIN_MEM, PYMEM_DOMAIN_OBJ})
            PyMem_SetAllocator(domain, &Original(domain));
    }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
    // True once the failure happened.
    static bool Failed() { return countdown_ < 0; }

private:
    static PyMemAllocatorEx& Original(PyMemAllocatorDomain domain) {
        static PyMemAllocatorEx originals[2];
        return originals[domain == PYMEM_DOMAIN_MEM ? 0 : 1];
    }
    // With n = 2 the calls see 2, 1 and 0: the third fails and leaves -1. From there the count
    // only falls, so exactly one allocation fails and Failed() stays true. If only two calls come,
    // the count stops at 0 and Failed() stays false.
    static bool Fail() { return countdown_-- == 0; }
    static void* Malloc(void* ctx, size_t size) {
        auto* a = static_cast<PyMemAllocatorEx*>(ctx);
        return Fail() ? nullptr : a->malloc(a->ctx, size);
    }
    static void* Calloc(void* ctx, size_t n, size_t size) {
        auto* a = static_cast<PyMemAllocatorEx*>(ctx);
        return Fail() ? nullptr : a->calloc(a->ctx, n, size);
    }
    // A failing call leaves the old block alone, as the contract of realloc demands; the caller
    // still owns p.
    static void* Realloc(void* ctx, void* p, size_t size) {
        auto* a = static_cast<PyMemAllocatorEx*>(ctx);
        return Fail() ? nullptr : a->realloc(a->ctx, p, size);
    }
    // Blocks pass through without any header of the hook's own, so one allocated before arming can
    // be freed while armed, and the other way round.
    static void Free(void* ctx, void* p) {
        auto* a = static_cast<PyMemAllocatorEx*>(ctx);
        a->free(a->ctx, p);
    }
    static inline long countdown_ = -1;
};

// The outcome of the module's start with its n-th allocation failing, in a child process of its own
// (a start that succeeds is for good): "started", "started over a failure" (one that Python's own code
// bears), the error's type and, for an ImportError, its text and cause, or how the child ended.
std::string StartFailingAt(long n) {
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "no pipe";
    // The child gets a copy of the interpreter with this thread holding the GIL. Whatever its
    // start changes, g_module included, ends with it, so the next n again meets a module that has
    // not started.
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string outcome;
        {
            // Armed for the inner block only: the original allocators are back before the error is
            // fetched and turned into text, which allocates too. An empty outcome marks a failed
            // start whose error is still pending.
            FailingAllocations failing(n);
            PyObject* module = PyInit_widgetglue();
            outcome = module ? (FailingAllocations::Failed() ? "started over a failure" : "started") : "";
        }
        if (outcome.empty()) {
            PyObject *type, *value, *traceback;
            PyErr_Fetch(&type, &value, &traceback);
            PyErr_NormalizeException(&type, &value, &traceback);
            outcome = type ? reinterpret_cast<PyTypeObject*>(type)->tp_name : "no error";
            if (type && PyErr_GivenExceptionMatches(type, PyExc_ImportError)) {
                PyObject* cause = PyException_GetCause(value);
                outcome +=
                    ": " + Text(value) + (cause ? " caused by " + std::string(Py_TYPE(cause)->tp_name) : "");
                Py_XDECREF(cause);
            }
        }
        // After the write the child leaves through _exit, so it neither goes on with the remaining
        // tests nor runs the exit handlers and static destructors copied from the parent.
        [[maybe_unused]] const auto written = ::write(pipe[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string outcome;
    char buffer[256];
    // Reading ends at end of file, which arrives only because the parent has closed its own copy
    // of the write end. Reading comes before waitpid so that a child can never block on a full
    // pipe while the parent waits for it.
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        outcome.append(buffer, static_cast<size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A crash or a nonzero exit becomes a text that is none of the outcomes the test accepts, so
    // it fails there with the status shown.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child ended with status " + std::to_string(status);
    return outcome;
}

// Every allocation of the module's start fails in turn: each ends the start with an error, never the
// process; one while its types register is the ImportError it caused. With none failing, it starts.
TEST(WidgetglueStart, AFailedAllocationEndsTheImportNotTheInterpreter) {
    PyObject* widgets = PyImport_ImportModule("PySide6.QtWidgets"); // its own start is not under test
    ASSERT_NE(widgets, nullptr);
    Py_DECREF(widgets);
    // Put together as StartFailingAt does it: the type's name, the repr of the ImportError that
    // FailImport raises, and the type of the cause it attached.
    const std::string caused =
        "ImportError: ImportError(\"can't initialize module widgetglue\") caused by MemoryError";
    std::map<std::string, int> outcomes;
    long n = 0;
    // Goes up one allocation at a time until n lies beyond the last one, when the countdown never
    // reaches its failure and the outcome is plain "started". This process must not have called
    // Module() before: with g_module set, the children would answer "started" at n = 0 and nothing
    // would be tested.
    for (std::string outcome; n < 20000 && outcome != "started"; ++n) {
        outcome = StartFailingAt(n);
        ++outcomes[outcome];
    }
    // The bound ends the loop if no start ever succeeds, and this check then reports it.
    EXPECT_LT(n, 20000);
    for (const auto& [outcome, times] : outcomes)
        EXPECT_TRUE(outcome == "MemoryError" || outcome == caused || outcome == "started" ||
                    outcome == "started over a failure")
            << outcome << " (" << times << " times)";
    // At least one failure has to land in the registration of the types; otherwise the path
    // through FailImport was not exercised.
    EXPECT_GT(outcomes[caused], 0);
}

// The module as the host's import places it, for the tests below.
PyObject* Module() {
    // Started once and kept: the static holds the reference from PyInit_widgetglue for the life of
    // the process, so callers get a borrowed one.
    static PyObject* module = [] {
        PyObject* package = PyImport_ImportModule("qtzarn");
        PyObject* m = PyInit_widgetglue();
        if (package && m) {
            PyDict_SetItemString(PyImport_GetModuleDict(), "qtzarn.widgetglue", m);
            PyObject_SetAttrString(package, "widgetglue", m);
        }
        Py_XDECREF(package);
        return m;
    }();
    return module;
}

// A Python value through a converter by name to its C++ type and back; "refused" when the converter
// does not take it, "error: TYPE" when the conversion raised.
template <typename T>
std::string RoundTrip(const char* name, PyObject* value) {
    // The names are registered by the module's start, so Module() has to succeed before this finds
    // them.
    SbkConverter* converter = Shiboken::Conversions::getConverter(name);
    if (!converter)
        return "no converter";
    PythonToCppFunc toCpp = Shiboken::Conversions::isPythonToCppValueConvertible(converter, value);
    if (!toCpp)
        return "refused";
    // toCpp writes through an untyped pointer, so T must be exactly the type that the converter's
    // name stands for; the table of trips pairs the two.
    T cpp;
    toCpp(value, &cpp);
    // The check that picked toCpp does not rule out an error in the conversion: [2**31] passes as
    // a list of integers, but its item is one above the largest int and raises OverflowError.
    // Fetching the error also clears it for the next case.
    if (PyErr_Occurred()) {
        PyObject *type, *v, *tb;
        PyErr_Fetch(&type, &v, &tb);
        const std::string text = "error: " + std::string(reinterpret_cast<PyTypeObject*>(type)->tp_name);
        Py_XDECREF(type);
        Py_XDECREF(v);
        Py_XDECREF(tb);
        return text;
    }
    PyObject* back = Shiboken::Conversions::copyToPython(converter, &cpp);
    std::string text = Text(back);
    Py_XDECREF(back);
    return text;
}

TEST(WidgetglueConversions, TheFourContainersByNameBothWays) {
    ASSERT_NE(Module(), nullptr);
    using Trip = std::string (*)(const char*, PyObject*);
    const std::map<std::string, Trip> trips = {
        {"QList<int>", RoundTrip<QList<int>>},
        {"QList<QString>", RoundTrip<QList<QString>>},
        {"QList<QVariant>", RoundTrip<QList<QVariant>>},
        {"QMap<QString,QVariant>", RoundTrip<QMap<QString, QVariant>>},
    };
    // The back column holds the repr after both conversions, so it can differ from the input: a
    // tuple returns as a list, True as 1 in a QList<int>, None as '' in a QList<QString>. A QMap
    // is ordered by key, so 'b', 'a', 'c' returns as 'a', 'b', 'c'. Lists nested 150 deep, or
    // containing themselves, must be refused.
    struct Case {
        const char* converter;
        const char* python;
        const char* back;
    } cases[] = {
        {"QList<int>", "[1, -2, 2**31 - 1, -2**31]", "[1, -2, 2147483647, -2147483648]"},
        {"QList<int>", "(4, 5)", "[4, 5]"},
        {"QList<int>", "[]", "[]"},
        {"QList<int>", "[True]", "[1]"},
        {"QList<int>", "[2**31]", "error: OverflowError"},
        {"QList<int>", "[1.5]", "refused"},
        {"QList<int>", "['1']", "refused"},
        {"QList<int>", "5", "refused"},
        {"QList<int>", "None", "refused"},
        {"QList<int>", "{1: 2}", "refused"},
        {"QList<QString>", "['a', '\\u00e9', '\\U0001F600', '']", "['a', '\\xe9', '\\U0001f600', '']"},
        {"QList<QString>", "['\\udc80x']", "['\\udc80x']"},
        {"QList<QString>", "[None]", "['']"},
        {"QList<QString>", "[1]", "refused"},
        {"QList<QString>", "[b'a']", "refused"},
        {"QList<QVariant>", "[None, True, 3, 2**40, 1.5, 'x', [1, 'y'], {'k': [2]}]",
         "[None, True, 3, 1099511627776, 1.5, 'x', [1, 'y'], {'k': [2]}]"},
        {"QList<QVariant>", "[2**70]", "error: OverflowError"},
        {"QList<QVariant>", "[object()]", "refused"},
        {"QList<QVariant>", "[{1: 2}]", "refused"},
        {"QList<QVariant>", "[eval('[' * 150 + ']' * 150)]", "refused"},
        {"QList<QVariant>", "(lambda a: (a.append(a), a)[1])([])", "refused"},
        {"QMap<QString,QVariant>", "{'b': [True, None], 'a': 1, 'c': {'d': 'e'}}",
         "{'a': 1, 'b': [True, None], 'c': {'d': 'e'}}"},
        {"QMap<QString,QVariant>", "{}", "{}"},
        {"QMap<QString,QVariant>", "{1: 2}", "refused"},
        {"QMap<QString,QVariant>", "{None: 2}", "refused"},
        {"QMap<QString,QVariant>", "[('a', 1)]", "refused"},
        {"QMap<QString,QVariant>", "{'a': object()}", "refused"},
    };
    for (const auto& c : cases) {
        PyObject* value = Eval(c.python);
        ASSERT_NE(value, nullptr) << c.python;
        EXPECT_EQ(trips.at(c.converter)(c.converter, value), c.back) << c.converter << " of " << c.python;
        Py_DECREF(value);
    }
}

// Both menu calls answer None because CreateMenuWidget returns on a missing definition before it
// checks the thread. A call that raises would give "<no repr>" and fail the comparison.
TEST(WidgetglueFunctions, WithoutAMenuManagerOrAUserInterface) {
    ASSERT_NE(Module(), nullptr);
    struct Case {
        const char* call;
        const char* result;
    } cases[] = {
        {"w.ZarnSDK.CreateCuiMenu('{5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6B}')", "None"},
        {"w.ZarnSDK.CreateCuiMenuBar('{5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6B}')", "None"},
        {"w.ZarnSDK.LoadZarnMultiResIcon('Common/Folder').isNull()", "True"},
    };
    PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
    PyDict_SetItemString(globals, "w", Module());
    for (const auto& c : cases) {
        PyObject* result = Eval(c.call);
        EXPECT_EQ(Text(result), c.result) << c.call;
        Py_XDECREF(result);
    }
}

} // namespace
