#pragma once
// What the Qt modules share beyond the runtime: wrappers of QObjects, whose type is the most derived
// bound class of the object, and which go invalid when the object is destroyed, whoever destroys it.

#include "platform/pyside6/pyside/pyside6_export.h"
#include "platform/pyside6/shiboken6/sbkpython.h"

class QObject;

namespace PySide {

// A bound QObject class by its C++ class name, for the wrappers of objects of that class.
PYSIDE_API void registerQObjectType(PyTypeObject* type, const char* className);
// The object's wrapper (new reference): the one it has, else a new one, not owning the object, of the
// most derived bound class of the object or else `declaredType`. Null gives None.
PYSIDE_API PyObject* getWrapperForQObject(QObject* cppSelf, PyTypeObject* declaredType);

} // namespace PySide
