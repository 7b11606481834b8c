// widgetglue.ZarnSDK: host menus and menu bars by GUID and host icons by name, as PySide6 objects.

#include "platform/ZarnQtBridge/cui_menus.h"
#include "platform/ZarnQtBridge/zarnqtbridge.h"
#include "platform/pyside6/QtCore/pyside6_qtcore_python.h"
#include "platform/pyside6/QtGui/pyside6_qtgui_python.h"
#include "platform/pyside6/QtWidgets/pyside6_qtwidgets_python.h"
#include "platform/pyside6/shiboken6/sbkobject.h"
#include "platform/pyside6/shiboken6/signature.h"
#include "platform/zkernel/core.h"
#include "scripting/widgetglue/widgetglue_python.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QThread>

namespace widgetglue {

namespace {

// The argument as a QString; false with the bindings' TypeError for the function, or the conversion's
// error.
bool ToQString(PyObject* pyArg, const char* fullName, QString& out) {
    PythonToCppFunc toCpp = Shiboken::Conversions::isPythonToCppValueConvertible(
        SbkPySide6_QtCoreTypeConverters[SBK_QSTRING_IDX], pyArg);
    if (!toCpp) {
        Shiboken::setErrorAboutWrongArguments(pyArg, fullName);
        return false;
    }
    toCpp(pyArg, &out);
    return !PyErr_Occurred();
}

// Widgets, and the host's icon cache, belong to the thread of the user interface.
bool OnUserInterfaceThread(const char* fullName) {
    QCoreApplication* app = QCoreApplication::instance();
    if (qobject_cast<QApplication*>(app) && QThread::currentThread() == app->thread())
        return true;
    PyErr_Format(PyExc_RuntimeError,
                 "%s: called off the thread of the host's user interface, which alone makes "
                 "its widgets and icons",
                 fullName);
    return false;
}

// The host's menu definition of that GUID text, or null: no host, no menu manager, no such menu.
ZarnSDK::ICuiMenu* FindMenu(const QString& guid) {
    Interface* core = GetCOREInterface();
    ZarnSDK::ICuiMenuManager* manager = core ? core->GetICuiMenuManager() : nullptr;
    return manager ? manager->FindMenu(ZarnSDK::ZarnGuid(guid)) : nullptr;
}

template <typename Widget>
PyObject* CreateMenuWidget(PyObject* pyArg, const char* fullName, int typeIndex,
                           Widget* (ZarnSDK::ICuiMenu::*create)(bool)) {
    QString guid;
    if (!ToQString(pyArg, fullName, guid))
        return nullptr;
    ZarnSDK::ICuiMenu* definition = FindMenu(guid);
    if (!definition)
        Py_RETURN_NONE;
    if (!OnUserInterfaceThread(fullName))
        return nullptr;
    Widget* widget = (definition->*create)(true);
    // Python does not own it: dropping the wrapper keeps the widget.
    PyObject* result = Shiboken::Conversions::pointerToPython(SbkPySide6_QtWidgetsTypes[typeIndex], widget);
    if (PyErr_Occurred()) {
        Py_XDECREF(result);
        return nullptr;
    }
    return result;
}

PyObject* Sbk_ZarnSDKFunc_CreateCuiMenu(PyObject*, PyObject* pyArg) {
    return CreateMenuWidget<QMenu>(pyArg, "widgetglue.ZarnSDK.CreateCuiMenu", SBK_QMENU_IDX,
                                   &ZarnSDK::ICuiMenu::CreateQtMenu);
}

PyObject* Sbk_ZarnSDKFunc_CreateCuiMenuBar(PyObject*, PyObject* pyArg) {
    return CreateMenuWidget<QMenuBar>(pyArg, "widgetglue.ZarnSDK.CreateCuiMenuBar", SBK_QMENUBAR_IDX,
                                      &ZarnSDK::ICuiMenu::CreateQtMenuBar);
}

PyObject* Sbk_ZarnSDKFunc_LoadZarnMultiResIcon(PyObject*, PyObject* pyArg) {
    static const char* const fullName = "widgetglue.ZarnSDK.LoadZarnMultiResIcon";
    QString name;
    if (!ToQString(pyArg, fullName, name))
        return nullptr;
    // Outside a host with a user interface the host answers the null icon; inside, only its thread asks.
    if (QCoreApplication::instance() && !OnUserInterfaceThread(fullName))
        return nullptr;
    const QIcon icon = ZarnSDK::LoadZarnMultiResIcon(name);
    PyObject* result = Shiboken::Conversions::copyToPython(SbkPySide6_QtGuiTypes[SBK_QICON_IDX], &icon);
    if (PyErr_Occurred()) {
        Py_XDECREF(result);
        return nullptr;
    }
    return result;
}

PyMethodDef g_methods[] = {
    {"CreateCuiMenu", Sbk_ZarnSDKFunc_CreateCuiMenu, METH_O | METH_STATIC, nullptr},
    {"CreateCuiMenuBar", Sbk_ZarnSDKFunc_CreateCuiMenuBar, METH_O | METH_STATIC, nullptr},
    {"LoadZarnMultiResIcon", Sbk_ZarnSDKFunc_LoadZarnMultiResIcon, METH_O | METH_STATIC, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

const char* g_signatures[] = {
    "widgetglue.ZarnSDK.CreateCuiMenu(guid:QString)->PySide6.QtWidgets.QMenu",
    "widgetglue.ZarnSDK.CreateCuiMenuBar(guid:QString)->PySide6.QtWidgets.QMenuBar",
    "widgetglue.ZarnSDK.LoadZarnMultiResIcon(iconName:QString)->PySide6.QtGui.QIcon",
    nullptr,
};

PyType_Slot g_slots[] = {{Py_tp_methods, g_methods}, {0, nullptr}};
// A namespace: no instances.
PyType_Spec g_spec = {"widgetglue.ZarnSDK", 0, 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION,
                      g_slots};

} // namespace

PyTypeObject* IntroduceZarnSDK(PyObject* module) {
    PyTypeObject* type =
        Shiboken::ObjectType::introduceWrapperType(module, "ZarnSDK", "ZarnSDK", &g_spec, nullptr, nullptr);
    if (type && Shiboken::InitSignatureStrings(type, g_signatures) < 0)
        return nullptr;
    return type;
}

} // namespace widgetglue
