#pragma once
// The module widgetglue inside: the indices into its type and converter tables, the tables of the Qt
// modules it builds on, and the parts its start puts together.

#include "platform/pyside6/shiboken6/sbkconverter.h"
#include "platform/pyside6/shiboken6/sbkpython.h"

enum : int {
    SBK_widgetglue_ZarnSDK_IDX = 0,
    SBK_QINTLIST_IDX = 1,
    SBK_widgetglue_IDX_COUNT = 2,
};

// Converted by name: "QList<int>", "QList<QVariant>", "QList<QString>" (lists), "QMap<QString,QVariant>"
// (dicts).
enum : int {
    SBK_WIDGETGLUE_QLIST_INT_IDX = 0,
    SBK_WIDGETGLUE_QLIST_QVARIANT_IDX = 1,
    SBK_WIDGETGLUE_QLIST_QSTRING_IDX = 2,
    SBK_WIDGETGLUE_QMAP_QSTRING_QVARIANT_IDX = 3,
    SBK_widgetglue_CONVERTERS_IDX_COUNT = 4,
};

extern PyTypeObject* SbkwidgetglueTypes[SBK_widgetglue_IDX_COUNT];
extern SbkConverter* SbkwidgetglueTypeConverters[SBK_widgetglue_CONVERTERS_IDX_COUNT];

namespace widgetglue {

// The namespace type ZarnSDK with its functions and their signature texts, added to the module; null
// with a Python error.
PyTypeObject* IntroduceZarnSDK(PyObject* module);
// The four container converters, named; and the opaque container QIntList added to the module (null
// with a Python error).
void CreateContainerConverters();
PyTypeObject* IntroduceQIntList(PyObject* module);
// Takes the names back after a start that failed.
void DeleteContainerConverters();

} // namespace widgetglue
