/*
 * Ties Python wrappers to the lifetime of the C++ objects they stand for. Two process-wide maps
 * hold the state: bound types with their destructor and converter, and live wrappers by C++
 * address. newObject enters a wrapper in the second map; deallocation of an owning wrapper and
 * callCppDestructors both end in DeleteCppObject, which invalidates the wrapper and then runs the
 * destructor found through the first map. Bound types need the base type, so introduceWrapperType
 * calls init itself.
 */
#include "platform/pyside6/shiboken6/sbkobject.h"

#include <structmember.h>

#include <string>
#include <unordered_map>

// validCppObject decides whether cptr may be used: invalidate clears both flags but leaves the old
// address in place.
struct SbkObjectPrivate {
    void* cptr = nullptr;
    bool hasOwnership = false;
    bool validCppObject = false;
};

namespace {

struct TypeInfo {
    std::string originalName;
    Shiboken::ObjectDestructor cppObjDtor = nullptr;
    SbkConverter* converter = nullptr;
};

std::unordered_map<PyTypeObject*, TypeInfo>& Types() {
    static std::unordered_map<PyTypeObject*, TypeInfo> types;
    return types;
}

std::unordered_map<const void*, SbkObject*>& Wrappers() {
    static std::unordered_map<const void*, SbkObject*> wrappers;
    return wrappers;
}

PyTypeObject* g_objectType = nullptr;

// The destructor of the most derived bound type on the way up from the wrapper's type.
Shiboken::ObjectDestructor DestructorOf(PyTypeObject* type) {
    // A class written in Python has no entry of its own, so the walk goes on to its bound base;
    // entries with a null destructor are passed over too.
    for (; type; type = type->tp_base) {
        const auto it = Types().find(type);
        if (it != Types().end() && it->second.cppObjDtor)
            return it->second.cppObjDtor;
    }
    return nullptr;
}

void DeleteCppObject(SbkObject* self) {
    SbkObjectPrivate* d = self->d;
    if (!d || !d->validCppObject)
        return;
    void* cptr = d->cptr;
    // The wrapper is invalidated before the destructor runs, so code reached from the destructor
    // finds it invalid and cannot start a second deletion through it. The address is saved first
    // for the call below.
    Shiboken::Object::invalidate(self);
    if (Shiboken::ObjectDestructor dtor = DestructorOf(Py_TYPE(self)))
        dtor(cptr);
}

void SbkDeallocWrapper(PyObject* pyObj) {
    auto* self = reinterpret_cast<SbkObject*>(pyObj);
    PyTypeObject* type = Py_TYPE(pyObj);
    if (self->weakreflist)
        PyObject_ClearWeakRefs(pyObj);
    if (self->d) {
        // DeleteCppObject takes the wrapper out of the map itself. Without ownership the C++
        // object lives on and just the map entry goes; left there, it would make retrieveWrapper
        // return freed memory.
        if (self->d->hasOwnership)
            DeleteCppObject(self);
        else
            Shiboken::BindingManager::instance().releaseWrapper(self);
        delete self->d;
        self->d = nullptr;
    }
    Py_CLEAR(self->ob_dict);
    type->tp_free(pyObj);
    Py_DECREF(type); // heap types are held by their instances
}

// PyType_FromSpec reads this specially named member to learn where the weak reference list lies.
PyMemberDef g_objectMembers[] = {
    {"__weaklistoffset__", T_PYSSIZET, offsetof(SbkObject, weakreflist), READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

PyType_Slot g_objectSlots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(SbkDeallocWrapper)},
    {Py_tp_members, g_objectMembers},
    {Py_tp_doc, const_cast<char*>("The base of every wrapper of a C++ object.")},
    {0, nullptr},
};

PyType_Spec g_objectSpec = {
    "Shiboken.Object",
    sizeof(SbkObject),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    g_objectSlots,
};

// Py_AtExit callbacks run after the interpreter is finalized, so this must not call Python;
// clearing the map drops plain pointers and touches no reference count.
void ForgetWrappersAtExit() {
    Shiboken::BindingManager::instance().clear();
}

} // namespace

extern "C" PyTypeObject* SbkObject_TypeF() {
    return g_objectType;
}

namespace Shiboken {

bool init() {
    if (g_objectType)
        return true;
    g_objectType = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&g_objectSpec));
    if (!g_objectType)
        return false;
    Py_AtExit(ForgetWrappersAtExit);
    return true;
}

namespace ObjectType {

PyTypeObject* introduceWrapperType(PyObject* enclosingObject, const char* typeName, const char* originalName,
                                   PyType_Spec* typeSpec, ObjectDestructor cppObjDtor,
                                   PyTypeObject* baseType) {
    if (!init())
        return nullptr;
    PyObject* bases = PyTuple_Pack(1, baseType ? baseType : g_objectType);
    if (!bases)
        return nullptr;
    auto* type = reinterpret_cast<PyTypeObject*>(PyType_FromSpecWithBases(typeSpec, bases));
    Py_DECREF(bases);
    if (!type)
        return nullptr;
    // This writes a fresh entry with a null converter, so setTypeConverter has to come afterwards.
    Types()[type] = {originalName, cppObjDtor, nullptr};
    Py_INCREF(type); // the module's reference; the binding keeps its own
    if (PyModule_AddObject(enclosingObject, typeName, reinterpret_cast<PyObject*>(type)) < 0) {
        // PyModule_AddObject takes over a reference only on success, so both are dropped here, and
        // the map entry is erased before the second one goes.
        Py_DECREF(type);
        Types().erase(type);
        Py_DECREF(type);
        return nullptr;
    }
    return type;
}

const char* getOriginalName(PyTypeObject* type) {
    const auto it = Types().find(type);
    return it == Types().end() ? nullptr : it->second.originalName.c_str();
}

bool checkType(PyTypeObject* type) {
    return g_objectType && PyType_IsSubtype(type, g_objectType);
}

void setTypeConverter(PyTypeObject* type, SbkConverter* converter) {
    Types()[type].converter = converter;
}

SbkConverter* getTypeConverter(PyTypeObject* type) {
    const auto it = Types().find(type);
    return it == Types().end() ? nullptr : it->second.converter;
}

} // namespace ObjectType

namespace Object {

bool checkType(PyObject* pyObj) {
    return pyObj && ObjectType::checkType(Py_TYPE(pyObj));
}

PyObject* newObject(PyTypeObject* instanceType, void* cptr, bool hasOwnership) {
    PyObject* pyObj = instanceType->tp_alloc(instanceType, 0);
    if (!pyObj)
        return nullptr;
    auto* self = reinterpret_cast<SbkObject*>(pyObj);
    // A null cptr makes a wrapper that is invalid from the start and is not entered in the map.
    self->d = new SbkObjectPrivate{cptr, hasOwnership, cptr != nullptr};
    if (cptr)
        BindingManager::instance().registerWrapper(self, cptr);
    return pyObj;
}

bool isValid(PyObject* pyObj, bool throwPyError) {
    if (!checkType(pyObj))
        return true;
    auto* self = reinterpret_cast<SbkObject*>(pyObj);
    if (self->d && self->d->validCppObject)
        return true;
    if (throwPyError)
        PyErr_Format(PyExc_RuntimeError, "Internal C++ object (%s) already deleted.",
                     Py_TYPE(pyObj)->tp_name);
    return false;
}

void* cppPointer(SbkObject* pyObj, PyTypeObject*) {
    // Single inheritance only: every base shares the object's address.
    return pyObj->d && pyObj->d->validCppObject ? pyObj->d->cptr : nullptr;
}

std::vector<void*> cppPointers(SbkObject* pyObj) {
    if (void* cptr = cppPointer(pyObj, Py_TYPE(pyObj)))
        return {cptr};
    return {};
}

bool hasOwnership(SbkObject* pyObj) {
    return pyObj->d && pyObj->d->hasOwnership;
}

void getOwnership(PyObject* pyObj) {
    // isValid answers true for objects that are not wrappers, so checkType has to reject them
    // before the cast.
    if (checkType(pyObj) && isValid(pyObj, false))
        reinterpret_cast<SbkObject*>(pyObj)->d->hasOwnership = true;
}

void releaseOwnership(PyObject* pyObj) {
    if (checkType(pyObj) && isValid(pyObj, false))
        reinterpret_cast<SbkObject*>(pyObj)->d->hasOwnership = false;
}

void invalidate(SbkObject* pyObj) {
    if (!pyObj->d)
        return;
    // releaseWrapper ignores a wrapper whose validCppObject is false, so it runs before the flag
    // is cleared; the other way round, a stale entry would stay in the map.
    BindingManager::instance().releaseWrapper(pyObj);
    pyObj->d->validCppObject = false;
    pyObj->d->hasOwnership = false;
}

void callCppDestructors(SbkObject* pyObj) {
    DeleteCppObject(pyObj);
}

} // namespace Object

BindingManager& BindingManager::instance() {
    static BindingManager manager;
    return manager;
}

SbkObject* BindingManager::retrieveWrapper(const void* cptr) {
    const auto it = Wrappers().find(cptr);
    return it == Wrappers().end() ? nullptr : it->second;
}

void BindingManager::registerWrapper(SbkObject* wrapper, void* cptr) {
    Wrappers()[cptr] = wrapper;
}

void BindingManager::releaseWrapper(SbkObject* wrapper) {
    if (!wrapper->d || !wrapper->d->validCppObject)
        return;
    const auto it = Wrappers().find(wrapper->d->cptr);
    // The address may have passed to a newer wrapper: if A and then B were registered at 0x1000,
    // releasing A finds B there and leaves the entry alone.
    if (it != Wrappers().end() && it->second == wrapper)
        Wrappers().erase(it);
}

void BindingManager::clear() {
    Wrappers().clear();
}

} // namespace Shiboken
