#pragma once
// Each bindings module publishes its type table and its converter table, so that other modules use its
// types: they import the module and take its tables.

#include "platform/pyside6/shiboken6/sbkconverter.h"
#include "platform/pyside6/shiboken6/sbkpython.h"

namespace Shiboken {
namespace Module {

// The module imported by its full name; null with the import's error.
LIBSHIBOKEN_API PyObject* import(const char* moduleName);
LIBSHIBOKEN_API void registerTypes(PyObject* module, PyTypeObject** types);
LIBSHIBOKEN_API void registerTypeConverters(PyObject* module, SbkConverter** converters);
// The module's tables, or null (with an ImportError) for a module that published none.
LIBSHIBOKEN_API PyTypeObject** getTypes(PyObject* module);
LIBSHIBOKEN_API SbkConverter** getTypeConverters(PyObject* module);
// Imports the module and takes both its tables; false with the error.
LIBSHIBOKEN_API bool importTables(const char* moduleName, PyTypeObject**& types, SbkConverter**& converters);
// Publishes both tables; false with a Python error (pending from before, or of the publishing).
LIBSHIBOKEN_API bool registerTables(PyObject* module, PyTypeObject** types, SbkConverter** converters);

} // namespace Module
} // namespace Shiboken
