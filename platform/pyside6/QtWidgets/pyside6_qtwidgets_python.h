#pragma once
// PySide6.QtWidgets as other bindings modules use it: the indices into its type table (see
// pyside6_qtcore_python.h for how a module takes the tables).

#include "platform/pyside6/shiboken6/sbkconverter.h"

enum : int {
    SBK_QWIDGET_IDX = 0,
    SBK_QMENU_IDX = 1,
    SBK_QMENUBAR_IDX = 2,
    SBK_QtWidgets_IDX_COUNT = 3,
};

// Each module has its own pair (the symbols stay inside it), filled by its start.
inline PyTypeObject** SbkPySide6_QtWidgetsTypes = nullptr;
inline SbkConverter** SbkPySide6_QtWidgetsTypeConverters = nullptr;
