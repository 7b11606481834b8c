// The Python module shiboken6.Shiboken: the wrapper base Object and what Python code asks of wrappers.

#include "platform/pyside6/shiboken6/sbkobject.h"

namespace {

// Returns the same object recast, without a new reference, or null with the TypeError set, so that
// callers can return null at once.
SbkObject* Wrapper(PyObject* obj) {
    if (Shiboken::Object::checkType(obj))
        return reinterpret_cast<SbkObject*>(obj);
    PyErr_SetString(PyExc_TypeError, "You need a shiboken-based type.");
    return nullptr;
}

// The C++ object's addresses, one per C++ base the wrapper stands for.
PyObject* GetCppPointer(PyObject*, PyObject* obj) {
    SbkObject* wrapper = Wrapper(obj);
    if (!wrapper || !Shiboken::Object::isValid(obj))
        return nullptr;
    const auto pointers = Shiboken::Object::cppPointers(wrapper);
    PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(pointers.size()));
    // PyTuple_SET_ITEM takes over the new integer's reference. If PyTuple_New failed, the loop is
    // skipped and null is returned with its error.
    for (size_t i = 0; tuple && i < pointers.size(); ++i)
        PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(i), PyLong_FromVoidPtr(pointers[i]));
    return tuple;
}

PyObject* IsValid(PyObject*, PyObject* obj) {
    // Object::isValid counts anything that is not a wrapper as valid, so such objects are turned
    // away here first.
    if (!Wrapper(obj))
        return nullptr;
    return PyBool_FromLong(Shiboken::Object::isValid(obj, false));
}

// Gives False after a deletion, since invalidating the wrapper clears its ownership flag.
PyObject* OwnedByPython(PyObject*, PyObject* obj) {
    SbkObject* wrapper = Wrapper(obj);
    return wrapper ? PyBool_FromLong(Shiboken::Object::hasOwnership(wrapper)) : nullptr;
}

// Deletes the C++ object, whoever owns it.
PyObject* Delete(PyObject*, PyObject* obj) {
    SbkObject* wrapper = Wrapper(obj);
    // Deleting invalidates the wrapper, so a second call stops here with the RuntimeError and does
    // not reach the destructor.
    if (!wrapper || !Shiboken::Object::isValid(obj))
        return nullptr;
    Shiboken::Object::callCppDestructors(wrapper);
    Py_RETURN_NONE;
}

PyMethodDef g_methods[] = {
    {"getCppPointer", GetCppPointer, METH_O, "The addresses of the C++ object the wrapper stands for."},
    {"isValid", IsValid, METH_O, "False once the C++ object is deleted."},
    {"ownedByPython", OwnedByPython, METH_O, "True when Python deletes the C++ object with the wrapper."},
    {"delete", Delete, METH_O, "Deletes the C++ object."},
    {nullptr, nullptr, 0, nullptr},
};

// The size of -1 tells Python that the module keeps its state in globals.
PyModuleDef g_module = {PyModuleDef_HEAD_INIT,
                        "Shiboken",
                        "The bindings runtime.",
                        -1,
                        g_methods,
                        nullptr,
                        nullptr,
                        nullptr,
                        nullptr};

} // namespace

PyMODINIT_FUNC PyInit_Shiboken() {
    if (!Shiboken::init())
        return nullptr;
    PyObject* module = PyModule_Create(&g_module);
    if (!module)
        return nullptr;
    PyTypeObject* object = SbkObject_TypeF();
    // PyModule_AddObject takes over one reference on success while the runtime's global keeps its
    // own, so an extra one is made here and given back on failure.
    Py_INCREF(object);
    if (PyModule_AddObject(module, "Object", reinterpret_cast<PyObject*>(object)) < 0) {
        Py_DECREF(object);
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
