#pragma once
// Script values held by Python: instances of pyzrs.ZRSWrapperBase and, for object sets,
// pyzrs.ZRSWrapperObjectSet. Only ToPython makes them. While one lives, its value is kept from the
// collector by the protector: one permanent script value whose trace marks the value of every live
// wrapper. The list of live wrappers has a lock of its own, taken by the wrappers' making and ending
// and by the collector's trace, whatever thread does either.
//
// Every operation of a wrapper keeps the call-thread rule (call_token.h) and refuses a wrapper that
// holds no value (one made by __new__ alone, or by a subclass) with RuntimeError.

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
extern PyTypeObject ZRSWrapperObjectSetIter_Type;

// Readies the three types; false with a Python error set.
bool ReadyWrapperTypes();

// A new wrapper of the value (the object-set type when `objectSet`); links it into the protector's
// list. Throws PythonErrorAlreadySet when Python cannot make it.
PyObject* NewWrapper(Value* value, bool objectSet);

// The wrapped value of an object whose type is exactly one of the two wrapper types, else null. A
// wrapper without a value throws PythonErrorAlreadySet with RuntimeError.
Value* WrappedValue(PyObject* object);
// The same for ZRSWrapperBase alone.
Value* WrappedBaseValue(PyObject* object);

// The start of every wrapper operation: the calling thread may enter ZarnScript and `self` (an
// instance of a wrapper type or of a subclass) holds a value. The value as held, or null with
// RuntimeError set.
Value* EnterWrapper(PyObject* self);

// Makes the protector once; it lives for good.
void CreateProtector();
// Wrappers alive now.
int ProtectedWrapperCount();

} // namespace scriptlink
