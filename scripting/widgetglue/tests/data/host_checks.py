# Checks of qtzarn.widgetglue inside zarnhost, run as: zarnhost --menus MENUS --run host_checks.py with
# MENUS also in the environment variable WIDGETGLUE_MENUS. What the module makes is read back through
# PyQt6 (a second binding of the same Qt), by the C++ object's address. Prints each failed check and a
# closing count.
import gc
import inspect
import json
import os
import sys
import threading

import shiboken6
from PySide6 import QtGui, QtWidgets
from PyQt6 import QtGui as PyQtGui
from PyQt6 import QtWidgets as PyQtWidgets
from PyQt6 import sip

import qtzarn.widgetglue as widgetglue

Z = widgetglue.ZarnSDK
results = {"passed": 0, "failed": 0}


def check(what, condition, detail=""):
    results["passed" if condition else "failed"] += 1
    if not condition:
        print("FAILED:", what, detail)


def raises(error, call):
    try:
        call()
    except error as e:
        return str(e)
    return None


def pyqt(wrapper, cls):
    return sip.wrapinstance(shiboken6.getCppPointer(wrapper)[0], cls)


with open(os.environ["WIDGETGLUE_MENUS"]) as f:
    definitions = {d["guid"].strip("{}").upper(): d for d in json.load(f)["menus"]}


def expected(guid):
    """The entries the file gives a menu: (text, separator, sub-menu entries or None)."""
    entries = []
    for item in definitions[guid.strip("{}").upper()].get("items", []):
        if "separator" in item:
            entries.append(("", True, None))
        elif "menu" in item:
            sub = definitions[item["menu"].strip("{}").upper()]
            entries.append((sub["title"], False, expected(item["menu"])))
        else:
            entries.append((item["action"], False, None))
    return entries


def read(actions):
    """The same, read through PyQt6."""
    return [(a.text(), a.isSeparator(), read(a.menu().actions()) if a.menu() else None) for a in actions]


TOOLS = "{5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6B}"
BAR = "{C1D2E3F4-A5B6-4789-9ABC-DEF012345678}"

# Menus and menu bars by GUID are the file's, in every writing of the GUID.
for guid in definitions:
    menu = Z.CreateCuiMenu("{" + guid.lower() + "}")
    check("a menu for " + guid, isinstance(menu, QtWidgets.QMenu), repr(menu))
    q = pyqt(menu, PyQtWidgets.QMenu)
    check("title of " + guid, q.title() == definitions[guid]["title"], q.title())
    check("entries of " + guid, read(q.actions()) == expected(guid), repr(read(q.actions())))
    check("the binding reads the same title", menu.title() == q.title())
for writing in [TOOLS, TOOLS.lower(), TOOLS.strip("{}"), TOOLS.strip("{}").lower()]:
    check("the writing " + writing, pyqt(Z.CreateCuiMenu(writing), PyQtWidgets.QMenu).title() == "&Tools")
bar = Z.CreateCuiMenuBar(BAR)
check("a menu bar", isinstance(bar, QtWidgets.QMenuBar), repr(bar))
check("the bar's entries", read(pyqt(bar, PyQtWidgets.QMenuBar).actions()) == expected(BAR))
tools = Z.CreateCuiMenu(TOOLS)
sub = tools.actions()[3].menu()
check("a sub-menu through the binding", isinstance(sub, QtWidgets.QMenu) and sub.title() == "Align", repr(sub))
check("one wrapper per object", tools.actions()[3].menu() is sub)
check("each call makes a new menu", shiboken6.getCppPointer(Z.CreateCuiMenu(TOOLS)) != shiboken6.getCppPointer(tools))

# GUIDs that name no menu, and texts that are none, give None.
for text in ["{5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6C}", "{5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6B", "{" + TOOLS + "}",
             "not a guid", "", " " + TOOLS, "{00000000-0000-0000-0000-000000000000}", "\udc80" * 36, None]:
    check("None for %r" % (text,), Z.CreateCuiMenu(text) is None and Z.CreateCuiMenuBar(text) is None)

# Arguments that are no str: the bindings' TypeError, naming the function.
for name in ["CreateCuiMenu", "CreateCuiMenuBar", "LoadZarnMultiResIcon"]:
    function = getattr(Z, name)
    for argument in [42, 1.5, b"bytes", [TOOLS], object()]:
        message = raises(TypeError, lambda: function(argument))
        check("TypeError of %s(%r)" % (name, argument),
              message is not None and message.startswith("'widgetglue.ZarnSDK.%s' called with wrong argument types:"
                                                         % name), message)
    check(name + " wants one argument", raises(TypeError, function) is not None)
    check(name + " with two", raises(TypeError, lambda: function(TOOLS, TOOLS)) is not None)
check("the supported signature", "\n  widgetglue.ZarnSDK.CreateCuiMenu(guid: str)" in raises(TypeError, lambda: Z.CreateCuiMenu(42)))
check("signatures", str(inspect.signature(Z.CreateCuiMenu)) == "(guid: str) -> PySide6.QtWidgets.QMenu"
      and inspect.signature(Z.LoadZarnMultiResIcon).return_annotation is QtGui.QIcon
      and inspect.signature(Z.CreateCuiMenuBar).parameters["guid"].annotation is str)
check("ZarnSDK has no instances", raises(TypeError, Z) is not None)

# The module is made once: imported again, or after leaving sys.modules, it is the same object.
import qtzarn.widgetglue as again  # noqa: E402
check("a second import", again is widgetglue)
del sys.modules["qtzarn.widgetglue"]
import qtzarn.widgetglue as after_removal  # noqa: E402
check("an import after removal from sys.modules", after_removal is widgetglue)

# Python does not own the menus: dropping the wrapper keeps the menu; deleting the menu makes the
# wrapper raise.
menu = Z.CreateCuiMenu(TOOLS)
check("not owned by Python", not shiboken6.ownedByPython(menu))
q = pyqt(menu, PyQtWidgets.QMenu)
del menu
gc.collect()
check("the menu outlives its wrapper", not sip.isdeleted(q) and q.title() == "&Tools")
menu = Z.CreateCuiMenu(TOOLS)
q = pyqt(menu, PyQtWidgets.QMenu)
action = menu.actions()[0]
sip.delete(q)
check("deleted: invalid", not shiboken6.isValid(menu) and not shiboken6.isValid(action))
check("deleted: the wrapper raises", raises(RuntimeError, menu.title) ==
      "Internal C++ object (PySide6.QtWidgets.QMenu) already deleted.")
check("deleted: its actions too", raises(RuntimeError, action.text) ==
      "Internal C++ object (PySide6.QtGui.QAction) already deleted.")
check("deleted: no address", raises(RuntimeError, lambda: shiboken6.getCppPointer(menu)) is not None)
menu = Z.CreateCuiMenu(TOOLS)
shiboken6.delete(menu)
check("deleted by shiboken6.delete", raises(RuntimeError, menu.actions) is not None)

# Icons in several sizes; a name the host has no icon for gives the null icon.
icon = Z.LoadZarnMultiResIcon("Common/Folder")
check("an icon owned by Python", isinstance(icon, QtGui.QIcon) and shiboken6.ownedByPython(icon) and not icon.isNull())
sizes = [(s.width(), s.height()) for s in pyqt(icon, PyQtGui.QIcon).availableSizes()]
check("icon sizes", sizes == [(16, 16), (24, 24), (32, 32), (48, 48)], repr(sizes))
check("the same icon by another writing", not Z.LoadZarnMultiResIcon("common\\folder.png").isNull())
for name in ["../../etc/passwd", "..", "Common/../Common/Folder", "", "\udc80", "no such icon"]:
    check("null icon for %r" % name, Z.LoadZarnMultiResIcon(name).isNull())
check("an icon's entry in a menu", not pyqt(Z.CreateCuiMenu(TOOLS), PyQtWidgets.QMenu).actions()[0].icon().isNull())

# Off the thread of the user interface: RuntimeError, and no widget made.
before = len(PyQtWidgets.QApplication.topLevelWidgets())
errors = []


def off_thread():
    for call in [lambda: Z.CreateCuiMenu(TOOLS), lambda: Z.CreateCuiMenuBar(BAR),
                 lambda: Z.LoadZarnMultiResIcon("Common/Folder")]:
        errors.append(raises(RuntimeError, call))
    errors.append(Z.CreateCuiMenu("{5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6C}"))


thread = threading.Thread(target=off_thread)
thread.start()
thread.join()
check("RuntimeError off the thread", all(e and "off the thread of the host's user interface" in e for e in errors[:3]),
      repr(errors))
check("no menu to make off the thread: None", errors[3] is None)
check("no widget made off the thread", len(PyQtWidgets.QApplication.topLevelWidgets()) == before)

# QIntList: the opaque container of a QList<int>.
ints = widgetglue.QIntList()
ints.push_back(2)
ints.append(3)
ints.push_front(1)
ints.prepend(0)
check("QIntList pushes", list(ints) == [0, 1, 2, 3] and len(ints) == 4)
ints.pop_back()
ints.removeFirst()
check("QIntList pops", list(ints) == [1, 2])
ints.removeLast()
ints.pop_front()
check("QIntList empty", len(ints) == 0 and raises(IndexError, ints.pop_back) is not None
      and raises(IndexError, ints.removeFirst) is not None)
ints.reserve(100)
check("QIntList reserve and capacity", ints.capacity() >= 100)
for v in [5, -7, 2**31 - 1]:
    ints.append(v)
ints[1] = 8
check("QIntList items", [ints[0], ints[1], ints[-1]] == [5, 8, 2**31 - 1] and raises(IndexError, lambda: ints[3]) is not None)
check("QIntList refuses", raises(TypeError, lambda: ints.append("1")) is not None
      and raises(OverflowError, lambda: ints.append(2**31)) is not None
      and raises(TypeError, lambda: ints.reserve("x")) is not None
      and raises(MemoryError, lambda: ints.reserve(2**62)) is not None
      and raises(TypeError, lambda: widgetglue.QIntList([1])) is not None)
view = ints.data()
view[0] = 6
check("QIntList data writes", ints[0] == 6 and view.format == "i" and view.tolist() == [6, 8, 2**31 - 1])
check("QIntList resizes not while viewed", raises(BufferError, lambda: ints.append(1)) is not None)
view.release()
constant = ints.constData()
check("QIntList constData reads only", constant.readonly and constant.tolist() == [6, 8, 2**31 - 1])
constant.release()
ints.clear()
check("QIntList clear", len(ints) == 0 and ints.data().tolist() == [])

print("widgetglue host checks: %(passed)d passed, %(failed)d failed" % results)
