#pragma once
// What every Qt module does for a bound class: its C++ object behind a wrapper, its deletion, and for a
// QObject class its type with a converter by name and its place in the discovery of wrapper types.

#include "platform/pyside6/pyside/pyside.h"
#include "platform/pyside6/shiboken6/sbkconverter.h"
#include "platform/pyside6/shiboken6/sbkobject.h"

namespace PySide {

// The C++ object of a wrapper, or null with the "already deleted" RuntimeError.
template <typename T>
T* cppSelf(PyObject* self, PyTypeObject* type) {
    if (!Shiboken::Object::isValid(self))
        return nullptr;
    return static_cast<T*>(Shiboken::Object::cppPointer(reinterpret_cast<SbkObject*>(self), type));
}

template <typename T>
void deleteCppObject(void* cptr) {
    delete static_cast<T*>(cptr);
}

template <typename T>
class QObjectType {
public:
    // The type in the module, its converter under both C++ names ("QMenu*" and "QMenu"); null with a
    // Python error. `base` null: Shiboken.Object.
    static PyTypeObject* introduce(PyObject* module, const char* name, const char* cppName, PyType_Spec* spec,
                                   PyTypeObject* base) {
        type_ =
            Shiboken::ObjectType::introduceWrapperType(module, name, cppName, spec, deleteCppObject<T>, base);
        if (!type_)
            return nullptr;
        registerQObjectType(type_, name);
        SbkConverter* converter =
            Shiboken::Conversions::createConverter(type_, toCppPointer, isConvertible, pointerToPython);
        Shiboken::ObjectType::setTypeConverter(type_, converter);
        Shiboken::Conversions::registerConverterName(converter, cppName);
        Shiboken::Conversions::registerConverterName(converter, name);
        return type_;
    }
    static PyTypeObject* type() { return type_; }

private:
    static PyObject* pointerToPython(const void* cppIn) {
        return getWrapperForQObject(static_cast<T*>(const_cast<void*>(cppIn)), type_);
    }
    static void toCppPointer(PyObject* pyIn, void* cppOut) {
        *static_cast<T**>(cppOut) = cppSelf<T>(pyIn, type_);
    }
    static PythonToCppFunc isConvertible(PyObject* pyIn) {
        return PyObject_TypeCheck(pyIn, type_) ? toCppPointer : nullptr;
    }
    static inline PyTypeObject* type_ = nullptr;
};

} // namespace PySide
