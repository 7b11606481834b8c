// Calling a wrapped value from Python: the engine applies it to the converted arguments, with the
// interpreter lock given up meanwhile; by-reference arguments are read back afterwards.

#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/ZARNScrpt/thunks.h"
#include "scripting/scriptlink/call_token.h"
#include "scripting/scriptlink/conversion.h"
#include "scripting/scriptlink/evaluation_scope.h"
#include "scripting/scriptlink/py_ref.h"
#include "scripting/scriptlink/slot_guard.h"
#include "scripting/scriptlink/text.h"
#include "scripting/scriptlink/wrapper_slots.h"
#include "scripting/scriptlink/wrappers.h"

#include <vector>

namespace scriptlink {

namespace {


// Objects that can be no by-reference argument: their attributes need not be looked at.
bool PlainBuiltin(PyObject* o) {
    return o == Py_None || PyLong_CheckExact(o) || PyFloat_CheckExact(o) || PyUnicode_CheckExact(o) ||
           PyBool_Check(o) || PyList_CheckExact(o) || PyTuple_CheckExact(o) || PyDict_CheckExact(o) ||
           Py_TYPE(o) == &ZRSWrapperBase_Type;
}

// An attribute, or null without an error when the object has none.
PyRef Attribute(PyObject* o, const char* name) {
    PyObject* a = PyObject_GetAttrString(o, name);
    if (!a)
        PyErr_Clear();
    return PyRef(a);
}

// The value a by-reference cell holds after the call, or null when the slot is no cell (or holds
// nothing).
Value* CellValue(Value* c) {
    if (c && c->tag == &ThunkReference_class)
        c = static_cast<ThunkReference*>(c)->target;
    if (!c || !c->_is_thunk())
        return nullptr;
    Value* v = Dereferenced(c);
    return v == &undefined || v == &unsupplied ? nullptr : v;
}

// The new value of a ZarnScriptReference argument. A referenced Python list is refilled in place with
// the items of the new collection: read first, replaced only when every item converted, so that a
// failure leaves the list as it was (RuntimeError). Null with an error set on failure.
PyObject* ReferencedWriteBack(EvaluationScope& scope, PyObject* o, Value* c) {
    PyRef referenced = Attribute(o, "_referencedObject");
    Value* v = referenced.o ? CellValue(c) : nullptr;
    if (!v)
        Py_RETURN_NONE;
    scope.slot(1) = v;
    if (!PyList_CheckExact(referenced.o))
        return ToPython(v, true, true);
    Value* count;
    {
        QuietAccessors quiet;
        count = v->_get_property(n_count);
    }
    if (!count) {
        const WStr shown = v->Format();
        PyErr_Format(PyExc_RuntimeError, "the new value of a ZarnScriptReference list has no count: %s",
                     shown.ToUTF8().c_str());
        return nullptr;
    }
    const int n = count->to_int();
    PyRef items(PyList_New(0));
    if (!items.o)
        return nullptr;
    for (int i = 1; i <= n; ++i) {
        scope.slot(2) = Integer::intern(i);
        Value* item = v->get_vf(&scope.slot(2), 1);
        scope.slot(3) = item;
        PyRef converted(ToPython(item, false, true));
        if (PyList_Append(items.o, converted.o) < 0)
            return nullptr;
    }
    if (PyList_SetSlice(referenced.o, 0, PyList_GET_SIZE(referenced.o), items.o) < 0)
        return nullptr;
    Py_INCREF(referenced.o);
    return referenced.o;
}

// The new value of a ZarnScriptByReference argument: None when the cell holds nothing.
PyObject* ByReferenceWriteBack(PyObject* o, Value* c) {
    PyRef byref = Attribute(o, "_byrefObject");
    Value* v = byref.o ? CellValue(c) : nullptr;
    if (!v)
        Py_RETURN_NONE;
    return ToPython(v, true, true);
}

PyObject* CallZarnValue(PyObject* self, PyObject* args, PyObject* kwargs) {
    if (!CheckCallThread())
        return nullptr;
    Value* held = reinterpret_cast<ZRSWrapper*>(self)->value;
    if (!held)
        return FailWith(PyExc_RuntimeError, "this ZarnScript value wrapper holds no value");

    // The objects passed, positional ones first, then the keyword values in the dictionary's order.
    std::vector<PyRef> passed;
    std::vector<PyRef> keywords;
    const Py_ssize_t n = args ? PyTuple_GET_SIZE(args) : 0;
    for (Py_ssize_t i = 0; i < n; ++i) {
        Py_INCREF(PyTuple_GET_ITEM(args, i));
        passed.emplace_back(PyTuple_GET_ITEM(args, i));
    }
    if (kwargs) {
        Py_ssize_t at = 0;
        PyObject *key, *value;
        while (PyDict_Next(kwargs, &at, &key, &value)) {
            if (!PyUnicode_Check(key)) {
                PyErr_SetString(PyExc_TypeError, "keyword can only be non-unicode string.");
                return nullptr;
            }
            Py_INCREF(key);
            keywords.emplace_back(key);
            Py_INCREF(value);
            passed.emplace_back(value);
        }
    }
    const std::size_t m = keywords.size();
    const std::size_t total = m ? passed.size() + 1 + m : passed.size();

    PyObject* result = nullptr;
    WStr errorText;
    bool shutdown = false;
    bool sawByReference = false;
    PyRef writtenBack; // made when the first by-reference argument is read back
    EvaluationScope scope(4);
    scope.Run([&] {
        Value* f = Dereferenced(held);
        if (!f)
            return;
        scope.slot(0) = f;
        DynamicValueLocals slots(total);
        const std::size_t positional = passed.size() - m;
        // The slot of the i-th object passed.
        const auto slotOf = [&](std::size_t i) { return i < positional ? i : positional + 2 + 2 * (i - positional); };
        for (std::size_t i = 0; i < positional; ++i)
            slots[i] = FromPython(passed[i].o, true, true, false);
        if (m) {
            slots[positional] = &keyarg_marker_value;
            for (std::size_t k = 0; k < m; ++k) {
                WStr name;
                if (!Utf16FromPyString(keywords[k].o, name))
                    throw PythonErrorAlreadySet();
                slots[positional + 1 + 2 * k] = Name::intern(name);
                slots[positional + 2 + 2 * k] = FromPython(passed[positional + k].o, true, true, false);
            }
        }

        Value* answer = nullptr;
        {
            GilRelease released;
            try {
                answer = f->apply(slots.data(), static_cast<int>(total));
                if (answer)
                    answer = answer->get_heap_ptr();
            } catch (ZarnShutdownException&) {
                shutdown = true;
            } catch (ZarnScriptException& e) {
                StringStream description;
                e.sprin1(&description);
                errorText = WStr(u"ZarnScript exception raised.\n") + description.to_wstr();
                init_thread_locals()->pendingInterrupts = 0;
            } catch (...) {
                ZarnScriptException unknown;
                EvaluationScope::Process(unknown);
                errorText = WStr(u"Unknown ZarnScript exception raised.");
            }
        }
        if (answer)
            scope.slot(0) = answer;

        for (std::size_t i = 0; i < passed.size(); ++i) {
            PyObject* o = passed[i].o;
            if (PlainBuiltin(o))
                continue;
            PyObject* newValue = nullptr;
            try {
                if (PyObject_HasAttrString(o, "_referencedObject")) {
                    newValue = ReferencedWriteBack(scope, o, slots[slotOf(i)]);
                } else if (PyObject_HasAttrString(o, "_byrefObject")) {
                    sawByReference = true;
                    newValue = ByReferenceWriteBack(o, slots[slotOf(i)]);
                } else {
                    continue;
                }
            } catch (PythonErrorAlreadySet&) {
                throw;
            } catch (ZarnScriptException& e) {
                // Reading the new value back failed: the caller's objects stay as they were.
                FailWith(PyExc_RuntimeError,
                         ("ZarnScript exception raised.\n" + e.Description().ToUTF8()).c_str());
                throw PythonErrorAlreadySet();
            }
            if (!newValue)
                throw PythonErrorAlreadySet();
            if (!writtenBack.o && !(writtenBack.o = PyList_New(0))) {
                Py_DECREF(newValue);
                throw PythonErrorAlreadySet();
            }
            const int appended = PyList_Append(writtenBack.o, newValue);
            Py_DECREF(newValue);
            if (appended < 0)
                throw PythonErrorAlreadySet();
        }
        if (answer && errorText.isNull() && !shutdown)
            result = ToPython(answer, false, true);
    });

    if (!errorText.isNull()) {
        Py_XDECREF(result);
        PyErr_SetString(PyExc_RuntimeError, errorText.ToUTF8().c_str());
        return nullptr;
    }
    if (shutdown) {
        Py_XDECREF(result);
        if (PyObject* code = PyLong_FromLong(0)) {
            PyErr_SetObject(PyExc_SystemExit, code);
            Py_DECREF(code);
        }
        return nullptr;
    }
    if (PyErr_Occurred()) {
        Py_XDECREF(result);
        return nullptr;
    }
    if (!result)
        result = Py_NewRef(Py_None);
    if (!sawByReference)
        return result;
    const Py_ssize_t extra = writtenBack.o ? PyList_GET_SIZE(writtenBack.o) : 0;
    PyObject* tuple = PyTuple_New(1 + extra);
    if (!tuple) {
        Py_DECREF(result);
        return nullptr;
    }
    PyTuple_SET_ITEM(tuple, 0, result);
    for (Py_ssize_t i = 0; i < extra; ++i)
        PyTuple_SET_ITEM(tuple, 1 + i, Py_NewRef(PyList_GET_ITEM(writtenBack.o, i)));
    return tuple;
}

} // namespace

PyObject* WrapperCall(PyObject* self, PyObject* args, PyObject* kwargs) {
    return Guarded<PyObject*>(nullptr, [&] { return CallZarnValue(self, args, kwargs); });
}

} // namespace scriptlink
