#pragma once
// Python objects as script values: a PyWrapperBase holds a Python object that has no script
// counterpart (a dictionary, a function, an instance, a list that was not converted, ...). ToPython
// gives the very object back. Its class tag is the fixed number 31.

#include "platform/ZARNScrpt/value_core.h"
#include "scripting/scriptlink/python_api.h"

namespace scriptlink {

inline constexpr int PY_WRAPPER_TAG = 31;

extern ValueMetaClass PyWrapperBaseClass;

class PyWrapperBase : public Value {
public:
    // Takes a new reference to the object, under the interpreter lock.
    explicit PyWrapperBase(PyObject* object);
    // Gives the references back under the interpreter lock, unless Python has ended.
    ~PyWrapperBase() override;

    PyObject* object() const { return object_; }

    BOOL is_kind_of(ValueMetaClass* c) override;
    Value* classOf_vf(Value** arg_list, int count) override;
    Value* superClassOf_vf(Value** arg_list, int count) override;
    Value* isKindOf_vf(Value** arg_list, int count) override;
    // The text form: a str's own text, else str(object).
    const MCHAR* to_string() override;
    void sprin1(CharStream* s) override;

private:
    PyObject* object_;
    PyObject* dict_ = nullptr;
    WStr text_;
};

// The PyWrapperBase of a value, or null.
inline PyWrapperBase* AsPyWrapper(Value* v) {
    return v && v->tag == internal_class_tag(PY_WRAPPER_TAG) ? static_cast<PyWrapperBase*>(v) : nullptr;
}

} // namespace scriptlink
