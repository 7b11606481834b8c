#pragma once
// pyzrs.runtime: ZarnScript's globals as attributes. runtime.x reads the global x, runtime.x = v sets
// (or makes) it, del runtime.x sets it to undefined, dir(runtime) lists every global.

#include "scripting/scriptlink/python_api.h"

namespace scriptlink {

extern PyTypeObject Runtime_Type;

// The one instance, made on first use; a new reference. Null with a Python error set on failure.
PyObject* TheRuntime();

} // namespace scriptlink
