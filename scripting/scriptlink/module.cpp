// The module pyzrs.scriptlink: its start, its functions and its C interface.

#include "scripting/scriptlink/python_api.h"

#include "platform/ZARNScrpt/engine_lock.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/notify.h"
#include "scripting/scriptlink/call_token.h"
#include "scripting/scriptlink/context_expr.h"
#include "scripting/scriptlink/conversion.h"
#include "scripting/scriptlink/evaluation_scope.h"
#include "scripting/scriptlink/python_errors.h"
#include "scripting/scriptlink/runtime_object.h"
#include "scripting/scriptlink/slot_guard.h"
#include "scripting/scriptlink/wrappers.h"

namespace scriptlink {

namespace {

constexpr auto kUndoRedoSource = static_cast<ZarnScript::ScriptSource>(2);

// Shared by undo and redo, which differ only in the script text. The thread check comes before the
// engine lock, so a refused call never enters the engine.
PyObject* RunUndoOrRedo(const MCHAR* text) {
    return Guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        if (!CheckCallThread())
            return nullptr;
        EngineEntry engine; // taken without waiting under the interpreter lock
        ExecuteZarnScriptScript(text, kUndoRedoSource, FALSE, nullptr, TRUE);
        Py_RETURN_NONE;
    });
}

PyObject* RunRedo(PyObject*, PyObject*) {
    return RunUndoOrRedo(u"zarn redo");
}

PyObject* RunUndo(PyObject*, PyObject*) {
    return RunUndoOrRedo(u"zarn undo");
}

// __zrs_token__(True) acquires the call token; any other value, or none, releases it.
PyObject* ZrsToken(PyObject*, PyObject* args) {
    return Guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        if (PyTuple_GET_SIZE(args) > 1) {
            PyErr_Format(PyExc_TypeError, "__zrs_token__ takes at most 1 argument (%zd given)",
                         PyTuple_GET_SIZE(args));
            return nullptr;
        }
        // Compared by identity with True, so `__zrs_token__(1)` releases the token instead of
        // acquiring it.
        const bool acquire = PyTuple_GET_SIZE(args) == 1 && PyTuple_GET_ITEM(args, 0) == Py_True;
        if (!(acquire ? RecursiveAcquire() : RecursiveRelease()))
            return nullptr;
        Py_RETURN_NONE;
    });
}

PyMethodDef g_functions[] = {
    {"run_redo", RunRedo, METH_NOARGS, "Redo the latest stack."},
    {"run_undo", RunUndo, METH_NOARGS, "Undo the latest stack."},
    {"__zrs_token__", ZrsToken, METH_VARARGS, "Token for invoking ZarnScript call."},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef g_module = {
    PyModuleDef_HEAD_INIT,
    "scriptlink",
    "Interface for providing ZarnScript interoperability",
    -1, // global state: the module cannot be started again per interpreter
    g_functions,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

void AddType(PyObject* module, const char* name, PyTypeObject* type) {
    // PyModule_AddObject takes over a reference only when it succeeds. The extra one is for the
    // module and is dropped again on failure; the error is then cleared, and the import goes on
    // without that name.
    Py_INCREF(type);
    if (PyModule_AddObject(module, name, reinterpret_cast<PyObject*>(type)) < 0) {
        Py_DECREF(type);
        PyErr_Clear();
    }
}

// The token also closes when the module goes with the process, and a suspended undo recorder resumes.
struct CloseAtUnload {
    ~CloseAtUnload() {
        CloseCallToken();
        ResumeSuspendedUndo();
    }
} g_closeAtUnload;

} // namespace

} // namespace scriptlink

// Works in two stages. Until the module object exists, a failed step ends the import with null.
// After that, a name that cannot be added is left out, its error is cleared and the module still
// loads.
PyMODINIT_FUNC PyInit_scriptlink() {
    using namespace scriptlink;
    if (!GetCOREInterface()) {
        PyErr_SetString(PyExc_ImportError, "Pyzrs cannot be imported from outside the zarn process.");
        return nullptr;
    }
    // Stores the id of whichever thread runs the import, so the import has to happen on the main
    // thread for this to hold.
    mainThreadId.store(GetCurrentThreadId());
    if (!CreateCallToken()) {
        PyErr_SetString(PyExc_ImportError, "Pyzrs cannot make its ZarnScript call token.");
        return nullptr;
    }
    RegisterNotification(OnHostNotification167, nullptr, NOTIFY_PYTHON_SHUTDOWN);
    // Python fills in the inherited slots of a static type here, so this must come before the
    // types are used or published below.
    if (PyType_Ready(&Runtime_Type) < 0 || !ReadyWrapperTypes() || PyType_Ready(&ContextExpr_Type) < 0)
        return nullptr;
    PyObject* module = PyModule_Create2(&g_module, 1013);
    if (!module)
        return nullptr;
    // PyModule_AddObject takes over this reference on success, so it is released only on failure.
    if (PyObject* runtime = TheRuntime()) {
        if (PyModule_AddObject(module, "runtime", runtime) < 0) {
            Py_DECREF(runtime);
            PyErr_Clear();
        }
    } else {
        PyErr_Clear();
    }
    AddType(module, "ZRSWrapperBase", &ZRSWrapperBase_Type);
    AddType(module, "ZRSWrapperObjectSet", &ZRSWrapperObjectSet_Type);
    AddType(module, "ZRSWrapperObjectSetIter", &ZRSWrapperObjectSetIter_Type);
    AddType(module, "__ContextExpr", &ContextExpr_Type);
    // Importers find a capsule by its dotted name, so this string, the one in the check below and
    // the `_C_API` attribute must change together. The table is static, hence no destructor.
    PyObject* capsule = PyCapsule_New(&capiTable, "pyzrs.scriptlink._C_API", nullptr);
    if (!capsule || !PyCapsule_IsValid(capsule, "pyzrs.scriptlink._C_API") ||
        PyModule_AddObject(module, "_C_API", capsule) < 0) {
        // The capsule may be null here, if making it was what failed.
        Py_XDECREF(capsule);
        PyErr_Clear();
    }
    {
        // Entered through EngineEntry because the import holds the interpreter lock and must not
        // wait for a busy engine with it.
        EngineEntry engine;
        CreateProtector();
    }
    return module;
}
