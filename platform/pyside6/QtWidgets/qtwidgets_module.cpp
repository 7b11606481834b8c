// PySide6.QtWidgets: QWidget, QMenu and QMenuBar. Their objects belong to C++ (wrappers made for them
// do not delete them); a wrapper whose widget was deleted raises when used.

#include "platform/pyside6/QtCore/pyside6_qtcore_python.h"
#include "platform/pyside6/QtGui/pyside6_qtgui_python.h"
#include "platform/pyside6/QtWidgets/pyside6_qtwidgets_python.h"
#include "platform/pyside6/pyside/pyside.h"
#include "platform/pyside6/shiboken6/sbkmodule.h"
#include "platform/pyside6/shiboken6/sbkobject.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

PyTypeObject** SbkPySide6_QtCoreTypes = nullptr;
SbkConverter** SbkPySide6_QtCoreTypeConverters = nullptr;
PyTypeObject** SbkPySide6_QtGuiTypes = nullptr;
SbkConverter** SbkPySide6_QtGuiTypeConverters = nullptr;
PyTypeObject** SbkPySide6_QtWidgetsTypes = nullptr;
SbkConverter** SbkPySide6_QtWidgetsTypeConverters = nullptr;

namespace {

PyTypeObject* g_types[SBK_QtWidgets_IDX_COUNT] = {};
SbkConverter* g_converters[1] = {}; // no primitive or container types

template <typename T>
T* Self(PyObject* self, int index) {
    if (!Shiboken::Object::isValid(self))
        return nullptr;
    return static_cast<T*>(Shiboken::Object::cppPointer(reinterpret_cast<SbkObject*>(self), g_types[index]));
}

PyObject* Actions(const QList<QAction*>& actions) {
    PyObject* list = PyList_New(actions.size());
    for (qsizetype i = 0; list && i < actions.size(); ++i) {
        PyObject* action = PySide::getWrapperForQObject(actions[i], SbkPySide6_QtGuiTypes[SBK_QACTION_IDX]);
        if (!action) {
            Py_CLEAR(list);
            break;
        }
        PyList_SET_ITEM(list, i, action);
    }
    return list;
}

PyObject* QMenu_title(PyObject* self, PyObject*) {
    QMenu* menu = Self<QMenu>(self, SBK_QMENU_IDX);
    if (!menu)
        return nullptr;
    const QString title = menu->title();
    return Shiboken::Conversions::copyToPython(SbkPySide6_QtCoreTypeConverters[SBK_QSTRING_IDX], &title);
}

PyObject* QMenu_actions(PyObject* self, PyObject*) {
    QMenu* menu = Self<QMenu>(self, SBK_QMENU_IDX);
    return menu ? Actions(menu->actions()) : nullptr;
}

PyObject* QMenu_isEmpty(PyObject* self, PyObject*) {
    QMenu* menu = Self<QMenu>(self, SBK_QMENU_IDX);
    return menu ? PyBool_FromLong(menu->isEmpty()) : nullptr;
}

PyObject* QMenu_menuAction(PyObject* self, PyObject*) {
    QMenu* menu = Self<QMenu>(self, SBK_QMENU_IDX);
    return menu ? PySide::getWrapperForQObject(menu->menuAction(), SbkPySide6_QtGuiTypes[SBK_QACTION_IDX])
                : nullptr;
}

PyObject* QMenuBar_actions(PyObject* self, PyObject*) {
    QMenuBar* bar = Self<QMenuBar>(self, SBK_QMENUBAR_IDX);
    return bar ? Actions(bar->actions()) : nullptr;
}

PyMethodDef g_qmenuMethods[] = {
    {"title", QMenu_title, METH_NOARGS, nullptr},
    {"actions", QMenu_actions, METH_NOARGS, nullptr},
    {"isEmpty", QMenu_isEmpty, METH_NOARGS, nullptr},
    {"menuAction", QMenu_menuAction, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
PyMethodDef g_qmenubarMethods[] = {
    {"actions", QMenuBar_actions, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
PyType_Slot g_qwidgetSlots[] = {{0, nullptr}};
PyType_Slot g_qmenuSlots[] = {{Py_tp_methods, g_qmenuMethods}, {0, nullptr}};
PyType_Slot g_qmenubarSlots[] = {{Py_tp_methods, g_qmenubarMethods}, {0, nullptr}};
constexpr unsigned kFlags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
PyType_Spec g_qwidgetSpec = {"PySide6.QtWidgets.QWidget", 0, 0, kFlags, g_qwidgetSlots};
PyType_Spec g_qmenuSpec = {"PySide6.QtWidgets.QMenu", 0, 0, kFlags, g_qmenuSlots};
PyType_Spec g_qmenubarSpec = {"PySide6.QtWidgets.QMenuBar", 0, 0, kFlags, g_qmenubarSlots};

template <typename T>
void Delete(void* cptr) {
    delete static_cast<T*>(cptr);
}

template <typename T, int Index>
PyObject* PointerToPython(const void* cppIn) {
    return PySide::getWrapperForQObject(static_cast<T*>(const_cast<void*>(cppIn)), g_types[Index]);
}

template <typename T, int Index>
void PythonToPointer(PyObject* pyIn, void* cppOut) {
    *static_cast<T**>(cppOut) = Self<T>(pyIn, Index);
}

template <typename T, int Index>
PythonToCppFunc IsPointerConvertible(PyObject* pyIn) {
    return PyObject_TypeCheck(pyIn, g_types[Index]) ? PythonToPointer<T, Index> : nullptr;
}

// One bound QObject class: its type, its converter by name, its place in the type discovery.
template <typename T, int Index>
bool Introduce(PyObject* module, const char* name, const char* cppName, PyType_Spec* spec,
               PyTypeObject* base) {
    PyTypeObject* type =
        Shiboken::ObjectType::introduceWrapperType(module, name, cppName, spec, Delete<T>, base);
    if (!type)
        return false;
    g_types[Index] = type;
    PySide::registerQObjectType(type, name);
    SbkConverter* converter = Shiboken::Conversions::createConverter(
        type, PythonToPointer<T, Index>, IsPointerConvertible<T, Index>, PointerToPython<T, Index>);
    Shiboken::ObjectType::setTypeConverter(type, converter);
    Shiboken::Conversions::registerConverterName(converter, cppName);
    Shiboken::Conversions::registerConverterName(converter, name);
    return true;
}

PyModuleDef g_module = {PyModuleDef_HEAD_INIT,
                        "QtWidgets",
                        "Qt's widget classes.",
                        -1,
                        nullptr,
                        nullptr,
                        nullptr,
                        nullptr,
                        nullptr};

// The tables of a module this one builds on; false with the import's error.
bool Take(const char* name, PyTypeObject**& types, SbkConverter**& converters) {
    PyObject* module = Shiboken::Module::import(name);
    if (!module)
        return false;
    types = Shiboken::Module::getTypes(module);
    converters = Shiboken::Module::getTypeConverters(module);
    Py_DECREF(module);
    return types && converters;
}

} // namespace

PyMODINIT_FUNC PyInit_QtWidgets() {
    if (!Take("PySide6.QtCore", SbkPySide6_QtCoreTypes, SbkPySide6_QtCoreTypeConverters) ||
        !Take("PySide6.QtGui", SbkPySide6_QtGuiTypes, SbkPySide6_QtGuiTypeConverters))
        return nullptr;
    PyObject* module = PyModule_Create(&g_module);
    if (!module)
        return nullptr;
    const bool made =
        Introduce<QWidget, SBK_QWIDGET_IDX>(module, "QWidget", "QWidget*", &g_qwidgetSpec,
                                            SbkPySide6_QtCoreTypes[SBK_QOBJECT_IDX]) &&
        Introduce<QMenu, SBK_QMENU_IDX>(module, "QMenu", "QMenu*", &g_qmenuSpec, g_types[SBK_QWIDGET_IDX]) &&
        Introduce<QMenuBar, SBK_QMENUBAR_IDX>(module, "QMenuBar", "QMenuBar*", &g_qmenubarSpec,
                                              g_types[SBK_QWIDGET_IDX]);
    if (!made) {
        Py_DECREF(module);
        return nullptr;
    }
    SbkPySide6_QtWidgetsTypes = g_types;
    SbkPySide6_QtWidgetsTypeConverters = g_converters;
    Shiboken::Module::registerTypes(module, g_types);
    Shiboken::Module::registerTypeConverters(module, g_converters);
    if (PyErr_Occurred()) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
