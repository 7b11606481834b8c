#pragma once
// Wrappers: the Python objects that stand for C++ objects. Every wrapper type derives from
// Shiboken.Object. A wrapper knows its C++ object's address, whether Python owns the object (and so
// deletes it with the wrapper) and whether the object still exists; a wrapper whose object was deleted
// raises "Internal C++ object (TYPE) already deleted." when used.

#include "platform/pyside6/shiboken6/sbkpython.h"

#include <vector>

extern "C" {

struct SbkObjectPrivate;
struct SbkConverter;

struct SbkObject {
    PyObject_HEAD PyObject* ob_dict;
    PyObject* weakreflist;
    SbkObjectPrivate* d;
};

// The type Shiboken.Object; null before Shiboken::init.
LIBSHIBOKEN_API PyTypeObject* SbkObject_TypeF();

} // extern "C"

namespace Shiboken {

// Makes the runtime's types; every bindings module calls it first. False with a Python error.
LIBSHIBOKEN_API bool init();

using ObjectDestructor = void (*)(void* cptr);

namespace ObjectType {

// A new wrapper type from `spec` (its name the full dotted one, "PySide6.QtWidgets.QMenu"), derived from
// `baseType` or Shiboken.Object, added to `enclosingObject` (a module) under its short name.
// `originalName` is the C++ type's ("QMenu*"); `cppObjDtor` deletes an owned object (null: a type
// without instances, such as a namespace). Null with a Python error.
LIBSHIBOKEN_API PyTypeObject* introduceWrapperType(PyObject* enclosingObject, const char* typeName,
                                                   const char* originalName, PyType_Spec* typeSpec,
                                                   ObjectDestructor cppObjDtor, PyTypeObject* baseType);
LIBSHIBOKEN_API const char* getOriginalName(PyTypeObject* type);
// The converter of a wrapper type's C++ objects (see sbkconverter.h), kept with the type.
LIBSHIBOKEN_API void setTypeConverter(PyTypeObject* type, SbkConverter* converter);
LIBSHIBOKEN_API SbkConverter* getTypeConverter(PyTypeObject* type);
// True for Shiboken.Object and the types derived from it.
LIBSHIBOKEN_API bool checkType(PyTypeObject* type);

} // namespace ObjectType

namespace Object {

LIBSHIBOKEN_API bool checkType(PyObject* pyObj);
// A new wrapper of `cptr`; with `hasOwnership` Python deletes the object with the wrapper.
LIBSHIBOKEN_API PyObject* newObject(PyTypeObject* instanceType, void* cptr, bool hasOwnership);
// False, with the "already deleted" RuntimeError when asked, for a wrapper whose object is gone.
// Objects that are not wrappers are valid.
LIBSHIBOKEN_API bool isValid(PyObject* pyObj, bool throwPyError = true);
LIBSHIBOKEN_API void* cppPointer(SbkObject* pyObj, PyTypeObject* desiredType);
LIBSHIBOKEN_API std::vector<void*> cppPointers(SbkObject* pyObj);
LIBSHIBOKEN_API bool hasOwnership(SbkObject* pyObj);
LIBSHIBOKEN_API void getOwnership(PyObject* pyObj);
LIBSHIBOKEN_API void releaseOwnership(PyObject* pyObj);
// The C++ object went away: the wrapper stays, invalid.
LIBSHIBOKEN_API void invalidate(SbkObject* pyObj);
// Deletes the C++ object, owned or not, and invalidates the wrapper.
LIBSHIBOKEN_API void callCppDestructors(SbkObject* pyObj);

} // namespace Object

// The live wrappers by their C++ objects' addresses.
class LIBSHIBOKEN_API BindingManager {
public:
    static BindingManager& instance();
    SbkObject* retrieveWrapper(const void* cptr);
    void registerWrapper(SbkObject* wrapper, void* cptr);
    void releaseWrapper(SbkObject* wrapper);
    // Forgets every wrapper (the interpreter has ended).
    void clear();

private:
    BindingManager() = default;
};

} // namespace Shiboken
