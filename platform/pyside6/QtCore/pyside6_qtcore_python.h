#pragma once
// PySide6.QtCore as other bindings modules use it: the indices into its type and converter tables. A
// module that uses QtCore fills its table pointers from the imported module:
//
//     Shiboken::Module::importTables("PySide6.QtCore", SbkPySide6_QtCoreTypes,
//     SbkPySide6_QtCoreTypeConverters)

#include "platform/pyside6/shiboken6/sbkconverter.h"

enum : int {
    SBK_QOBJECT_IDX = 0,
    SBK_QtCore_IDX_COUNT = 1,
};

// QString takes a Python str (and None, as the null string); QVariant takes None, bool, int, float, str
// and lists and str-keyed dicts of those, nested at most 100 deep.
enum : int {
    SBK_QSTRING_IDX = 0,
    SBK_QVARIANT_IDX = 1,
    SBK_QtCore_CONVERTERS_IDX_COUNT = 2,
};

// Each module has its own pair (the symbols stay inside it), filled by its start.
inline PyTypeObject** SbkPySide6_QtCoreTypes = nullptr;
inline SbkConverter** SbkPySide6_QtCoreTypeConverters = nullptr;
