// ToPython unrolling a script array of a million elements (integers, doubles and strings in turn) and
// FromPython converting the list back, each against building the same list with PyLong_FromLong,
// PyFloat_FromDouble and PyUnicode_DecodeUTF16 in a plain loop. The module is the one the host loads,
// reached through its C interface.

#include <Python.h>

#include "bench/ratio_reporter.h"
#include "platform/ZARNScrpt/value.h"
#include "platform/zarnhost/python_host.h"
#include "platform/zkernel/core.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// With i % 3 choosing the type, this makes 333,334 integers, 333,333 doubles and 333,333 strings.
constexpr int kElements = 1000000;

// A view of the table that the capsule points to. The entries are found by position through a
// plain cast, so their order and signatures must match the module's.
struct CApi {
    PyObject* (*ToPython)(Value* value, bool unroll, bool unrollNested);
    Value* (*FromPython)(PyObject* object, bool allowReferences, bool convertSequences, bool convertNested);
};

struct Source {
    std::vector<long> ints;
    std::vector<double> doubles;
    std::vector<std::u16string> strings;
};

// Built on the first call, which main makes before the benchmarks run, so no timing includes it.
// Element 3 is the integer 21, element 4 the double 2.0 and element 5 the string "item 5".
Source& Data() {
    static Source source = [] {
        Source s;
        for (int i = 0; i < kElements; ++i) {
            if (i % 3 == 0)
                s.ints.push_back(i * 7L);
            else if (i % 3 == 1)
                s.doubles.push_back(i * 0.5);
            else
                s.strings.push_back(WStr::FromUTF8("item " + std::to_string(i)).str());
        }
        return s;
    }();
    return source;
}

CApi* g_api = nullptr;
Array* g_array = nullptr;

// The same list as ToPython makes, from plain data.
PyObject* PlainList() {
    const Source& s = Data();
    PyObject* list = PyList_New(kElements);
    // One cursor for each vector, moved only when its type comes up: i = 4 takes doubles[1].
    size_t a = 0, b = 0, c = 0;
    for (int i = 0; i < kElements; ++i) {
        PyObject* item;
        if (i % 3 == 0) {
            item = PyLong_FromLong(s.ints[a++]);
        } else if (i % 3 == 1) {
            item = PyFloat_FromDouble(s.doubles[b++]);
        } else {
            const std::u16string& text = s.strings[c++];
            // -1 declares the bytes little-endian, so the decoder looks for no byte order mark.
            // The length it takes is in bytes: "item 5" is 6 units, 12 bytes.
            int order = -1;
            item = PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(text.data()),
                                         static_cast<Py_ssize_t>(text.size() * 2), nullptr, &order);
        }
        // The list takes over the reference to the item, so there is no release here.
        PyList_SET_ITEM(list, i, item);
    }
    return list;
}

void BM_PlainCPythonLoop(benchmark::State& state) {
    for (auto _ : state) {
        PyObject* list = PlainList();
        // Freeing a million objects would blur the cost of making them, so it stays outside the
        // timing.
        state.PauseTiming();
        Py_DECREF(list);
        state.ResumeTiming();
    }
}

void BM_ToPython(benchmark::State& state) {
    for (auto _ : state) {
        PyObject* list = g_api->ToPython(g_array, true, true);
        state.PauseTiming();
        // PyList_GET_SIZE checks nothing itself, so null is ruled out first.
        if (!list || PyList_GET_SIZE(list) != kElements)
            state.SkipWithError("ToPython failed");
        Py_XDECREF(list);
        state.ResumeTiming();
    }
}

void BM_FromPython(benchmark::State& state) {
    // One list serves all iterations, as the conversion is what is timed.
    PyObject* list = PlainList();
    for (auto _ : state) {
        {
            // The context closes with this block, before gc() runs.
            ScopedZarnScriptEvaluationContext context;
            Value* array = g_api->FromPython(list, true, true, false);
            // The tag is compared before the cast, which is valid only for an Array.
            if (array->tag != &Array_class || static_cast<Array*>(array)->size() != kElements)
                state.SkipWithError("FromPython failed");
        }
        state.PauseTiming();
        gc();
        state.ResumeTiming();
    }
    Py_DECREF(list);
}

BENCHMARK(BM_PlainCPythonLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToPython)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromPython)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    StartCOREInterface();
    zarnhost::PythonHost python(ZARN_PYTHON_FOLDER);
    if (!python.Started())
        return 1;
    PyGILState_STATE gil = PyGILState_Ensure();
    PyObject* module =
        PyImport_ImportModule("pyzrs.scriptlink"); // the capsule lookup imports only the package
    g_api = module ? static_cast<CApi*>(PyCapsule_Import("pyzrs.scriptlink._C_API", 0)) : nullptr;
    // The imported module stays in sys.modules, so the table remains reachable after this
    // reference goes.
    Py_XDECREF(module);
    if (!g_api) {
        PyErr_Print();
        PyGILState_Release(gil);
        return 1;
    }
    {
        ScopedZarnScriptEvaluationContext context;
        const Source& s = Data();
        // Filled from the same data in the same order as PlainList, so both sides handle equal
        // elements. The largest integer, 999,999 * 7 = 6,999,993, fits the cast to int.
        g_array = new Array(kElements);
        size_t a = 0, b = 0, c = 0;
        for (int i = 0; i < kElements; ++i) {
            if (i % 3 == 0)
                g_array->append(Integer::intern(static_cast<int>(s.ints[a++])));
            else if (i % 3 == 1)
                g_array->append(Double::intern(s.doubles[b++]));
            else
                g_array->append(new String(WStr(s.strings[c++])));
        }
        g_array->make_heap_permanent();
    }
    const int status = bench::RunWithRatios(argc, argv,
                                            {{"BM_ToPython", "BM_PlainCPythonLoop", bench::AtMost(2)},
                                             {"BM_FromPython", "BM_PlainCPythonLoop", bench::AtMost(2)}});
    PyGILState_Release(gil);
    return status;
}
