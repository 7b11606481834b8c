#include "platform/pyside6/shiboken6/sbkmodule.h"

namespace Shiboken {
namespace Module {

namespace {

// The tables travel in the module's dictionary, so that a copy of the module made by a second import
// has them too.
constexpr const char* kTypesAttribute = "_Sbk_Types";
constexpr const char* kConvertersAttribute = "_Sbk_Converters";

void Publish(PyObject* module, const char* attribute, void* table) {
    PyObject* capsule = PyCapsule_New(table, attribute, nullptr);
    if (!capsule)
        return;
    if (PyModule_AddObject(module, attribute, capsule) < 0)
        Py_DECREF(capsule);
}

// The table, or null with an error: ImportError for a module without one, any other error (memory) as
// it came.
void* Find(PyObject* module, const char* attribute, const char* what) {
    PyObject* capsule = PyObject_GetAttrString(module, attribute);
    if (!capsule && !PyErr_ExceptionMatches(PyExc_AttributeError))
        return nullptr;
    void* table =
        capsule && PyCapsule_IsValid(capsule, attribute) ? PyCapsule_GetPointer(capsule, attribute) : nullptr;
    Py_XDECREF(capsule);
    if (!table) {
        PyErr_Clear();
        PyErr_Format(PyExc_ImportError, "the module %R publishes no %s", module, what);
    }
    return table;
}

} // namespace

PyObject* import(const char* moduleName) {
    return PyImport_ImportModule(moduleName);
}

void registerTypes(PyObject* module, PyTypeObject** types) {
    Publish(module, kTypesAttribute, types);
}

void registerTypeConverters(PyObject* module, SbkConverter** converters) {
    Publish(module, kConvertersAttribute, converters);
}

PyTypeObject** getTypes(PyObject* module) {
    return static_cast<PyTypeObject**>(Find(module, kTypesAttribute, "type table"));
}

SbkConverter** getTypeConverters(PyObject* module) {
    return static_cast<SbkConverter**>(Find(module, kConvertersAttribute, "converter table"));
}

bool importTables(const char* moduleName, PyTypeObject**& types, SbkConverter**& converters) {
    PyObject* module = import(moduleName);
    if (!module)
        return false;
    types = getTypes(module);
    converters = types ? getTypeConverters(module) : nullptr;
    Py_DECREF(module);
    return converters != nullptr;
}

bool registerTables(PyObject* module, PyTypeObject** types, SbkConverter** converters) {
    if (!PyErr_Occurred()) {
        registerTypes(module, types);
        registerTypeConverters(module, converters);
    }
    return !PyErr_Occurred();
}

} // namespace Module
} // namespace Shiboken
