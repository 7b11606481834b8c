// PySide6.QtGui: QIcon, a value type (a Python QIcon owns its copy), and QAction.

#include "platform/pyside6/QtCore/pyside6_qtcore_python.h"
#include "platform/pyside6/QtGui/pyside6_qtgui_python.h"
#include "platform/pyside6/pyside/qobject_type.h"
#include "platform/pyside6/shiboken6/sbkmodule.h"
#include "platform/pyside6/shiboken6/sbkobject.h"

#include <QAction>
#include <QIcon>

#include <new>

namespace {

// Entries stay null until PyInit_QtGui has created both types. Self and the converter callbacks
// look them up at call time, so none of them may run before that.
PyTypeObject* g_types[SBK_QtGui_IDX_COUNT] = {};
SbkConverter* g_converters[1] = {}; // no primitive or container types

template <typename T>
T* Self(PyObject* self, int index) {
    // Null comes with a Python error already set when the wrapped object is gone, so a caller
    // tests the result and returns null without raising again.
    return PySide::cppSelf<T>(self, g_types[index]);
}

PyObject* ToPython(const QString& text) {
    return Shiboken::Conversions::copyToPython(SbkPySide6_QtCoreTypeConverters[SBK_QSTRING_IDX], &text);
}

// --- QIcon ---

PyObject* QIconCopyToPython(const void* cppIn) {
    // The source may be a local of the caller, as in QAction_icon, so the wrapper needs a heap
    // copy of its own.
    auto* copy = new (std::nothrow) QIcon(*static_cast<const QIcon*>(cppIn));
    if (!copy)
        return PyErr_NoMemory();
    // The true makes the wrapper own the copy. If no wrapper was made, nobody has taken the copy
    // and it is deleted here.
    PyObject* wrapper = Shiboken::Object::newObject(g_types[SBK_QICON_IDX], copy, true);
    if (!wrapper)
        delete copy;
    return wrapper;
}

PyObject* QIconPointerToPython(const void* cppIn) {
    // An icon that already has a wrapper gets the same one back, which keeps Python identity
    // stable. The caller receives a new reference, hence the increment.
    if (SbkObject* wrapper = Shiboken::BindingManager::instance().retrieveWrapper(cppIn)) {
        Py_INCREF(wrapper);
        return reinterpret_cast<PyObject*>(wrapper);
    }
    // With false the wrapper only points at the icon, so the C++ owner must keep the icon alive
    // for as long as Python uses the wrapper.
    return Shiboken::Object::newObject(g_types[SBK_QICON_IDX], const_cast<void*>(cppIn), false);
}

// Hands out the address of the wrapper's own icon, not a copy. For an invalid wrapper, null is
// written and the error from Self stays pending.
void PythonToQIconPointer(PyObject* pyIn, void* cppOut) {
    *static_cast<QIcon**>(cppOut) = Self<QIcon>(pyIn, SBK_QICON_IDX);
}

// The answer is the conversion function itself, or null for "no", with no Python error. Instances
// of Python subclasses pass too.
PythonToCppFunc IsQIconPointerConvertible(PyObject* pyIn) {
    return PyObject_TypeCheck(pyIn, g_types[SBK_QICON_IDX]) ? PythonToQIconPointer : nullptr;
}

PyObject* QIcon_new(PyTypeObject* type, PyObject* args, PyObject* kwds) {
    // kwds is null when the call has no keywords, so it is tested before its size is read. The
    // check also hits subclasses: with an __init__ that takes one argument, calling the subclass
    // with it still raises TypeError here.
    if (PyTuple_GET_SIZE(args) > 0 || (kwds && PyDict_GET_SIZE(kwds) > 0)) {
        PyErr_SetString(PyExc_TypeError, "QIcon() takes no arguments here");
        return nullptr;
    }
    auto* icon = new (std::nothrow) QIcon;
    if (!icon)
        return PyErr_NoMemory();
    // Uses the type being called, not the table entry, so that a Python subclass gets instances of
    // itself.
    PyObject* wrapper = Shiboken::Object::newObject(type, icon, true);
    if (!wrapper)
        delete icon;
    return wrapper;
}

PyObject* QIcon_isNull(PyObject* self, PyObject*) {
    QIcon* icon = Self<QIcon>(self, SBK_QICON_IDX);
    return icon ? PyBool_FromLong(icon->isNull()) : nullptr;
}

PyMethodDef g_qiconMethods[] = {
    {"isNull", QIcon_isNull, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
PyType_Slot g_qiconSlots[] = {
    {Py_tp_new, reinterpret_cast<void*>(QIcon_new)}, {Py_tp_methods, g_qiconMethods}, {0, nullptr}};
// A basic size of 0 means the instance layout is inherited from the base type.
PyType_Spec g_qiconSpec = {"PySide6.QtGui.QIcon", 0, 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
                           g_qiconSlots};

// --- QAction ---

PyObject* QAction_text(PyObject* self, PyObject*) {
    QAction* action = Self<QAction>(self, SBK_QACTION_IDX);
    return action ? ToPython(action->text()) : nullptr;
}

PyObject* QAction_isSeparator(PyObject* self, PyObject*) {
    QAction* action = Self<QAction>(self, SBK_QACTION_IDX);
    return action ? PyBool_FromLong(action->isSeparator()) : nullptr;
}

PyObject* QAction_icon(PyObject* self, PyObject*) {
    QAction* action = Self<QAction>(self, SBK_QACTION_IDX);
    if (!action)
        return nullptr;
    // QAction returns its icon by value. The Python icon is a copy of that local, so setting
    // another icon on the action later does not change it.
    const QIcon icon = action->icon();
    return QIconCopyToPython(&icon);
}

// The menu the action opens: a QMenu when QtWidgets is imported.
PyObject* QAction_menu(PyObject* self, PyObject*) {
    QAction* action = Self<QAction>(self, SBK_QACTION_IDX);
    if (!action)
        return nullptr;
    // Asking for a plain QObject keeps this module free of QtWidgets. The wrapper's type comes
    // from the object's meta-object chain, and an action without a menu gives None.
    return PySide::getWrapperForQObject(action->menu<QObject*>(), SbkPySide6_QtCoreTypes[SBK_QOBJECT_IDX]);
}

PyMethodDef g_qactionMethods[] = {
    {"text", QAction_text, METH_NOARGS, nullptr},
    {"isSeparator", QAction_isSeparator, METH_NOARGS, nullptr},
    {"icon", QAction_icon, METH_NOARGS, nullptr},
    {"menu", QAction_menu, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
PyType_Slot g_qactionSlots[] = {{Py_tp_methods, g_qactionMethods}, {0, nullptr}};
PyType_Spec g_qactionSpec = {"PySide6.QtGui.QAction", 0, 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
                             g_qactionSlots};

PyModuleDef g_module = {
    PyModuleDef_HEAD_INIT, "QtGui", "Qt's GUI classes.", -1, nullptr, nullptr, nullptr, nullptr, nullptr};

} // namespace

PyMODINIT_FUNC PyInit_QtGui() {
    // Must come first: QAction needs QObject from the QtCore table as its base, and text() needs
    // the QString converter.
    if (!Shiboken::Module::importTables("PySide6.QtCore", SbkPySide6_QtCoreTypes,
                                        SbkPySide6_QtCoreTypeConverters))
        return nullptr;
    PyObject* module = PyModule_Create(&g_module);
    if (!module)
        return nullptr;
    PyTypeObject* icon = Shiboken::ObjectType::introduceWrapperType(module, "QIcon", "QIcon", &g_qiconSpec,
                                                                    PySide::deleteCppObject<QIcon>, nullptr);
    // When QIcon failed, QAction is not attempted, so the first Python error stays pending and the
    // single test below covers both types.
    PyTypeObject* action =
        icon ? PySide::QObjectType<QAction>::introduce(module, "QAction", "QAction*", &g_qactionSpec,
                                                       SbkPySide6_QtCoreTypes[SBK_QOBJECT_IDX])
             : nullptr;
    if (!action) {
        Py_DECREF(module);
        return nullptr;
    }
    g_types[SBK_QICON_IDX] = icon;
    g_types[SBK_QACTION_IDX] = action;
    // Pointers go out through the sharing function and values through the copying one. No value
    // conversion towards C++ is added here, only the pointer one.
    SbkConverter* iconConverter = Shiboken::Conversions::createConverter(
        icon, PythonToQIconPointer, IsQIconPointerConvertible, QIconPointerToPython, QIconCopyToPython);
    Shiboken::ObjectType::setTypeConverter(icon, iconConverter);
    Shiboken::Conversions::registerConverterName(iconConverter, "QIcon");

    // The tables are complete by now, so whoever obtains them through registerTables finds both
    // types in place.
    SbkPySide6_QtGuiTypes = g_types;
    SbkPySide6_QtGuiTypeConverters = g_converters;
    if (!Shiboken::Module::registerTables(module, g_types, g_converters)) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
