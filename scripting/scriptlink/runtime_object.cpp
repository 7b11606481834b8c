/*
 * Answers attribute access on a Python object from the engine's table of globals. The type's slots
 * enter through Guarded into GetGlobal, SetGlobal and ListGlobals, which first check the calling
 * thread and then work under an EvaluationScope, whose slots hold the script values in use. The
 * object has no state of its own: reads and writes go straight to `globals`.
 */
#include "scripting/scriptlink/runtime_object.h"

#include "platform/ZARNScrpt/value.h"
#include "scripting/scriptlink/call_token.h"
#include "scripting/scriptlink/conversion.h"
#include "scripting/scriptlink/evaluation_scope.h"
#include "scripting/scriptlink/gil_guard.h"
#include "scripting/scriptlink/python_errors.h"
#include "scripting/scriptlink/slot_guard.h"
#include "scripting/scriptlink/text.h"

#include <string>

namespace scriptlink {

namespace {

PyObject* g_runtime = nullptr; // the module's own reference, for good

// The script Name of an attribute name; null with a Python error set.
Name* NameOf(PyObject* attribute) {
    WStr text;
    if (!PyUnicode_Check(attribute)) {
        PyErr_SetString(PyExc_TypeError, "attribute name must be a string");
        return nullptr;
    }
    if (!Utf16FromPyString(attribute, text))
        return nullptr;
    return Name::intern(text);
}

// Used for error messages: a name with no UTF-8 form, such as one with a lone surrogate, becomes ?
// and its error is cleared so that the message can be set.
std::string Utf8(PyObject* attribute) {
    const char* text = PyUnicode_AsUTF8(attribute);
    if (!text) {
        PyErr_Clear();
        return "?";
    }
    return text;
}

// No generic attribute lookup follows, so even runtime.__class__ is looked up as a script global.
PyObject* GetGlobal(PyObject* self, PyObject* attribute) {
    if (!CheckCallThread())
        return nullptr;
    PyObject* result = nullptr;
    // Tells an unknown name from a failed read, as both leave result null: the first becomes
    // AttributeError, the second keeps its own error or gets RuntimeError.
    bool missing = false;
    EvaluationScope scope(1);
    const bool ran = scope.Run([&] {
        Name* name = NameOf(attribute);
        if (!name)
            throw PythonErrorAlreadySet();
        scope.slot(0) = globals->get(name);
        if (!scope.slot(0)) {
            missing = true;
            return;
        }
        result = ToPython(scope.slot(0), false, true);
    });
    if (missing) {
        PyErr_Format(PyExc_AttributeError, "'%s' object has no attribute '%s'", Py_TYPE(self)->tp_name,
                     Utf8(attribute).c_str());
        return nullptr;
    }
    if (!ran) {
        Py_CLEAR(result);
        return FailWith(
            PyExc_RuntimeError,
            ("reading the ZarnScript global '" + Utf8(attribute) + "' failed (see the listener)").c_str());
    }
    return result;
}

int SetGlobal(PyObject* attribute, PyObject* value) {
    if (!CheckCallThread())
        return -1;
    int result = -1;
    EvaluationScope scope(2);
    const bool ran = scope.Run([&] {
        Name* name = NameOf(attribute);
        if (!name)
            throw PythonErrorAlreadySet();
        scope.slot(0) = globals->get(name);
        Value* entry = scope.slot(0);
        // A global held directly, not through a thunk, has nothing to assign to and is refused,
        // for deletion too.
        if (entry && !entry->_is_thunk()) {
            PyErr_Format(PyExc_AttributeError, "the ZarnScript global '%s' cannot be assigned",
                         Utf8(attribute).c_str());
            return;
        }
        if (!entry && !value) {
            PyErr_Format(PyExc_AttributeError, "Can't delete missing attribute '%s'",
                         Utf8(attribute).c_str());
            return;
        }
        // For del, the null value converts to undefined and is assigned like another value: the
        // entry stays in the table, so a later read finds it.
        scope.slot(1) = FromPython(value, true, false, true);
        if (entry) {
            entry->call_generic(u"=", &scope.slot(1), 1);
        } else {
            globals->put(name, new GlobalThunk(name, scope.slot(1)));
        }
        result = 0;
    });
    if (!ran)
        FailWith(
            PyExc_RuntimeError,
            ("setting the ZarnScript global '" + Utf8(attribute) + "' failed (see the listener)").c_str());
    return ran ? result : -1;
}

void AddKey(Value* key, Value*, void* arg) {
    auto* list = static_cast<PyObject*>(arg);
    // The walk cannot be stopped from here, so after the first error the remaining keys are passed
    // over.
    if (PyErr_Occurred())
        return;
    PyObject* name = ToPythonString(WStr(key->to_string()));
    if (!name || PyList_Append(list, name) < 0)
        FailWith(PyExc_MemoryError, "listing the ZarnScript globals failed");
    Py_XDECREF(name);
}

PyObject* ListGlobals() {
    if (!CheckCallThread())
        return nullptr;
    GilGuard gil;
    EvaluationScope scope(0);
    PyObject* list = PyList_New(0);
    if (!list)
        return nullptr;
    globals->map_keys_and_vals(AddKey, list);
    // A partly filled list is dropped; the error set by AddKey is what the caller sees.
    if (PyErr_Occurred())
        Py_CLEAR(list);
    return list;
}

PyObject* RuntimeGetAttr(PyObject* self, PyObject* attribute) {
    return Guarded<PyObject*>(nullptr, [&] { return GetGlobal(self, attribute); });
}

// Python uses this slot for deletion too, with a null value. -1 is the slot's failure result, as
// null is for RuntimeGetAttr.
int RuntimeSetAttr(PyObject*, PyObject* attribute, PyObject* value) {
    return Guarded(-1, [&] { return SetGlobal(attribute, value); });
}

PyObject* RuntimeDir(PyObject*, PyObject*) {
    return Guarded<PyObject*>(nullptr, [&] { return ListGlobals(); });
}

PyMethodDef g_runtimeMethods[] = {
    {"__dir__", RuntimeDir, METH_NOARGS, "Return available attributes"},
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject MakeRuntimeType() {
    PyTypeObject type{};
    Py_SET_REFCNT(reinterpret_cast<PyObject*>(&type), 1);
    type.tp_name = "pyzrs.runtime";
    type.tp_basicsize = sizeof(PyObject);
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
    type.tp_doc = "ZarnScript Globals Accessor";
    type.tp_getattro = RuntimeGetAttr;
    type.tp_setattro = RuntimeSetAttr;
    type.tp_methods = g_runtimeMethods;
    type.tp_alloc = PyType_GenericAlloc;
    type.tp_free = PyObject_Del;
    return type;
}

} // namespace

PyTypeObject Runtime_Type = MakeRuntimeType();

PyObject* TheRuntime() {
    // The first call leaves a count of 2, one for g_runtime and one for the caller, so a caller's
    // release does not destroy the object. After a failed allocation the next call tries again.
    if (!g_runtime) {
        g_runtime = Runtime_Type.tp_alloc(&Runtime_Type, 0);
        if (!g_runtime)
            return nullptr;
    }
    Py_INCREF(g_runtime);
    return g_runtime;
}

} // namespace scriptlink
