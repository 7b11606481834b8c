// PySide6.QtWidgets: QWidget, QMenu and QMenuBar. Their objects belong to C++ (wrappers made for them
// do not delete them); a wrapper whose widget was deleted raises when used.

#include "platform/pyside6/QtCore/pyside6_qtcore_python.h"
#include "platform/pyside6/QtGui/pyside6_qtgui_python.h"
#include "platform/pyside6/QtWidgets/pyside6_qtwidgets_python.h"
#include "platform/pyside6/pyside/qobject_type.h"
#include "platform/pyside6/shiboken6/sbkmodule.h"
#include "platform/pyside6/shiboken6/sbkobject.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

// Filled one entry at a time by Introduce, because QMenu and QMenuBar read the QWidget entry as
// their base while the module is still starting.
PyTypeObject* g_types[SBK_QtWidgets_IDX_COUNT] = {};
SbkConverter* g_converters[1] = {}; // no primitive or container types

template <typename T>
T* Self(PyObject* self, int index) {
    return PySide::cppSelf<T>(self, g_types[index]);
}

// Returns a new list in the order of the C++ list, or null with a Python error. An empty C++ list
// gives an empty Python list.
PyObject* Actions(const QList<QAction*>& actions) {
    PyObject* list = PyList_New(actions.size());
    // The test of list also covers a failed PyList_New: the loop is skipped and null is returned
    // with the error pending.
    for (qsizetype i = 0; list && i < actions.size(); ++i) {
        // An action that already has a wrapper gives that same wrapper, so two calls return
        // identical Python objects as long as the wrapper lives.
        PyObject* action = PySide::getWrapperForQObject(actions[i], SbkPySide6_QtGuiTypes[SBK_QACTION_IDX]);
        if (!action) {
            // Releases the wrappers stored so far and sets list to null, which the return below
            // passes on as the failure. Slots not yet filled are null, and a list may be freed in
            // that state.
            Py_CLEAR(list);
            break;
        }
        // Takes over the reference from getWrapperForQObject, so there is no decrement here.
        PyList_SET_ITEM(list, i, action);
    }
    return list;
}

PyObject* QMenu_title(PyObject* self, PyObject*) {
    QMenu* menu = Self<QMenu>(self, SBK_QMENU_IDX);
    if (!menu)
        return nullptr;
    // copyToPython takes an address, so the returned title needs a named local that lives through
    // the call.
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
    // The menu owns this action. The wrapper does not, and it becomes invalid when the menu is
    // destroyed and takes the action with it.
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
// No methods of its own: the type serves as the base of the two below and as the wrapper type of
// widgets whose class is not bound. A QPushButton without a binding, for example, is found through
// its superclass chain as a QWidget.
PyType_Slot g_qwidgetSlots[] = {{0, nullptr}};
PyType_Slot g_qmenuSlots[] = {{Py_tp_methods, g_qmenuMethods}, {0, nullptr}};
PyType_Slot g_qmenubarSlots[] = {{Py_tp_methods, g_qmenubarMethods}, {0, nullptr}};
// The base type flag is needed inside this module too, since QMenu and QMenuBar derive from
// QWidget and Python refuses a base without it.
constexpr unsigned kFlags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
PyType_Spec g_qwidgetSpec = {"PySide6.QtWidgets.QWidget", 0, 0, kFlags, g_qwidgetSlots};
PyType_Spec g_qmenuSpec = {"PySide6.QtWidgets.QMenu", 0, 0, kFlags, g_qmenuSlots};
PyType_Spec g_qmenubarSpec = {"PySide6.QtWidgets.QMenuBar", 0, 0, kFlags, g_qmenubarSlots};

// Stores the new type in its table slot before returning, so the next call can name that slot as
// its base. False means a Python error is set.
template <typename T, int Index>
bool Introduce(PyObject* module, const char* name, const char* cppName, PyType_Spec* spec,
               PyTypeObject* base) {
    g_types[Index] = PySide::QObjectType<T>::introduce(module, name, cppName, spec, base);
    return g_types[Index] != nullptr;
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

} // namespace

PyMODINIT_FUNC PyInit_QtWidgets() {
    using Shiboken::Module::importTables;
    // QtCore supplies the QObject base and the QString converter, QtGui the QAction type for the
    // wrappers of actions. Both tables must be there before a type is made or a method runs.
    if (!importTables("PySide6.QtCore", SbkPySide6_QtCoreTypes, SbkPySide6_QtCoreTypeConverters) ||
        !importTables("PySide6.QtGui", SbkPySide6_QtGuiTypes, SbkPySide6_QtGuiTypeConverters))
        return nullptr;
    PyObject* module = PyModule_Create(&g_module);
    if (!module)
        return nullptr;
    // The && chain fixes the order and stops at the first failure. QWidget has to come first,
    // because the later calls read its table entry only when they are reached.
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
    // Comes last, so other modules are offered the tables only once all three types exist. On
    // failure the module reference is dropped and the import fails with the pending error.
    if (!Shiboken::Module::registerTables(module, g_types, g_converters)) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
