/*
 * Carries the engine's calls on a value over to Python's C interface and the answers back. A
 * typical operation takes the interpreter lock, converts its evaluated arguments with ToPython,
 * makes the Python call and converts the answer with FromPython. That work runs inside
 * OnPythonSide, which looks at the pending Python error itself, so the lock must be held before it
 * is entered. Access by property name ends in the case-sensitive methods, the six comparisons end
 * in Compare, and get and put share KeyOf. The wrapped object, its cached `__dict__` and last text
 * form stay between calls.
 */
#include "scripting/scriptlink/py_wrapper_value.h"

#include "platform/ZARNScrpt/array.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/ZARNScrpt/thread_locals.h"
#include "scripting/scriptlink/conversion.h"
#include "scripting/scriptlink/gil_guard.h"
#include "scripting/scriptlink/py_ref.h"
#include "scripting/scriptlink/python_errors.h"
#include "scripting/scriptlink/text.h"

#include <string>

namespace scriptlink {

ValueMetaClass PyWrapperBaseClass(u"PyWrapperBase");

namespace {


// Runs Python-side work for the engine: a Python error left by the work (or by a conversion inside it)
// becomes the script error that carries its traceback.
template <class Work>
auto OnPythonSide(Work&& work) {
    try {
        auto result = work();
        // An error left behind wins over a non-null result, so the work may simply return nullptr
        // after a failed Python call.
        if (PyErr_Occurred())
            RaisePythonError();
        return result;
    } catch (PythonErrorAlreadySet&) {
        // The exception promises a pending error; without one, RaisePythonError would carry the
        // fixed text that no exception is set, so a plain script error is thrown instead.
        if (!PyErr_Occurred())
            throw RuntimeError(u"a value could not be converted for Python");
        RaisePythonError();
    }
}

Value* Evaluated(Value* v) {
    Value* d = Dereferenced(v);
    return d ? d : &undefined;
}

PyObject* PyText(const MCHAR* text) {
    const std::u16string_view t(text ? text : u"");
    PyObject* s = PyStringFromUtf16(t.data(), t.size());
    if (!s)
        throw PythonErrorAlreadySet();
    return s;
}

} // namespace

// AsPyWrapper tests this tag before its static_cast, so no other class may use it. A null object
// is accepted: Py_XINCREF skips it.
PyWrapperBase::PyWrapperBase(PyObject* object) : Value(internal_class_tag(PY_WRAPPER_TAG)), object_(object) {
    GilGuard gil;
    Py_XINCREF(object_);
}

PyWrapperBase::~PyWrapperBase() {
    // With Python ended there is no lock to take, so the references are left alone. The catch
    // below stops a throwing GilGuard, since an exception leaving a destructor ends the process.
    if (!Py_IsInitialized())
        return;
    try {
        GilGuard gil;
        Py_CLEAR(object_);
        Py_CLEAR(dict_);
    } catch (...) {
        // Python ended meanwhile: nothing of it is left to let go.
    }
}

BOOL PyWrapperBase::is_kind_of(ValueMetaClass* c) {
    return c == &PyWrapperBaseClass || Value::is_kind_of(c);
}

// The reported counts include the receiver, which arg_list leaves out: one stray argument makes
// count 1 and is reported as 2 against an expected 1.
Value* PyWrapperBase::classOf_vf(Value**, int count) {
    if (count != 0)
        throw ArgCountError(u"classOf", 1, count + 1);
    return &PyWrapperBaseClass;
}

Value* PyWrapperBase::superClassOf_vf(Value**, int count) {
    if (count != 0)
        throw ArgCountError(u"superClassOf", 1, count + 1);
    return &Value_class;
}

Value* PyWrapperBase::isKindOf_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"isKindOf", 2, count + 1);
    return arg_list[0] == &PyWrapperBaseClass ? &true_value : Value::isKindOf_vf(arg_list, count);
}

BOOL PyWrapperBase::_is_function() {
    if (!object_ || !Py_IsInitialized())
        return FALSE;
    GilGuard gil;
    return PyCallable_Check(object_) ? TRUE : FALSE;
}

Value* PyWrapperBase::apply(Value** arg_list, int count, void* call_context) {
    GilGuard gil;
    if (!object_ || !PyCallable_Check(object_))
        return Value::apply(arg_list, count, call_context);
    ScopedAllocFrame frame;
    Value* result = OnPythonSide([&]() -> Value* {
        const int positional = positional_count(arg_list, count);
        PyRef tuple(PyTuple_New(positional));
        if (!tuple.o)
            return nullptr;
        // PyTuple_SET_ITEM takes over the reference, so nothing is released here; if a conversion
        // throws, releasing the tuple copes with its unfilled null slots.
        for (int i = 0; i < positional; ++i)
            PyTuple_SET_ITEM(tuple.o, i, ToPython(Evaluated(arg_list[i]), true, false));
        PyRef keywords;
        if (positional < count) {
            keywords.o = PyDict_New();
            if (!keywords.o)
                return nullptr;
            // The keyword marker sits at index `positional`, so the pairs start one later. With
            // two positional arguments and one keyword, count is 5 and positional 2: i is 3, the
            // name is arg_list[3], the value arg_list[4], and the next i, 5, ends the loop.
            for (int i = positional + 1; i + 1 < count; i += 2) {
                PyRef key(PyText(Evaluated(arg_list[i])->to_string()));
                PyRef value(ToPython(Evaluated(arg_list[i + 1]), true, false));
                if (PyDict_SetItem(keywords.o, key.o, value.o) < 0)
                    return nullptr;
            }
        }
        PyRef answer(PyObject_Call(object_, tuple.o, keywords.o));
        if (!answer.o) {
            ZarnScriptException failed;
            ProcessZarnScriptException(failed, u"Evaluate ZRSWrapperBase", false, false, true, true);
            return nullptr;
        }
        return FromPython(answer.o, true, false, true);
    });
    frame.PopWith(result);
    return result;
}

Value* PyWrapperBase::apply_no_alloc_frame(Value** arg_list, int count, void* call_context) {
    return apply(arg_list, count, call_context);
}

// The result points into text_, so it holds until the next to_string on this wrapper or its
// destruction. A failing `__str__` yields a fixed text and no error.
const MCHAR* PyWrapperBase::to_string() {
    GilGuard gil;
    PyObject* str = nullptr;
    if (object_ && PyUnicode_Check(object_)) {
        str = object_;
        Py_INCREF(str);
    } else if (object_) {
        if (PyObject* s = PyObject_Str(object_)) {
            str = PyUnicode_FromObject(s);
            Py_DECREF(s);
        }
    }
    if (!str || !Utf16FromPyString(str, text_)) {
        PyErr_Clear();
        text_ = WStr(u"<Error getting string representation>");
    }
    Py_XDECREF(str);
    return text_.data();
}

void PyWrapperBase::sprin1(CharStream* s) {
    s->puts(to_string());
}

Value* PyWrapperBase::get_property(Value** arg_list, int count) {
    Value* named = key_arg(n_propCaseSensitiveName->to_string(), arg_list, count);
    const MCHAR* name = named && named->to_string() && *named->to_string() ? named->to_string()
                                                                        : Evaluated(arg_list[0])->to_string();
    return get_case_sensitive_property(arg_list, count, name);
}

Value* PyWrapperBase::set_property(Value** arg_list, int count) {
    // arg_list[0] is the new value and arg_list[1] the name; both must be there even when the
    // keyword supplies the name.
    if (count < 2)
        throw ArgCountError(u"set_property", 3, count + 1);
    Value* named = key_arg(n_propCaseSensitiveName->to_string(), arg_list, count);
    const MCHAR* name = named && named->to_string() && *named->to_string() ? named->to_string()
                                                                        : Evaluated(arg_list[1])->to_string();
    return set_case_sensitive_property(arg_list, count, name);
}

Value* PyWrapperBase::get_case_sensitive_property(Value** arg_list, int count, const MCHAR* name) {
    if (!name)
        name = Evaluated(arg_list[0])->to_string();
    GilGuard gil;
    ScopedAllocFrame frame;
    Value* result = OnPythonSide([&]() -> Value* {
        // The length wins over an attribute called count, which p.count_ still reaches through the
        // underscore step below. An object that is neither mapping nor sequence answers 0.
        if (arg_list[0] == n_count) {
            Py_ssize_t n = 0;
            if (PyMapping_Check(object_))
                n = PyMapping_Size(object_);
            else if (PySequence_Check(object_))
                n = PySequence_Size(object_);
            return n < 0 ? nullptr : integer_result(n);
        }
        PyRef pyName(PyText(name));
        // PyObject_HasAttr swallows errors, so a getter that raises counts as missing and the
        // later lookups are tried.
        if (PyObject_HasAttr(object_, pyName.o)) {
            PyRef attribute(PyObject_GetAttr(object_, pyName.o));
            return attribute.o ? FromPython(attribute.o, false, false, true) : nullptr;
        }
        const std::string utf8 = WStr(name).ToUTF8();
        // `_` is one byte in UTF-8, so cutting a byte cuts a character. One underscore goes:
        // name__ is looked up as name_.
        if (!utf8.empty() && utf8.back() == '_') {
            const std::string stripped = utf8.substr(0, utf8.size() - 1);
            if (PyObject_HasAttrString(object_, stripped.c_str())) {
                PyRef attribute(PyObject_GetAttrString(object_, stripped.c_str()));
                return attribute.o ? FromPython(attribute.o, false, false, true) : nullptr;
            }
        }
        // Fetched once and kept; None marks an object without a usable `__dict__`, so the failed
        // fetch is not repeated.
        if (!dict_) {
            dict_ = PyObject_GetAttrString(object_, "__dict__");
            if (!dict_ || !PyDict_Check(dict_)) {
                PyErr_Clear();
                Py_CLEAR(dict_);
                dict_ = Py_NewRef(Py_None);
            }
        }
        if (PyDict_Check(dict_)) {
            Py_ssize_t at = 0;
            PyObject *key, *value;
            while (PyDict_Next(dict_, &at, &key, &value)) {
                WStr text;
                if (!PyUnicode_Check(key) || !Utf16FromPyString(key, text)) {
                    PyErr_Clear();
                    continue;
                }
                if (text == WStr(name)) {
                    PyRef attribute(PyObject_GetAttr(object_, key));
                    return attribute.o ? FromPython(attribute.o, false, false, true) : nullptr;
                }
            }
        }
        return Value::get_property(arg_list, count);
    });
    frame.PopWith(result);
    return result;
}

Value* PyWrapperBase::set_case_sensitive_property(Value** arg_list, int count, const MCHAR* name) {
    if (!name)
        name = Evaluated(arg_list[count > 1 ? 1 : 0])->to_string();
    GilGuard gil;
    return OnPythonSide([&]() -> Value* {
        PyRef pyName(PyText(name));
        // A failed conversion still reaches the script as an error; a refused assignment does not,
        // so &ok is no proof that the attribute changed.
        PyRef value(ToPython(Evaluated(arg_list[0]), false, true));
        if (PyObject_SetAttr(object_, pyName.o, value.o) < 0)
            PyErr_Clear(); // a refused assignment is no error
        return &ok;
    });
}

PyObject* PyWrapperBase::KeyOf(Value* k) {
    // The test is for an exact dict: a subclass takes the paths below, where numbers are shifted
    // by one.
    if (PyDict_CheckExact(object_))
        return ToPython(k, false, true);
    // Index 1 becomes 0, and 0 becomes -1, which a Python list reads as its last item. The long
    // long keeps the smallest int from overflowing.
    if (is_number(k)) {
        // Script indices count from 1; one that is no 32-bit whole number is the conversion's error.
        PyObject* index = PyLong_FromLongLong(static_cast<long long>(k->to_int()) - 1);
        if (!index)
            throw PythonErrorAlreadySet();
        return index;
    }
    return PyText(k->to_string());
}

Value* PyWrapperBase::get_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"get", 2, count + 1);
    GilGuard gil;
    ScopedAllocFrame frame;
    Value* result = OnPythonSide([&]() -> Value* {
        PyRef key(KeyOf(Evaluated(arg_list[0])));
        PyRef item(PyObject_GetItem(object_, key.o));
        if (!item.o)
            PyErr_Clear(); // no such item: undefined
        return FromPython(item.o, true, false, true);
    });
    frame.PopWith(result);
    return result;
}

Value* PyWrapperBase::put_vf(Value** arg_list, int count) {
    if (count != 2)
        throw ArgCountError(u"put", 3, count + 1);
    GilGuard gil;
    return OnPythonSide([&]() -> Value* {
        PyRef key(KeyOf(Evaluated(arg_list[0])));
        PyRef value(ToPython(Evaluated(arg_list[1]), true, false));
        // undefined is the caller's sign that the object refused the item; the Python error itself
        // is dropped.
        if (PyObject_SetItem(object_, key.o, value.o) < 0) {
            PyErr_Clear();
            return &undefined;
        }
        return &ok;
    });
}

Value* PyWrapperBase::Compare(Value** arg_list, int count, int op, const MCHAR* generic) {
    if (count != 1)
        throw ArgCountError(generic, 2, count + 1);
    Value* other = Evaluated(arg_list[0]);
    GilGuard gil;
    if (PyWrapperBase* wrapped = AsPyWrapper(other)) {
        // An object compared with itself needs no Python call; without this, <= on an unordered
        // object would fail even against itself.
        if (wrapped->object_ == object_)
            return bool_result(op == Py_LE || op == Py_EQ || op == Py_GE);
        const int answer = PyObject_RichCompareBool(object_, wrapped->object_, op);
        if (answer >= 0)
            return bool_result(answer == 1);
        PyErr_Clear();
    } else if (op == Py_EQ || op == Py_NE) {
        // A value that is no wrapper is unequal without a conversion being tried; the ordering
        // operators fall through to the error.
        return bool_result(op == Py_NE);
    }
    throw RuntimeError(u"Python compare not supported between types", WStr(to_string()), other);
}

Value* PyWrapperBase::eq_vf(Value** arg_list, int count) {
    return Compare(arg_list, count, Py_EQ, u"==");
}
Value* PyWrapperBase::ne_vf(Value** arg_list, int count) {
    return Compare(arg_list, count, Py_NE, u"!=");
}
Value* PyWrapperBase::lt_vf(Value** arg_list, int count) {
    return Compare(arg_list, count, Py_LT, u"<");
}
Value* PyWrapperBase::gt_vf(Value** arg_list, int count) {
    return Compare(arg_list, count, Py_GT, u">");
}
Value* PyWrapperBase::le_vf(Value** arg_list, int count) {
    return Compare(arg_list, count, Py_LE, u"<=");
}
Value* PyWrapperBase::ge_vf(Value** arg_list, int count) {
    return Compare(arg_list, count, Py_GE, u">=");
}

Value* PyWrapperBase::coerce_vf(Value** arg_list, int count) {
    if (count < 1 || arg_list[0] != &Array_class)
        return Value::coerce_vf(arg_list, count);
    GilGuard gil;
    ScopedAllocFrame frame;
    Value* result = OnPythonSide([&]() -> Value* {
        // Subclasses of list and tuple give undefined here, as does a dictionary, rather than an
        // error.
        if (!PyList_CheckExact(object_) && !PyTuple_CheckExact(object_))
            return &undefined;
        return FromPython(object_, true, true, false);
    });
    frame.PopWith(result);
    return result;
}

} // namespace scriptlink
