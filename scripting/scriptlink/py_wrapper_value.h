#pragma once
// Python objects as script values: a PyWrapperBase holds a Python object that has no script
// counterpart (a dictionary, a function, an instance, a list that was not converted, ...). ToPython
// gives the very object back. Its class tag is the fixed number 31.
//
// Script code calls it, reads and sets its attributes as properties (p.name_ finds the attribute
// `name`; p.count is its length), indexes it (a dictionary by its keys, anything else by script indices
// from 1), compares it, coerces a list or tuple `as Array` and prints it. Each operation takes the
// interpreter lock; a Python error in it becomes a script error carrying the Python traceback.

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
    BOOL _is_function() override;
    BOOL _has_case_sensitive_properties() override { return TRUE; }

    Value* apply(Value** arg_list, int count, void* call_context = nullptr) override;
    Value* apply_no_alloc_frame(Value** arg_list, int count, void* call_context = nullptr) override;

    // The text form: a str's own text, else str(object).
    const MCHAR* to_string() override;
    void sprin1(CharStream* s) override;

    Value* get_property(Value** arg_list, int count) override;
    Value* set_property(Value** arg_list, int count) override;
    Value* get_case_sensitive_property(Value** arg_list, int count, const MCHAR* name) override;
    Value* set_case_sensitive_property(Value** arg_list, int count, const MCHAR* name) override;

    Value* get_vf(Value** arg_list, int count) override;
    Value* put_vf(Value** arg_list, int count) override;
    Value* eq_vf(Value** arg_list, int count) override;
    Value* ne_vf(Value** arg_list, int count) override;
    Value* lt_vf(Value** arg_list, int count) override;
    Value* gt_vf(Value** arg_list, int count) override;
    Value* le_vf(Value** arg_list, int count) override;
    Value* ge_vf(Value** arg_list, int count) override;
    Value* coerce_vf(Value** arg_list, int count) override;

private:
    Value* Compare(Value** arg_list, int count, int op, const MCHAR* generic);
    // The Python key of a script index or key.
    PyObject* KeyOf(Value* k);

    PyObject* object_;
    PyObject* dict_ = nullptr;
    WStr text_;
};

// The PyWrapperBase of a value, or null.
inline PyWrapperBase* AsPyWrapper(Value* v) {
    return v && v->tag == internal_class_tag(PY_WRAPPER_TAG) ? static_cast<PyWrapperBase*>(v) : nullptr;
}

} // namespace scriptlink
