// Attributes of wrapped values: a script property of the name comes first, Python's own attribute
// (a method, an instance attribute) after it.

#include "platform/ZARNScrpt/array.h"
#include "platform/ZARNScrpt/hostvalues.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/ZARNScrpt/term_replacement.h"
#include "scripting/scriptlink/conversion.h"
#include "scripting/scriptlink/evaluation_scope.h"
#include "scripting/scriptlink/slot_guard.h"
#include "scripting/scriptlink/text.h"
#include "scripting/scriptlink/wrapper_slots.h"
#include "scripting/scriptlink/wrappers.h"

namespace scriptlink {

namespace {

Name* NameOf(PyObject* name) {
    WStr text;
    // The Python error stays set while the exception leaves the evaluation; callers find it with
    // PyErr_Occurred once the scope has run.
    if (!Utf16FromPyString(name, text))
        throw PythonErrorAlreadySet();
    return Name::intern(text);
}

// The script property, converted: a new reference, or null. Null without an error when the value has
// no such property (or reading it failed in the engine, which is reported there).
PyObject* ScriptPropertyGet(Value* held, PyObject* name) {
    PyObject* result = nullptr;
    EvaluationScope scope(2);
    scope.Run([&] {
        Name* n = NameOf(name);
        QuietAccessors quiet;
        Value* v = Dereferenced(held);
        scope.slot(0) = v;
        Value* found = v ? v->_get_property(n) : nullptr;
        // The replacement term is looked up after the name itself has failed, so a property with
        // the exact name wins.
        if (!found && v) {
            const WStr replacement = FindInsensitiveTermReplacement(n->to_string(), false);
            if (!replacement.isNull())
                found = v->_get_property(Name::intern(replacement));
        }
        // With nothing found, the result stays null and no Python error is set. Callers depend on
        // that difference to tell "no such property" from a failure.
        if (found) {
            scope.slot(1) = found;
            result = ToPython(found, false, true);
        }
    });
    return result;
}

// Sets the script property; false when the value has none of that name (reported) or a Python error
// is set.
bool ScriptPropertySet(Value* held, PyObject* name, PyObject* x) {
    EvaluationScope scope(3);
    return scope.Run([&] {
        Name* n = NameOf(name);
        // Converted before the interpreter lock is released, because reading a Python object needs
        // the lock.
        scope.slot(0) = FromPython(x, true, false, true);
        scope.slot(1) = n;
        // Other Python threads can run while the engine sets the property. From here to the end of
        // the lambda nothing may call the Python API.
        GilRelease released;
        Value* v = Dereferenced(held);
        scope.slot(2) = v;
        // Throwing, rather than returning, makes Run give false, so the caller does not take the
        // assignment as done.
        if (!v)
            throw RuntimeError(u"the wrapped value is gone");
        v->_set_property(n, scope.slot(0));
    });
}

} // namespace

// An empty wrapper is answered from Python's own attributes. Otherwise the script property is
// tried first, and the generic lookup follows only when that gave null with no error set. A
// property of the value therefore hides a Python method of the same name.
PyObject* WrapperGetAttr(PyObject* self, PyObject* name) {
    return Guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        if (!reinterpret_cast<ZRSWrapper*>(self)->value) {
            // Python's own attributes (its class, its methods) stay readable; nothing reaches the engine.
            if (PyObject* found = PyObject_GenericGetAttr(self, name))
                return found;
            if (!PyErr_ExceptionMatches(PyExc_AttributeError))
                return nullptr;
            // The AttributeError is dropped so that EnterWrapper decides how access to an empty
            // wrapper fails. Errors of another kind have already been passed on above.
            PyErr_Clear();
        }
        Value* held = EnterWrapper(self);
        if (!held)
            return nullptr;
        if (PyObject* found = ScriptPropertyGet(held, name))
            return found;
        // A set error, such as a NUL in the name, is a real failure and not a missing property.
        // Going on would start the generic lookup with an exception pending.
        if (PyErr_Occurred())
            return nullptr;
        return PyObject_GenericGetAttr(self, name);
    });
}

// The engine gets the first try, so an attribute lands on the Python object just when the script
// value did not accept it. Zero means done, and -1 means that a Python error is set.
int WrapperSetAttr(PyObject* self, PyObject* name, PyObject* value) {
    return Guarded(-1, [&] {
        Value* held = EnterWrapper(self);
        if (!held)
            return -1;
        if (ScriptPropertySet(held, name, value))
            return 0;
        if (PyErr_Occurred())
            return -1;
        return PyObject_GenericSetAttr(self, name, value);
    });
}

namespace {

// The arguments of getzrsprop ("s") and setzrsprop ("sO"): the key as a new str, or null with the
// method's TypeError (or the wrapper's own error) set.
PyObject* ExplicitKey(PyObject* self, PyObject* args, bool withValue, Value*& held, const char*& key,
                      PyObject*& x) {
    // On success key points into the argument string and x is a borrowed reference, so both last
    // only as long as args. Python's own parsing error is replaced by one fixed text for each
    // method.
    if (withValue ? !PyArg_ParseTuple(args, "sO", &key, &x) : !PyArg_ParseTuple(args, "s", &key)) {
        PyErr_Clear();
        PyErr_SetString(PyExc_TypeError, withValue ? "Expects one key and one value" : "Expects one key");
        return nullptr;
    }
    held = EnterWrapper(self);
    return held ? PyUnicode_FromString(key) : nullptr;
}

} // namespace

// Unlike plain attribute access, this looks at the script property alone: a name that exists just
// as a Python attribute raises AttributeError.
PyObject* WrapperGetZrsProp(PyObject* self, PyObject* args) {
    return Guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        Value* held = nullptr;
        const char* key = nullptr;
        PyObject* unused = nullptr;
        PyObject* name = ExplicitKey(self, args, false, held, key, unused);
        if (!name)
            return nullptr;
        PyObject* found = ScriptPropertyGet(held, name);
        Py_DECREF(name);
        if (found || PyErr_Occurred())
            return found;
        // The message names the value by its str(). If that fails, its error is cleared and "?" is
        // shown, so the caller still gets the AttributeError. The shown text lives inside the str
        // object, which is therefore released after formatting.
        PyObject* text = PyObject_Str(self);
        const char* shown = text ? PyUnicode_AsUTF8(text) : nullptr;
        if (!shown)
            PyErr_Clear();
        PyErr_Format(PyExc_AttributeError, "'%s' object has no attribute '%s'", shown ? shown : "?", key);
        Py_XDECREF(text);
        return nullptr;
    });
}

PyObject* WrapperSetZrsProp(PyObject* self, PyObject* args) {
    return Guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        Value* held = nullptr;
        const char* key = nullptr;
        PyObject* x = nullptr;
        PyObject* name = ExplicitKey(self, args, true, held, key, x);
        if (!name)
            return nullptr;
        // A property that the engine refuses gives False instead of an exception; a Python error,
        // such as a failed conversion of the value, is raised.
        const bool set = ScriptPropertySet(held, name, x);
        Py_DECREF(name);
        if (PyErr_Occurred())
            return nullptr;
        return PyBool_FromLong(set);
    });
}

// Builds the list in three steps: the keys of the instance dict, the script value's property
// names, then the two explicit access methods. Every exit after a failure has to release the list.
PyObject* WrapperDir(PyObject* self, PyObject*) {
    return Guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        Value* held = EnterWrapper(self);
        if (!held)
            return nullptr;
        PyObject* dict = reinterpret_cast<ZRSWrapper*>(self)->dict;
        // The instance dict may be null, in which case the list starts empty.
        PyObject* names = dict && PyDict_Check(dict) ? PyDict_Keys(dict) : PyList_New(0);
        if (!names)
            return nullptr;
        EvaluationScope scope(2);
        RunOnValue(scope, held, [&](Value* v) {
            // Values of other classes add no script names; their listing has just the instance
            // keys and the two methods.
            if (!dynamic_cast<ZarnWrapper*>(v))
                return;
            Value* listed = v->getPropNames_vf(nullptr, 0);
            scope.slot(1) = listed;
            if (listed->tag != &Array_class)
                return;
            auto* array = static_cast<Array*>(listed);
            for (int i = 0; i < array->size(); ++i) {
                const WStr text((*array)[i]->to_string());
                PyObject* name = PyStringFromUtf16(text.data(), static_cast<std::size_t>(text.Length()));
                if (!name || PyList_Append(names, name) < 0) {
                    // The append takes a reference of its own, so this one is released on both
                    // paths. The name may be null here, hence the X form.
                    Py_XDECREF(name);
                    throw PythonErrorAlreadySet();
                }
                Py_DECREF(name);
            }
        });
        // An exception thrown in the lambda ends there, so the pending Python error is what shows
        // that the list is incomplete.
        if (PyErr_Occurred()) {
            Py_DECREF(names);
            return nullptr;
        }
        // The instance dict does not hold the methods of the type, so these two are added by name.
        for (const char* method : {"getzrsprop", "setzrsprop"}) {
            PyObject* name = PyUnicode_FromString(method);
            if (!name || PyList_Append(names, name) < 0) {
                Py_XDECREF(name);
                Py_DECREF(names);
                return nullptr;
            }
            Py_DECREF(name);
        }
        return names;
    });
}

} // namespace scriptlink
