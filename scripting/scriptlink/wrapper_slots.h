#pragma once
// The slots of the wrapper types, each defined in the file of its kind and put together by wrappers.cpp.

#include "scripting/scriptlink/conversion.h"
#include "scripting/scriptlink/evaluation_scope.h"
#include "scripting/scriptlink/python_api.h"

namespace scriptlink {

// Runs `work(v)` in the scope over the wrapped value as it is now (thunks followed, the value kept in
// the scope's slot 0); nothing runs when there is none. Answers as EvaluationScope::Run.
template <class Work>
bool RunOnValue(EvaluationScope& scope, Value* held, Work&& work) {
    return scope.Run([&] {
        Value* v = Dereferenced(held);
        scope.slot(0) = v;
        if (v)
            work(v);
    });
}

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
