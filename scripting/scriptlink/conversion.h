#pragma once
// Values crossing between ZarnScript and Python.

#include "platform/ZARNScrpt/value_core.h"
#include "scripting/scriptlink/python_api.h"

namespace scriptlink {

// A script value as a new Python reference: numbers, booleans and text copied; arrays and object sets
// as lists when `unroll` (their elements unrolled when `unrollNested`), else wrapped; a PyWrapperBase
// as its own object; every other value wrapped. The caller holds the interpreter lock. Throws
// PythonErrorAlreadySet when Python cannot make the object (memory, a structure nested past Python's
// recursion limit).
PyObject* ToPython(Value* value, bool unroll, bool unrollNested);

// A Python object as a script value, never null: by exact type str, int (Integer within 32 bits, else
// Integer64), float, bool, list and tuple (script arrays when `convertSequences`) and the module's
// wrappers; with `allowReferences` the package's by-reference objects; anything else as a
// PyWrapperBase. Takes the interpreter lock itself. The value is left as the thread's current result.
// Throws PythonErrorAlreadySet for what has no script value: an int beyond 64 bits (OverflowError), a
// str holding NUL (ValueError), a list nested past the recursion limit (RecursionError).
Value* FromPython(PyObject* object, bool allowReferences, bool convertSequences, bool convertNested);

// The value a thunk stands for now (thunks of thunks followed), or the value itself; null stays null.
Value* Dereferenced(Value* value);

// The script side of a by-reference argument: a reference to the variable a wrapper stands for, or to
// a new nameless cell holding the converted value.
Value* MakeReference(PyObject* attribute);

// The module's C interface (the capsule's table): the same two conversions, for other extension
// modules. They hold the engine lock themselves; on failure ToPython gives null and FromPython
// undefined, with the Python error set.
struct CApi {
    PyObject* (*ToPython)(Value* value, bool unroll, bool unrollNested);
    Value* (*FromPython)(PyObject* object, bool allowReferences, bool convertSequences, bool convertNested);
};
extern CApi capiTable;

} // namespace scriptlink
