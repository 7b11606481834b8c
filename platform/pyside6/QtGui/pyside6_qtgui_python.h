#pragma once
// PySide6.QtGui as other bindings modules use it: the indices into its type table (see
// pyside6_qtcore_python.h for how a module takes the tables).

#include "platform/pyside6/shiboken6/sbkconverter.h"

enum : int {
    SBK_QACTION_IDX = 0,
    SBK_QICON_IDX = 1,
    SBK_QtGui_IDX_COUNT = 2,
};

// Each module has its own pair (the symbols stay inside it), filled by its start.
inline PyTypeObject** SbkPySide6_QtGuiTypes = nullptr;
inline SbkConverter** SbkPySide6_QtGuiTypeConverters = nullptr;
