// 100,000 Python calls of the script function `fn add a b = a + b` through its wrapper, against the
// same 100,000 applies of the function from C++ with the arguments made beforehand. The module is the
// one the host loads.

#include <Python.h>

#include "bench/ratio_reporter.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/ZARNScrpt/value.h"
#include "platform/zarnhost/python_host.h"
#include "platform/zkernel/core.h"

#include <benchmark/benchmark.h>

namespace {

// Also fixes the expected sum, 1 + 2 added 100,000 times = 300,000. The Python loop in main spells
// its own count out, so the two must change together or the check on the result fails.
constexpr int kCalls = 100000;

// Borrowed from the dictionary of __main__, like g_add: the names there keep both objects alive,
// and nothing here releases them.
PyObject* g_run = nullptr; // run(add): the Python loop of calls
PyObject* g_add = nullptr; // the wrapper of add
Value* g_function = nullptr;

void BM_PythonCallsThroughTheWrapper(benchmark::State& state) {
    for (auto _ : state) {
        PyObject* result = PyObject_CallOneArg(g_run, g_add);
        if (!result || PyLong_AsLong(result) != 3 * kCalls) {
            PyErr_Print();
            state.SkipWithError("the Python calls failed");
        }
        // The result is null when the call raised, hence the X form.
        Py_XDECREF(result);
        // Both benchmarks collect the script values outside the timing, so the ratio compares the
        // calls alone.
        state.PauseTiming();
        gc();
        state.ResumeTiming();
    }
}

void BM_AppliesFromCpp(benchmark::State& state) {
    Value* args[2] = {Integer::intern(1), Integer::intern(2)};
    for (auto _ : state) {
        long sum = 0;
        {
            // Taken once for the whole run of applies, so its cost is spread over 100,000 calls;
            // the block gives it back before gc().
            ScopedEngineLock engine;
            for (int i = 0; i < kCalls; ++i)
                sum += g_function->apply(args, 2)->to_int();
        }
        if (sum != 3L * kCalls)
            state.SkipWithError("the applies failed");
        state.PauseTiming();
        gc();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_PythonCallsThroughTheWrapper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppliesFromCpp)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    StartCOREInterface();
    zarnhost::PythonHost python(ZARN_PYTHON_FOLDER);
    if (!python.Started())
        return 1;
    if (!ExecuteZarnScriptScript(u"fn add a b = a + b"))
        return 1;
    {
        // The context ends with this block while g_function is used until the end of the run, so
        // the value is made permanent first.
        ScopedZarnScriptEvaluationContext context;
        g_function = GetGlobalValue(u"add");
        g_function->make_heap_permanent();
    }
    // Held through the whole run, since the benchmarks call the Python API without taking the GIL
    // themselves. Each return below gives it back.
    PyGILState_STATE gil = PyGILState_Ensure();
    PyObject* main = PyImport_AddModule("__main__");
    PyObject* globals = PyModule_GetDict(main);
    PyObject* ran = PyRun_String("from pyzrs.scriptlink import runtime\n"
                                 "add = runtime.add\n"
                                 "def run(add):\n"
                                 "    total = 0\n"
                                 "    for _ in range(100000):\n"
                                 "        total += add(1, 2)\n"
                                 "    return total\n",
                                 Py_file_input, globals, globals);
    g_run = ran ? PyDict_GetItemString(globals, "run") : nullptr;
    g_add = ran ? PyDict_GetItemString(globals, "add") : nullptr;
    Py_XDECREF(ran);
    if (!g_run || !g_add) {
        PyErr_Print();
        PyGILState_Release(gil);
        return 1;
    }
    const int status = bench::RunWithRatios(
        argc, argv, {{"BM_PythonCallsThroughTheWrapper", "BM_AppliesFromCpp", bench::AtMost(3)}});
    PyGILState_Release(gil);
    return status;
}
