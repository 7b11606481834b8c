/*
 * Converts values in both directions between script and Python. ToPython follows thunks to a value
 * and chooses by its class tag, calling itself for the elements of unrolled collections and
 * wrapping what has no direct counterpart. FromPython takes the interpreter lock and leaves the
 * choice to Converted, which goes by exact Python type, calls itself for sequence items and turns
 * to ByReference for by-reference objects. Failures travel as PythonErrorAlreadySet with the
 * Python error already set; the two table functions at the end add the engine lock and turn
 * exceptions into a return value.
 */
#include "scripting/scriptlink/conversion.h"

#include "platform/ZARNScrpt/value.h"
#include "scripting/scriptlink/evaluation_scope.h"
#include "scripting/scriptlink/gil_guard.h"
#include "scripting/scriptlink/py_wrapper_value.h"
#include "scripting/scriptlink/python_errors.h"
#include "scripting/scriptlink/slot_guard.h"
#include "scripting/scriptlink/text.h"
#include "scripting/scriptlink/wrappers.h"

#include <climits>
#include <cstring>
#include <utility>

namespace scriptlink {

namespace {

// Nesting is bounded by Python's recursion limit: a structure holding itself ends in RecursionError.
class Nesting {
public:
    explicit Nesting(const char* where) {
        // A failed entry has already set RecursionError and is not counted. Throwing from the
        // constructor skips the destructor, so the depth stays balanced.
        if (Py_EnterRecursiveCall(where))
            throw PythonErrorAlreadySet();
    }
    ~Nesting() { Py_LeaveRecursiveCall(); }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
};

// Steals a new reference into a list being filled.
class ListFiller : public ValueMapper {
public:
    ListFiller(PyObject* list, bool unrollNested) : list_(list), unrollNested_(unrollNested) {}
    void map(Value* element) override {
        // The third argument is true, so `unrollNested` decides for the second level only and
        // everything below follows it. With it false, #(1, #(2)) becomes [1, wrapper]; with it
        // true, [1, [2]], and deeper arrays become lists too.
        PyObject* item = ToPython(element, unrollNested_, true);
        // PyList_Append takes a reference of its own, so ours is dropped whether or not the append
        // worked.
        const int appended = PyList_Append(list_, item);
        Py_DECREF(item);
        if (appended < 0)
            throw PythonErrorAlreadySet();
    }

private:
    PyObject* list_;
    bool unrollNested_;
};

PyObject* Unrolled(Value* collection, bool unrollNested) {
    PyObject* list;
    if (collection->tag == &Array_class) {
        // An array's length is known: fill the list in place.
        auto* array = static_cast<Array*>(collection);
        list = PyList_New(array->size());
        if (!list)
            throw PythonErrorAlreadySet();
        try {
            // PyList_SET_ITEM takes over the reference ToPython returns, so nothing is released
            // here. The list's length was fixed when it was made; the second bound keeps the
            // writes inside it should the array grow during a conversion.
            for (int i = 0; i < array->size() && i < PyList_GET_SIZE(list); ++i)
                PyList_SET_ITEM(list, i, ToPython((*array)[i], unrollNested, true));
        } catch (...) {
            // Slots not yet filled are null, which a list's deallocation accepts, so a half-filled
            // list can simply be released.
            Py_DECREF(list);
            throw;
        }
        return list;
    }
    list = PyList_New(0);
    if (!list)
        throw PythonErrorAlreadySet();
    try {
        ListFiller filler(list, unrollNested);
        collection->map(filler);
    } catch (...) {
        Py_DECREF(list);
        throw;
    }
    return list;
}

// Another collection: its count, then items 1 to count through the generic "get".
PyObject* UnrolledByIndex(Value* collection, bool unrollNested) {
    const int n = collection->_get_property(n_count)->to_int();
    PyObject* list = PyList_New(0);
    if (!list)
        throw PythonErrorAlreadySet();
    try {
        for (int i = 0; i < n; ++i) {
            // Script indices start at 1: for a count of 3 the loop asks for items 1, 2 and 3. The
            // count is read once, before the first item is converted.
            Value* index = Integer::intern(i + 1);
            PyObject* item = ToPython(collection->get_vf(&index, 1), unrollNested, true);
            const int appended = PyList_Append(list, item);
            Py_DECREF(item);
            if (appended < 0)
                throw PythonErrorAlreadySet();
        }
    } catch (...) {
        Py_DECREF(list);
        throw;
    }
    return list;
}

PyObject* Checked(PyObject* o) {
    if (!o)
        throw PythonErrorAlreadySet();
    return o;
}

// The class name the by-reference protocol compares: the class's __name__.
bool ClassNamed(PyObject* object, const char* name) {
    PyObject* typeName = PyType_GetName(Py_TYPE(object));
    if (!typeName) {
        PyErr_Clear();
        return false;
    }
    // The UTF-8 text belongs to the name object, so the comparison has to come before that object
    // is released.
    const char* text = PyUnicode_AsUTF8(typeName);
    const bool same = text && std::strcmp(text, name) == 0;
    if (!text)
        PyErr_Clear();
    Py_DECREF(typeName);
    return same;
}

// An attribute, or null (its read failing is no error here).
PyObject* Attribute(PyObject* object, const char* name) {
    PyObject* a = PyObject_GetAttrString(object, name);
    if (!a)
        PyErr_Clear();
    return a;
}

Value* Converted(PyObject* object, bool allowReferences, bool convertSequences, bool convertNested);

// Gives null for an object that is not by-reference, and Converted then wraps it. The first
// attribute found decides: an object with `_nativePointer` never reaches the loop, and one with
// `_byrefObject` but another class name gives null without a look at `_referencedObject`.
Value* ByReference(PyObject* object) {
    if (PyObject* pointer = Attribute(object, "_nativePointer")) {
        Value* wrapped = nullptr;
        try {
            wrapped = WrappedBaseValue(pointer);
        } catch (...) {
            Py_DECREF(pointer);
            throw;
        }
        Py_DECREF(pointer);
        return wrapped ? wrapped->eval() : nullptr;
    }
    for (const auto& [attribute, className] : {std::pair{"_byrefObject", "ZarnScriptByReference"},
                                               std::pair{"_referencedObject", "ZarnScriptReference"}}) {
        PyObject* referenced = Attribute(object, attribute);
        if (!referenced)
            continue;
        Value* reference = nullptr;
        try {
            if (ClassNamed(object, className))
                reference = MakeReference(referenced);
        } catch (...) {
            Py_DECREF(referenced);
            throw;
        }
        Py_DECREF(referenced);
        return reference;
    }
    return nullptr;
}

Value* Converted(PyObject* object, bool allowReferences, bool convertSequences, bool convertNested) {
    if (!object || object == Py_None)
        return &undefined;
    PyTypeObject* type = Py_TYPE(object);
    // The module's own wrappers are unpacked first, and eval() gives the present value of a
    // wrapped thunk. The tests after this compare exact types, so an instance of a str or int
    // subclass is not copied but ends as a by-reference value or a PyWrapperBase.
    if (Value* wrapped = WrappedValue(object))
        return wrapped->eval();
    if (type == &PyUnicode_Type) {
        WStr text;
        if (!Utf16FromPyString(object, text))
            throw PythonErrorAlreadySet();
        return new String(std::move(text));
    }
    if (type == &PyLong_Type) {
        int overflow = 0;
        const long long v = PyLong_AsLongLongAndOverflow(object, &overflow);
        // On overflow Python returns -1 and sets no error, so the OverflowError is raised here.
        if (overflow != 0) {
            PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to a ZarnScript Integer64");
            throw PythonErrorAlreadySet();
        }
        // -1 is also a legitimate result; only a pending error tells the two apart.
        if (v == -1 && PyErr_Occurred())
            throw PythonErrorAlreadySet();
        // 2147483647 still becomes an Integer, 2147483648 an Integer64.
        if (v >= INT_MIN && v <= INT_MAX)
            return Integer::intern(static_cast<int>(v));
        return Integer64::intern(v);
    }
    if (type == &PyFloat_Type)
        return Double::intern(PyFloat_AS_DOUBLE(object));
    if (type == &PyBool_Type)
        return object == Py_True ? &true_value : &false_value;
    if ((type == &PyList_Type || type == &PyTuple_Type) && convertSequences) {
        Nesting nesting(" while converting a Python sequence to a ZarnScript array");
        const bool isList = type == &PyList_Type;
        const Py_ssize_t n = isList ? PyList_GET_SIZE(object) : PyTuple_GET_SIZE(object);
        auto* array = new Array(static_cast<int>(n));
        ValueLocals<1> held;
        // Keeps the new array reachable for the collector while its items are converted, since
        // each conversion may allocate.
        held[0] = array;
        // Read by index each time: converting an item may run Python code that changes the list.
        for (Py_ssize_t i = 0; i < (isList ? PyList_GET_SIZE(object) : n); ++i) {
            PyObject* item = isList ? PyList_GET_ITEM(object, i) : PyTuple_GET_ITEM(object, i);
            // The list's own reference may vanish if the conversion runs Python code that removes
            // the item, so one is held across the call.
            Py_INCREF(item);
            try {
                // The flags move down one level: `convertNested` decides for sequences directly
                // inside this one, and below them conversion is always on. With it false, [1, [2]]
                // gives an array of 1 and a PyWrapperBase around the inner list.
                array->append(Converted(item, true, convertNested, true));
            } catch (...) {
                Py_DECREF(item);
                throw;
            }
            Py_DECREF(item);
        }
        return array;
    }
    // Lists and tuples arrive here when `convertSequences` is false; like dicts they skip the
    // attribute lookups and are wrapped whole.
    if (allowReferences && type != &PyList_Type && type != &PyTuple_Type && type != &PyDict_Type) {
        if (Value* reference = ByReference(object))
            return reference;
    }
    return new PyWrapperBase(object);
}

} // namespace

Value* Dereferenced(Value* v) {
    while (v && v->_is_thunk())
        v = v->eval();
    return v;
}

PyObject* ToPython(Value* value, bool unroll, bool unrollNested) {
    Nesting nesting(" while converting a ZarnScript value to Python");
    // The value as passed in, perhaps a thunk. The class is judged on what it stands for, but a
    // wrapper is made over the thunk itself and so stays tied to the variable.
    Value* received = value;
    value = Dereferenced(value);
    if (!value || value == &undefined || value == &unsupplied)
        Py_RETURN_NONE;
    if (PyWrapperBase* wrapper = AsPyWrapper(value)) {
        PyObject* o = wrapper->object() ? wrapper->object() : Py_None;
        Py_INCREF(o);
        return o;
    }
    const ClassTag tag = value->tag;
    if (tag == &String_class) {
        const WStr& text = static_cast<String*>(value)->text();
        return Checked(PyStringFromUtf16(text.data(), static_cast<std::size_t>(text.Length())));
    }
    if (tag == &Integer_class)
        return Checked(PyLong_FromLong(value->to_int()));
    if (tag == &Integer64_class)
        return Checked(PyLong_FromLongLong(value->to_int64()));
    if (tag == &IntegerPtr_class)
        return Checked(PyLong_FromSsize_t(value->to_intptr()));
    if (tag == &Float_class || tag == &Double_class)
        return Checked(PyFloat_FromDouble(value->to_double()));
    if (value == &ok || value == &true_value)
        Py_RETURN_TRUE;
    if (value == &false_value)
        Py_RETURN_FALSE;
    if (unroll && (tag == &ObjectSet_class || tag == &Array_class))
        return Unrolled(value, unrollNested);
    // Bit arrays and modifier arrays count as collections too, but are left out here and get
    // wrapped even when `unroll` is set.
    if (unroll && value->_is_collection() && tag != &BitArrayValue_class && tag != &ZarnModifierArray_class)
        return UnrolledByIndex(value, unrollNested);
    ValueLocals<1> held;
    held[0] = received;
    return NewWrapper(received, tag == &ObjectSet_class);
}

Value* FromPython(PyObject* object, bool allowReferences, bool convertSequences, bool convertNested) {
    GilGuard gil;
    ValueLocals<1> held;
    held[0] = Converted(object, allowReferences, convertSequences, convertNested);
    // The local slot protects the value only until this function returns. After that the thread's
    // current result holds it, until another result replaces it, so a caller that converts several
    // objects must keep each value itself.
    init_thread_locals()->current_result = held[0];
    return held[0];
}

Value* MakeReference(PyObject* attribute) {
    ValueLocals<2> held;
    Value* wrapped = WrappedBaseValue(attribute);
    // A wrapped variable is referenced directly, so that an assignment through the reference
    // reaches it. Anything else is converted into a fresh cell, which takes the assignment
    // instead. The cell sits in its own slot while the reference to it is allocated.
    if (wrapped && wrapped->_is_thunk()) {
        held[0] = new ThunkReference(static_cast<Thunk*>(wrapped));
    } else {
        held[1] = new GlobalThunk(Name::intern(u""), FromPython(attribute, true, true, true));
        held[0] = new ThunkReference(static_cast<Thunk*>(held[1]));
    }
    init_thread_locals()->current_result = held[0];
    return held[0];
}

namespace {

PyObject* ToPythonForModules(Value* value, bool unroll, bool unrollNested) {
    return Guarded<PyObject*>(nullptr, [&] {
        EngineEntry engine;
        ScopedAllocFrame frame;
        return ToPython(value, unroll, unrollNested);
    });
}

Value* FromPythonForModules(PyObject* object, bool allowReferences, bool convertSequences,
                            bool convertNested) {
    // Opens no alloc frame, unlike its counterpart: the result is a script value that the caller
    // goes on using after the return.
    return Guarded<Value*>(&undefined, [&] {
        EngineEntry engine;
        return FromPython(object, allowReferences, convertSequences, convertNested);
    });
}

} // namespace

// Filled by position, so the order must match the fields of CApi. Other modules call through this
// layout, and reordering it would break them.
CApi capiTable = {ToPythonForModules, FromPythonForModules};

} // namespace scriptlink
