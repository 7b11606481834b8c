#pragma once
// Script values held by Python: instances of pyzrs.ZRSWrapperBase and, for object sets,
// pyzrs.ZRSWrapperObjectSet. Only ToPython makes them. While one lives, its value is kept from the
// collector by the protector: one permanent script value whose trace marks the value of every live
// wrapper.

#include "platform/ZARNScrpt/value_core.h"
#include "scripting/scriptlink/python_api.h"

namespace scriptlink {

struct ZRSWrapper {
    PyObject_HEAD ZRSWrapper* prev;
    ZRSWrapper* next;
    PyObject* dict;
    Value* value; // as ToPython received it: possibly a thunk
};

extern PyTypeObject ZRSWrapperBase_Type;
extern PyTypeObject ZRSWrapperObjectSet_Type;

// Readies both types; false with a Python error set.
bool ReadyWrapperTypes();

// A new wrapper of the value (the object-set type when `objectSet`); links it into the protector's
// list. Throws PythonErrorAlreadySet when Python cannot make it.
PyObject* NewWrapper(Value* value, bool objectSet);

// The wrapped value of an object whose type is exactly one of the two wrapper types, else null. A
// wrapper made without a value (through __new__ alone) throws PythonErrorAlreadySet with TypeError.
Value* WrappedValue(PyObject* object);
// The same for ZRSWrapperBase alone.
Value* WrappedBaseValue(PyObject* object);

// Makes the protector once; it lives for good.
void CreateProtector();
// Wrappers alive now.
int ProtectedWrapperCount();

} // namespace scriptlink
