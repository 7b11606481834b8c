#include "scripting/scriptlink/wrappers.h"

#include "platform/ZARNScrpt/collectable.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/streams.h"
#include "scripting/scriptlink/gil_guard.h"
#include "scripting/scriptlink/python_errors.h"

#include <cstddef>

namespace scriptlink {

namespace {

// The protector's list: live wrappers, newest first. Changed and read under the interpreter lock.
ZRSWrapper* g_first = nullptr;

ValueMetaClass ZRSProtectorClass(u"ZRSProtector");

class ZRSProtector : public Value {
public:
    ZRSProtector() : Value(&ZRSProtectorClass) {}

    void gc_trace() override {
        Value::gc_trace();
        if (!Py_IsInitialized())
            return; // no wrapper outlives the interpreter
        GilGuard gil;
        for (ZRSWrapper* w = g_first; w; w = w->next)
            gc_mark(w->value);
    }
    BOOL is_kind_of(ValueMetaClass* c) override { return c == &ZRSProtectorClass || Value::is_kind_of(c); }
    Value* classOf_vf(Value**, int count) override {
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
        return arg_list[0] == &ZRSProtectorClass ? &true_value : Value::isKindOf_vf(arg_list, count);
    }
};

ZRSProtector* g_protector = nullptr;

void Link(ZRSWrapper* w) {
    w->prev = nullptr;
    w->next = g_first;
    if (g_first)
        g_first->prev = w;
    g_first = w;
}

void Unlink(ZRSWrapper* w) {
    if (w->prev)
        w->prev->next = w->next;
    else if (g_first == w)
        g_first = w->next;
    if (w->next)
        w->next->prev = w->prev;
    w->prev = w->next = nullptr;
}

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
    PyObject_GC_UnTrack(self);
    Unlink(w);
    w->value = nullptr;
    Py_CLEAR(w->dict);
    Py_TYPE(self)->tp_free(self);
}

int WrapperTraverse(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(reinterpret_cast<ZRSWrapper*>(self)->dict);
    Py_VISIT(Py_TYPE(self));
    return 0;
}

int WrapperClear(PyObject* self) {
    Py_CLEAR(reinterpret_cast<ZRSWrapper*>(self)->dict);
    return 0;
}

PyTypeObject MakeType(const char* name, const char* doc, bool objectSet) {
    PyTypeObject type{};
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
    if (objectSet)
        type.tp_hash = PyObject_HashNotImplemented;
    return type;
}

Value* Checked(ZRSWrapper* w) {
    if (!w->value) {
        PyErr_SetString(PyExc_TypeError, "this ZarnScript value wrapper holds no value");
        throw PythonErrorAlreadySet();
    }
    return w->value;
}

} // namespace

PyTypeObject ZRSWrapperBase_Type = MakeType("pyzrs.ZRSWrapperBase", "ZarnScript Value Wrapper", false);
PyTypeObject ZRSWrapperObjectSet_Type =
    MakeType("pyzrs.ZRSWrapperObjectSet", "ZarnScript ObjectSet Value Wrapper", true);

bool ReadyWrapperTypes() {
    return PyType_Ready(&ZRSWrapperBase_Type) == 0 && PyType_Ready(&ZRSWrapperObjectSet_Type) == 0;
}

PyObject* NewWrapper(Value* value, bool objectSet) {
    PyTypeObject* type = objectSet ? &ZRSWrapperObjectSet_Type : &ZRSWrapperBase_Type;
    auto* w = reinterpret_cast<ZRSWrapper*>(type->tp_alloc(type, 0));
    if (!w) {
        FailWith(PyExc_MemoryError, "no memory for a ZarnScript value wrapper");
        throw PythonErrorAlreadySet();
    }
    w->prev = w->next = nullptr;
    w->dict = nullptr;
    w->value = value->get_heap_ptr();
    Link(w);
    return reinterpret_cast<PyObject*>(w);
}

Value* WrappedValue(PyObject* object) {
    PyTypeObject* type = Py_TYPE(object);
    if (type != &ZRSWrapperBase_Type && type != &ZRSWrapperObjectSet_Type)
        return nullptr;
    return Checked(reinterpret_cast<ZRSWrapper*>(object));
}

Value* WrappedBaseValue(PyObject* object) {
    if (Py_TYPE(object) != &ZRSWrapperBase_Type)
        return nullptr;
    return Checked(reinterpret_cast<ZRSWrapper*>(object));
}

void CreateProtector() {
    if (g_protector)
        return;
    g_protector = new ZRSProtector;
    g_protector->make_heap_permanent();
}

int ProtectedWrapperCount() {
    int n = 0;
    for (ZRSWrapper* w = g_first; w; w = w->next)
        ++n;
    return n;
}

} // namespace scriptlink
