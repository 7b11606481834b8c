#pragma once
// Python's C interface, as every source of the module includes it.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
