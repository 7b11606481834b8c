#pragma once
// The slots of the wrapper types, each defined in the file of its kind and put together by wrappers.cpp.

#include "scripting/scriptlink/python_api.h"

namespace scriptlink {

// Attributes (wrapper_attributes.cpp): script properties first, then Python's own lookup.
PyObject* WrapperGetAttr(PyObject* self, PyObject* name);
int WrapperSetAttr(PyObject* self, PyObject* name, PyObject* value);
PyObject* WrapperGetZrsProp(PyObject* self, PyObject* args);
PyObject* WrapperSetZrsProp(PyObject* self, PyObject* args);
PyObject* WrapperDir(PyObject* self, PyObject* unused);

// Text and hash (wrapper_text.cpp).
PyObject* WrapperStr(PyObject* self);
PyObject* WrapperRepr(PyObject* self);
Py_hash_t WrapperHash(PyObject* self);

// Calls (script_call.cpp).
PyObject* WrapperCall(PyObject* self, PyObject* args, PyObject* kwargs);

// Operators, comparison, length and items (wrapper_operators.cpp).
PyObject* WrapperRichCompare(PyObject* self, PyObject* other, int op);
extern PyNumberMethods wrapperNumberMethods;
extern PySequenceMethods wrapperSequenceMethods;
extern PyMappingMethods wrapperMappingMethods;

// Iteration of object sets (object_set_iterator.cpp).
PyObject* ObjectSetIter(PyObject* self);

} // namespace scriptlink
