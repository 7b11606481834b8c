#pragma once
// A new Python reference, let go at the end of its owner's scope; movable, so that containers hold them.

#include "scripting/scriptlink/python_api.h"

namespace scriptlink {

struct PyRef {
    PyObject* o = nullptr;
    PyRef() = default;
    explicit PyRef(PyObject* p) : o(p) {}
    PyRef(const PyRef&) = delete;
    PyRef(PyRef&& other) noexcept : o(other.o) { other.o = nullptr; }
    PyRef& operator=(const PyRef&) = delete;
    ~PyRef() { Py_XDECREF(o); }
};

} // namespace scriptlink
