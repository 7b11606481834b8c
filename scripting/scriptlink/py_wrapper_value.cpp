#include "scripting/scriptlink/py_wrapper_value.h"

#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/streams.h"
#include "scripting/scriptlink/gil_guard.h"
#include "scripting/scriptlink/text.h"

namespace scriptlink {

ValueMetaClass PyWrapperBaseClass(u"PyWrapperBase");

PyWrapperBase::PyWrapperBase(PyObject* object) : Value(internal_class_tag(PY_WRAPPER_TAG)), object_(object) {
    GilGuard gil;
    Py_XINCREF(object_);
}

PyWrapperBase::~PyWrapperBase() {
    if (!Py_IsInitialized())
        return;
    GilGuard gil;
    Py_CLEAR(object_);
    Py_CLEAR(dict_);
}

BOOL PyWrapperBase::is_kind_of(ValueMetaClass* c) {
    return c == &PyWrapperBaseClass || Value::is_kind_of(c);
}

Value* PyWrapperBase::classOf_vf(Value**, int count) {
    if (count != 0)
        throw ArgCountError(u"classOf", 1, count + 1);
    return &PyWrapperBaseClass;
}

Value* PyWrapperBase::superClassOf_vf(Value**, int count) {
    if (count != 0)
        throw ArgCountError(u"superClassOf", 1, count + 1);
    return &Value_class;
}

Value* PyWrapperBase::isKindOf_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"isKindOf", 2, count + 1);
    return arg_list[0] == &PyWrapperBaseClass ? &true_value : Value::isKindOf_vf(arg_list, count);
}

const MCHAR* PyWrapperBase::to_string() {
    GilGuard gil;
    PyObject* str = nullptr;
    if (object_ && PyUnicode_Check(object_)) {
        str = object_;
        Py_INCREF(str);
    } else if (object_) {
        if (PyObject* s = PyObject_Str(object_)) {
            str = PyUnicode_FromObject(s);
            Py_DECREF(s);
        }
    }
    if (!str || !Utf16FromPyString(str, text_)) {
        PyErr_Clear();
        text_ = WStr(u"<Error getting string representation>");
    }
    Py_XDECREF(str);
    return text_.data();
}

void PyWrapperBase::sprin1(CharStream* s) {
    s->puts(to_string());
}

} // namespace scriptlink
