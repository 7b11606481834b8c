#pragma once
// Python's headers, as every part of the bindings includes them.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "platform/pyside6/shiboken6/shiboken6_export.h"
