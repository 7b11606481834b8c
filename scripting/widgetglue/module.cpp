// The module widgetglue (in the package qtzarn): its start.

#include "platform/pyside6/QtCore/pyside6_qtcore_python.h"
#include "platform/pyside6/QtGui/pyside6_qtgui_python.h"
#include "platform/pyside6/QtWidgets/pyside6_qtwidgets_python.h"
#include "platform/pyside6/shiboken6/sbkmodule.h"
#include "platform/pyside6/shiboken6/sbkobject.h"
#include "platform/pyside6/shiboken6/signature.h"
#include "scripting/widgetglue/widgetglue_python.h"

PyTypeObject* SbkwidgetglueTypes[SBK_widgetglue_IDX_COUNT] = {};
SbkConverter* SbkwidgetglueTypeConverters[SBK_widgetglue_CONVERTERS_IDX_COUNT] = {};

namespace {

PyObject* g_module = nullptr; // made once; a later import, or one after removal from sys.modules, gets it

// m_size 0: an import after the module left sys.modules calls the start again, which answers the module.
PyModuleDef g_moduleDef = {PyModuleDef_HEAD_INIT,
                           "widgetglue",
                           "Host menus and icons for Qt for Python.",
                           0,
                           nullptr,
                           nullptr,
                           nullptr,
                           nullptr,
                           nullptr};

const char* g_moduleSignatures[] = {nullptr};

// The pending error becomes the cause of the import's error.
void FailImport() {
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback)
        PyException_SetTraceback(value, traceback);
    PyErr_SetString(PyExc_ImportError, "can't initialize module widgetglue");
    PyObject *importType, *importValue, *importTraceback;
    PyErr_Fetch(&importType, &importValue, &importTraceback);
    PyErr_NormalizeException(&importType, &importValue, &importTraceback);
    if (value) {
        Py_INCREF(value);
        PyException_SetCause(importValue, value);
        PyException_SetContext(importValue, value);
    }
    PyErr_Restore(importType, importValue, importTraceback);
    Py_XDECREF(type);
    Py_XDECREF(traceback);
}

} // namespace

PyMODINIT_FUNC PyInit_widgetglue() {
    if (g_module) {
        Py_INCREF(g_module);
        return g_module;
    }
    if (!Shiboken::init())
        return nullptr;
    using Shiboken::Module::importTables;
    if (!importTables("PySide6.QtCore", SbkPySide6_QtCoreTypes, SbkPySide6_QtCoreTypeConverters) ||
        !importTables("PySide6.QtGui", SbkPySide6_QtGuiTypes, SbkPySide6_QtGuiTypeConverters) ||
        !importTables("PySide6.QtWidgets", SbkPySide6_QtWidgetsTypes, SbkPySide6_QtWidgetsTypeConverters))
        return nullptr;
    PyObject* module = PyModule_Create(&g_moduleDef);
    if (!module)
        return nullptr;
    // What fails from here on leaves its error, which the registration below finds.
    SbkwidgetglueTypes[SBK_widgetglue_ZarnSDK_IDX] = widgetglue::IntroduceZarnSDK(module);
    if (!PyErr_Occurred()) {
        widgetglue::CreateContainerConverters();
        SbkwidgetglueTypes[SBK_QINTLIST_IDX] = widgetglue::IntroduceQIntList(module);
    }
    // A module whose types did not register fails its import; the interpreter and the host go on.
    if (!Shiboken::Module::registerTables(module, SbkwidgetglueTypes, SbkwidgetglueTypeConverters)) {
        FailImport();
        widgetglue::DeleteContainerConverters();
        for (PyTypeObject*& type : SbkwidgetglueTypes)
            type = nullptr;
        Py_DECREF(module);
        return nullptr;
    }
    Shiboken::FinishSignatureInitialization(module, g_moduleSignatures);
    Py_INCREF(module);
    g_module = module;
    return module;
}
