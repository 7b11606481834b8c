/*
 * Makes the Python objects that hold script values and keeps those values alive through a linked
 * list walked by the script collector's trace. MakeType fills in the static types, and
 * ReadyWrapperTypes must run before NewWrapper, which allocates through a slot that PyType_Ready
 * supplies. NewWrapper stores the value and links the wrapper; deallocation unlinks it before the
 * memory goes. The list marks nothing until CreateProtector has made the value that traces it.
 * EnterWrapper reports a missing value by returning null, while WrappedValue and WrappedBaseValue
 * throw.
 */
#include "scripting/scriptlink/wrappers.h"

#include "platform/ZARNScrpt/collectable.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "scripting/scriptlink/call_token.h"
#include "scripting/scriptlink/python_errors.h"
#include "scripting/scriptlink/wrapper_slots.h"

#include <cstddef>
#include <mutex>

namespace scriptlink {

namespace {

// The protector's list: live wrappers, newest first, under its own lock.
struct ProtectedList {
    std::mutex mutex;
    ZRSWrapper* first = nullptr;
};

ProtectedList& Protected() {
    static auto* list = new ProtectedList; // traced by collections that may run after static destruction
    return *list;
}

ValueMetaClass ZRSProtectorClass(u"ZRSProtector");

class ZRSProtector : public Value {
public:
    ZRSProtector() : Value(&ZRSProtectorClass) {}

    void gc_trace() override {
        Value::gc_trace();
        ProtectedList& list = Protected();
        // Held for the whole walk, so no wrapper can be unlinked and freed under it. The mutex is
        // not recursive: code that holds it must not start a collection on its own thread, which
        // would come back here and block.
        std::lock_guard guard(list.mutex);
        for (ZRSWrapper* w = list.first; w; w = w->next)
            gc_mark(w->value);
    }
    BOOL is_kind_of(ValueMetaClass* c) override { return c == &ZRSProtectorClass || Value::is_kind_of(c); }
    Value* classOf_vf(Value**, int count) override {
        // Both numbers in the error count the receiver: classOf with one extra argument has a
        // count of 1 and reports 1 wanted, 2 given.
        if (count != 0)
            throw ArgCountError(u"classOf", 1, count + 1);
        return &ZRSProtectorClass;
    }
    Value* superClassOf_vf(Value**, int count) override {
        if (count != 0)
            throw ArgCountError(u"superClassOf", 1, count + 1);
        return &Value_class;
    }
    Value* isKindOf_vf(Value** arg_list, int count) override {
        if (count != 1)
            throw ArgCountError(u"isKindOf", 2, count + 1);
        // Its own class is answered here by address; other classes are left to the base, which
        // also gets the argument unchanged.
        return arg_list[0] == &ZRSProtectorClass ? &true_value : Value::isKindOf_vf(arg_list, count);
    }
};

ZRSProtector* g_protector = nullptr;

// Puts the wrapper at the head in constant time. Its value must already be set, because a trace
// may reach it as soon as the lock is released.
void Link(ZRSWrapper* w) {
    ProtectedList& list = Protected();
    std::lock_guard guard(list.mutex);
    w->prev = nullptr;
    w->next = list.first;
    if (list.first)
        list.first->prev = w;
    list.first = w;
}

void Unlink(ZRSWrapper* w) {
    ProtectedList& list = Protected();
    std::lock_guard guard(list.mutex);
    // A null prev means either the head of the list or a wrapper that was never linked, such as
    // one from __new__ alone. Comparing with the head tells them apart, so an unlinked wrapper
    // leaves the list as it is.
    if (w->prev)
        w->prev->next = w->next;
    else if (list.first == w)
        list.first = w->next;
    if (w->next)
        w->next->prev = w->prev;
    w->prev = w->next = nullptr;
    w->value = nullptr;
}

// Makes an empty wrapper that is not linked, as there is no value to protect. Calling the type
// from Python goes on to WrapperInit, which refuses; __new__ alone leaves the empty wrapper in the
// caller's hands.
PyObject* WrapperNew(PyTypeObject* type, PyObject*, PyObject*) {
    auto* w = reinterpret_cast<ZRSWrapper*>(type->tp_alloc(type, 0));
    if (!w)
        return FailWith(PyExc_MemoryError, "no memory for a ZarnScript value wrapper");
    w->prev = w->next = nullptr;
    w->dict = nullptr;
    w->value = nullptr;
    return reinterpret_cast<PyObject*>(w);
}

int WrapperInit(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_NotImplementedError, "Direct instantiation not implemented.");
    return -1;
}

void WrapperDealloc(PyObject* self) {
    auto* w = reinterpret_cast<ZRSWrapper*>(self);
    // Taken from Python's collector first, so that it does not traverse a wrapper that is being
    // torn down.
    PyObject_GC_UnTrack(self);
    try {
        Unlink(w);
    } catch (...) {
        // The list's lock failed: the wrapper stays linked and its value protected, never freed early.
        return;
    }
    Py_CLEAR(w->dict);
    Py_TYPE(self)->tp_free(self); // a subclass's own deallocation lets go of its type
}

int WrapperTraverse(PyObject* self, visitproc visit, void* arg) {
    // Only the attribute dictionary is visible to Python's collector. The script value is not a
    // Python object and belongs to the script collector.
    Py_VISIT(reinterpret_cast<ZRSWrapper*>(self)->dict);
    return 0;
}

int WrapperClear(PyObject* self) {
    // Breaks reference cycles that run through the attributes. The wrapper stays linked and its
    // value protected until deallocation.
    Py_CLEAR(reinterpret_cast<ZRSWrapper*>(self)->dict);
    return 0;
}

PyMethodDef g_wrapperMethods[] = {
    {"getzrsprop", WrapperGetZrsProp, METH_VARARGS,
     "M.getzrsprop(key) -- Explicitly get a ZRS property. Useful for accessing ZRS nested property."},
    {"setzrsprop", WrapperSetZrsProp, METH_VARARGS,
     "M.setzrsprop(key, value) -- Explicitly set a ZRS property. Useful for accessing ZRS nested property."},
    {"__dir__", WrapperDir, METH_NOARGS, "Get available attributes"},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef g_wrapperGetSet[] = {
    {"__dict__", PyObject_GenericGetDict, PyObject_GenericSetDict, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyTypeObject MakeType(const char* name, const char* doc, bool objectSet) {
    PyTypeObject type{};
    // The zeroed struct has a reference count of 0; a static type needs the one reference that the
    // usual header macro would give it.
    Py_SET_REFCNT(reinterpret_cast<PyObject*>(&type), 1);
    type.tp_name = name;
    type.tp_basicsize = sizeof(ZRSWrapper);
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
    type.tp_doc = doc;
    type.tp_dictoffset = offsetof(ZRSWrapper, dict);
    type.tp_new = WrapperNew;
    type.tp_init = WrapperInit;
    type.tp_dealloc = WrapperDealloc;
    type.tp_traverse = WrapperTraverse;
    type.tp_clear = WrapperClear;
    type.tp_getattro = WrapperGetAttr;
    type.tp_setattro = WrapperSetAttr;
    type.tp_repr = WrapperRepr;
    type.tp_str = WrapperStr;
    type.tp_call = WrapperCall;
    type.tp_methods = g_wrapperMethods;
    type.tp_getset = g_wrapperGetSet;
    type.tp_as_number = &wrapperNumberMethods;
    type.tp_as_sequence = &wrapperSequenceMethods;
    type.tp_as_mapping = &wrapperMappingMethods;
    if (objectSet) {
        // Object sets refuse hash() with TypeError. As this slot is filled, Python does not
        // inherit hash and comparison from the base type, and with no comparison slot set == falls
        // back to identity.
        type.tp_hash = PyObject_HashNotImplemented;
        type.tp_iter = ObjectSetIter;
    } else {
        type.tp_hash = WrapperHash;
        type.tp_richcompare = WrapperRichCompare;
    }
    // Returned by value, which works because nothing has stored the struct's address yet.
    // PyType_Ready must be given the final statics.
    return type;
}

Value* Held(PyObject* object) {
    Value* v = reinterpret_cast<ZRSWrapper*>(object)->value;
    if (!v) {
        PyErr_SetString(PyExc_RuntimeError, "this ZarnScript value wrapper holds no value");
        throw PythonErrorAlreadySet();
    }
    return v;
}

} // namespace

PyTypeObject ZRSWrapperBase_Type = MakeType("pyzrs.ZRSWrapperBase", "ZarnScript Value Wrapper", false);
PyTypeObject ZRSWrapperObjectSet_Type =
    MakeType("pyzrs.ZRSWrapperObjectSet", "ZarnScript ObjectSet Value Wrapper", true);

bool ReadyWrapperTypes() {
    return PyType_Ready(&ZRSWrapperBase_Type) == 0 && PyType_Ready(&ZRSWrapperObjectSet_Type) == 0 &&
           PyType_Ready(&ZRSWrapperObjectSetIter_Type) == 0;
}

PyObject* NewWrapper(Value* value, bool objectSet) {
    PyTypeObject* type = objectSet ? &ZRSWrapperObjectSet_Type : &ZRSWrapperBase_Type;
    // Allocates directly, bypassing WrapperNew and WrapperInit, so the refusal to instantiate does
    // not apply here.
    auto* w = reinterpret_cast<ZRSWrapper*>(type->tp_alloc(type, 0));
    if (!w) {
        FailWith(PyExc_MemoryError, "no memory for a ZarnScript value wrapper");
        throw PythonErrorAlreadySet();
    }
    w->prev = w->next = nullptr;
    w->dict = nullptr;
    // Stored before Link, so the trace never meets a linked wrapper without a value.
    w->value = value->get_heap_ptr();
    Link(w);
    return reinterpret_cast<PyObject*>(w);
}

Value* WrappedValue(PyObject* object) {
    PyTypeObject* type = Py_TYPE(object);
    // The types are compared exactly, so an instance of a Python subclass gives null with no error
    // set, like an object that is no wrapper.
    if (type != &ZRSWrapperBase_Type && type != &ZRSWrapperObjectSet_Type)
        return nullptr;
    return Held(object);
}

Value* WrappedBaseValue(PyObject* object) {
    if (Py_TYPE(object) != &ZRSWrapperBase_Type)
        return nullptr;
    return Held(object);
}

Value* EnterWrapper(PyObject* self) {
    // The thread is checked before the wrapper is read. CheckCallThread's refusal and an empty
    // wrapper both end as null, so callers test just the result.
    if (!CheckCallThread())
        return nullptr;
    Value* v = reinterpret_cast<ZRSWrapper*>(self)->value;
    if (!v)
        PyErr_SetString(PyExc_RuntimeError, "this ZarnScript value wrapper holds no value");
    return v;
}

void CreateProtector() {
    // Later calls keep the first protector; a second one would mark the same list again.
    if (g_protector)
        return;
    g_protector = new ZRSProtector;
    g_protector->make_heap_permanent();
}

int ProtectedWrapperCount() {
    ProtectedList& list = Protected();
    std::lock_guard guard(list.mutex);
    int n = 0;
    // Counts by walking the list under its lock, so the cost grows with the number of wrappers.
    // Wrappers made by __new__ alone are not linked and not counted.
    for (ZRSWrapper* w = list.first; w; w = w->next)
        ++n;
    return n;
}

} // namespace scriptlink
