// PySide6.QtCore: QObject, and the converters of QString and QVariant.

#include "platform/pyside6/QtCore/pyside6_qtcore_python.h"
#include "platform/pyside6/pyside/qobject_type.h"
#include "platform/pyside6/shiboken6/sbkmodule.h"
#include "platform/pyside6/shiboken6/sbkobject.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QSysInfo>
#include <QVariant>

#include <climits>

namespace {

// Converts values between Python and Qt and exposes QObject as a Python type. Each converter pairs
// a check, which returns a conversion function or null without converting anything, with the
// conversion itself, which returns nothing and reports failure only through the Python error
// indicator. The QVariant converter walks nested lists and dicts recursively and uses the QString
// functions for its text and keys. Module start creates the type and the converters, stores them
// in these two static tables, then publishes the tables for other modules.
PyTypeObject* g_types[SBK_QtCore_IDX_COUNT] = {};
SbkConverter* g_converters[SBK_QtCore_CONVERTERS_IDX_COUNT] = {};

// --- QString ---

PyObject* QStringToPython(const void* cppIn) {
    const QString& text = *static_cast<const QString*>(cppIn);
    // An explicit order, -1 for little and 1 for big endian, makes the decoder keep a leading
    // U+FEFF as text; with 0 it would be consumed as a byte order mark.
    int order = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? -1 : 1;
    // Lone surrogates stay what they are.
    return PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2,
                                 "surrogatepass", &order);
}

void PythonToQString(PyObject* pyIn, void* cppOut) {
    QString& text = *static_cast<QString*>(cppOut);
    if (pyIn == Py_None) {
        text = QString();
        return;
    }
    // The codec is named with its byte order because plain "utf-16" would put a byte order mark in
    // front of the text.
    PyObject* units = PyUnicode_AsEncodedString(
        pyIn, QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "utf-16-le" : "utf-16-be", "surrogatepass");
    if (!units)
        return;
    // The size is in bytes and fromUtf16 counts 16-bit units: "ab" encodes to 4 bytes, so 2 units.
    // The text is copied, so the bytes object can be released afterwards.
    text = QString::fromUtf16(reinterpret_cast<const char16_t*>(PyBytes_AS_STRING(units)),
                              PyBytes_GET_SIZE(units) / 2);
    Py_DECREF(units);
}

PythonToCppFunc IsQStringConvertible(PyObject* pyIn) {
    return PyUnicode_Check(pyIn) || pyIn == Py_None ? PythonToQString : nullptr;
}

// --- QVariant ---

constexpr int kMaxNesting = 100;

// Looks at types only, so an int of any size passes here and its range is tested in ToVariant. The
// depth limit also ends the walk through a list that contains itself. A number inside 100 lists
// sits at depth 100 and passes; inside 101 it is refused.
bool Convertible(PyObject* pyIn, int depth) {
    if (depth > kMaxNesting)
        return false;
    if (pyIn == Py_None || PyBool_Check(pyIn) || PyLong_Check(pyIn) || PyFloat_Check(pyIn) ||
        PyUnicode_Check(pyIn))
        return true;
    if (PyList_Check(pyIn) || PyTuple_Check(pyIn)) {
        for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(pyIn); ++i) {
            if (!Convertible(PySequence_Fast_ITEMS(pyIn)[i], depth + 1))
                return false;
        }
        return true;
    }
    if (PyDict_Check(pyIn)) {
        PyObject *key, *value;
        Py_ssize_t pos = 0;
        while (PyDict_Next(pyIn, &pos, &key, &value)) {
            if (!PyUnicode_Check(key) || !Convertible(value, depth + 1))
                return false;
        }
        return true;
    }
    return false;
}

// False with a Python error.
bool ToVariant(PyObject* pyIn, QVariant& out) {
    // Does not count depth itself and relies on Convertible having accepted the value first. It
    // must start with no Python error pending, since the final check would take an old one for its
    // own failure.
    if (pyIn == Py_None) {
        out = QVariant();
    } else if (PyBool_Check(pyIn)) {
        // bool is a subclass of int in Python, so this test has to come before PyLong_Check or
        // True would arrive as the number 1.
        out = QVariant(pyIn == Py_True);
    } else if (PyLong_Check(pyIn)) {
        int overflow = 0;
        const long long value = PyLong_AsLongLongAndOverflow(pyIn, &overflow);
        if (overflow) {
            PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to a QVariant");
            return false;
        }
        // The smallest fitting type is chosen: 2147483647 is stored as int, 2147483648 as
        // qlonglong. 2**63 has already failed above with OverflowError.
        out = value >= INT_MIN && value <= INT_MAX ? QVariant(int(value)) : QVariant(qlonglong(value));
    } else if (PyFloat_Check(pyIn)) {
        out = QVariant(PyFloat_AS_DOUBLE(pyIn));
    } else if (PyUnicode_Check(pyIn)) {
        QString text;
        PythonToQString(pyIn, &text);
        out = QVariant(text);
    } else if (PyDict_Check(pyIn)) {
        QVariantMap map;
        PyObject *key, *value;
        Py_ssize_t pos = 0;
        while (PyDict_Next(pyIn, &pos, &key, &value)) {
            QString name;
            PythonToQString(key, &name);
            // PythonToQString returns nothing, so a failed key shows only in the error indicator.
            // The value is converted straight into its map entry; on failure the local map is
            // dropped and out keeps its old value.
            if (PyErr_Occurred() || !ToVariant(value, map[name]))
                return false;
        }
        out = QVariant(map);
    } else if (PyList_Check(pyIn) || PyTuple_Check(pyIn)) {
        QVariantList list;
        for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(pyIn); ++i) {
            // An empty element is added first so that the recursive call can fill it in place.
            // Tuples take this path too and therefore come back to Python as lists.
            list.append(QVariant());
            if (!ToVariant(PySequence_Fast_ITEMS(pyIn)[i], list.back()))
                return false;
        }
        out = QVariant(list);
    } else {
        PyErr_Format(PyExc_TypeError, "'%s' does not convert to a QVariant", Py_TYPE(pyIn)->tp_name);
        return false;
    }
    // Catches a failed string conversion, which has no return value of its own.
    return !PyErr_Occurred();
}

void PythonToQVariant(PyObject* pyIn, void* cppOut) {
    ToVariant(pyIn, *static_cast<QVariant*>(cppOut));
}

PythonToCppFunc IsQVariantConvertible(PyObject* pyIn) {
    return Convertible(pyIn, 0) ? PythonToQVariant : nullptr;
}

PyObject* QVariantToPython(const void* cppIn);

PyObject* ListToPython(const QVariantList& list) {
    PyObject* result = PyList_New(list.size());
    for (qsizetype i = 0; result && i < list.size(); ++i) {
        PyObject* item = QVariantToPython(&list[i]);
        if (!item) {
            Py_CLEAR(result);
            break;
        }
        // PyList_SET_ITEM takes over the reference to item, so it is not released here.
        PyList_SET_ITEM(result, i, item);
    }
    return result;
}

PyObject* QVariantToPython(const void* cppIn) {
    const QVariant& v = *static_cast<const QVariant*>(cppIn);
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        Py_RETURN_NONE;
    case QMetaType::Bool:
        return PyBool_FromLong(v.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return PyLong_FromLongLong(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return PyLong_FromUnsignedLongLong(v.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return PyFloat_FromDouble(v.toDouble());
    case QMetaType::QString: {
        const QString text = v.toString();
        return QStringToPython(&text);
    }
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString& s : v.toStringList())
            list.append(s);
        return ListToPython(list);
    }
    case QMetaType::QVariantList:
        return ListToPython(v.toList());
    case QMetaType::QVariantMap: {
        const QVariantMap map = v.toMap();
        PyObject* dict = PyDict_New();
        // QVariantMap is sorted by key, so the dict is filled in key order: {"b": 1, "a": 2}
        // returns as {"a": 2, "b": 1}. Clearing dict on an error ends the loop and makes the
        // result null.
        for (auto it = map.cbegin(); dict && it != map.cend(); ++it) {
            PyObject* key = QStringToPython(&it.key());
            PyObject* value = key ? QVariantToPython(&it.value()) : nullptr;
            if (!value || PyDict_SetItem(dict, key, value) < 0)
                Py_CLEAR(dict);
            // PyDict_SetItem takes references of its own, so both are released here on success and
            // failure alike.
            Py_XDECREF(value);
            Py_XDECREF(key);
        }
        return dict;
    }
    default:
        PyErr_Format(PyExc_TypeError, "a QVariant holding %s has no Python value here", v.typeName());
        return nullptr;
    }
}

// --- QObject ---

PyObject* QObject_objectName(PyObject* self, PyObject*) {
    QObject* object = PySide::cppSelf<QObject>(self, g_types[SBK_QOBJECT_IDX]);
    if (!object)
        return nullptr;
    const QString name = object->objectName();
    return QStringToPython(&name);
}

PyMethodDef g_qobjectMethods[] = {
    {"objectName", QObject_objectName, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
PyType_Slot g_qobjectSlots[] = {{Py_tp_methods, g_qobjectMethods}, {0, nullptr}};
// A basic size of 0 inherits the instance size of the base type, and Py_TPFLAGS_BASETYPE lets
// Python classes derive from QObject.
PyType_Spec g_qobjectSpec = {"PySide6.QtCore.QObject", 0, 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
                             g_qobjectSlots};

// The size of -1 tells Python that the module keeps its state in globals, here the static tables,
// and so does not support sub-interpreters.
PyModuleDef g_module = {
    PyModuleDef_HEAD_INIT, "QtCore", "Qt's core classes.", -1, nullptr, nullptr, nullptr, nullptr, nullptr};

} // namespace

PyMODINIT_FUNC PyInit_QtCore() {
    if (!Shiboken::init())
        return nullptr;
    PyObject* module = PyModule_Create(&g_module);
    if (!module)
        return nullptr;
    PyTypeObject* qobject =
        PySide::QObjectType<QObject>::introduce(module, "QObject", "QObject*", &g_qobjectSpec, nullptr);
    if (!qobject) {
        Py_DECREF(module);
        return nullptr;
    }
    g_types[SBK_QOBJECT_IDX] = qobject;

    SbkConverter* qstring = Shiboken::Conversions::createConverter(&PyUnicode_Type, QStringToPython);
    Shiboken::Conversions::addPythonToCppValueConversion(qstring, PythonToQString, IsQStringConvertible);
    Shiboken::Conversions::registerConverterName(qstring, "QString");
    g_converters[SBK_QSTRING_IDX] = qstring;
    // No Python type is given, unlike for QString, because a QVariant may become None, a bool, a
    // number, a str, a list or a dict.
    SbkConverter* qvariant = Shiboken::Conversions::createConverter(nullptr, QVariantToPython);
    Shiboken::Conversions::addPythonToCppValueConversion(qvariant, PythonToQVariant, IsQVariantConvertible);
    Shiboken::Conversions::registerConverterName(qvariant, "QVariant");
    g_converters[SBK_QVARIANT_IDX] = qvariant;

    // This module sets its own pair directly, where others get theirs through importTables.
    SbkPySide6_QtCoreTypes = g_types;
    SbkPySide6_QtCoreTypeConverters = g_converters;
    if (!Shiboken::Module::registerTables(module, g_types, g_converters)) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
