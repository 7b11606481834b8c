/*
 * Turns the signature texts of bound functions into inspect.Signature objects and into the message
 * for a call with wrong arguments. Record files each text under the function's full name and links
 * matching method table entries to that name. GetSignature follows the link back from a built-in
 * function object to its texts, while setErrorAboutWrongArguments looks them up by name. Texts are
 * stored as given and parsed again at each use. FinishSignatureInitialization also installs the
 * __signature__ attribute, which serves types and modules alike.
 */
#include "platform/pyside6/shiboken6/signature.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Shiboken {

namespace {

struct Parsed {
    std::string function;                                        // "module.Type.function"
    std::vector<std::pair<std::string, std::string>> parameters; // name, C++ type (may be empty)
    std::string result;
};

// For example, "m.T.f(a:int,b)->bool" gives the function "m.T.f", the parameters ("a", "int") and
// ("b", ""), and the result "bool". Spaces are kept, and each comma between the parentheses ends a
// parameter, so a type written there must not contain one. Without a matching pair of parentheses
// just the function is filled in.
Parsed Parse(std::string_view text) {
    Parsed parsed;
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    parsed.function = std::string(text.substr(0, open));
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return parsed;
    std::string_view list = text.substr(open + 1, close - open - 1);
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        const size_t colon = item.find(':');
        parsed.parameters.emplace_back(std::string(item.substr(0, colon)),
                                       colon == std::string_view::npos ? ""
                                                                       : std::string(item.substr(colon + 1)));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    const size_t arrow = text.find("->", close);
    if (arrow != std::string_view::npos)
        parsed.result = std::string(text.substr(arrow + 2));
    return parsed;
}

// The name Python users read for a C++ type.
std::string PythonName(const std::string& cppType) {
    static const std::map<std::string, std::string> names = {
        {"QString", "str"}, {"int", "int"}, {"bool", "bool"}, {"double", "float"}, {"float", "float"}};
    const auto it = names.find(cppType);
    return it == names.end() ? cppType : it->second;
}

// The Python type of a C++ type name: a builtin, or a dotted name of a bound type; its text otherwise.
PyObject* Annotation(const std::string& cppType) {
    const std::string name = PythonName(cppType);
    // "a.b.C" imports "a.b" and takes "C" from it; a name without a dot, such as "float", is
    // looked up in builtins.
    const size_t dot = name.rfind('.');
    PyObject* owner = dot == std::string::npos ? PyImport_ImportModule("builtins")
                                               : PyImport_ImportModule(name.substr(0, dot).c_str());
    PyObject* type =
        owner ? PyObject_GetAttrString(owner, name.substr(dot == std::string::npos ? 0 : dot + 1).c_str())
              : nullptr;
    Py_XDECREF(owner);
    // An annotation that cannot be resolved must not spoil the whole signature: the error is
    // dropped and the name itself serves as a string.
    if (!type) {
        PyErr_Clear();
        return PyUnicode_FromString(name.c_str());
    }
    return type;
}

std::map<std::string, std::vector<std::string>>& Texts() {
    static std::map<std::string, std::vector<std::string>> texts;
    return texts;
}

// The key is the address of the method table entry, which a built-in function object also holds as
// m_ml, so the tables must outlive the functions made from them.
std::map<const PyMethodDef*, std::string>& Functions() {
    static std::map<const PyMethodDef*, std::string> functions;
    return functions;
}

void Record(const PyMethodDef* methods, const char* signatures[]) {
    for (const char** text = signatures; text && *text; ++text) {
        const Parsed parsed = Parse(*text);
        auto& texts = Texts()[parsed.function];
        if (std::find(texts.begin(), texts.end(), *text) == texts.end()) // a second start of the module
            texts.push_back(*text);
        // For a name without a dot, rfind gives npos, and npos + 1 wraps to 0, so the whole name
        // is used.
        const std::string shortName = parsed.function.substr(parsed.function.rfind('.') + 1);
        // Entries are matched by short name alone, so the table has to belong to the type or
        // module the texts describe. A null table still leaves the texts recorded for error
        // messages.
        for (const PyMethodDef* m = methods; m && m->ml_name; ++m) {
            if (shortName == m->ml_name)
                Functions()[m] = parsed.function;
        }
    }
}

// inspect.Signature of the function's first text.
PyObject* BuildSignature(const std::string& text) {
    const Parsed parsed = Parse(text);
    PyObject* inspect = PyImport_ImportModule("inspect");
    if (!inspect)
        return nullptr;
    PyObject* parameterType = PyObject_GetAttrString(inspect, "Parameter");
    PyObject* signatureType = PyObject_GetAttrString(inspect, "Signature");
    PyObject* kind = parameterType ? PyObject_GetAttrString(parameterType, "POSITIONAL_OR_KEYWORD") : nullptr;
    PyObject* parameters = PyList_New(0);
    PyObject* result = nullptr;
    bool ok = signatureType && kind && parameters;
    for (size_t i = 0; ok && i < parsed.parameters.size(); ++i) {
        const auto& [name, type] = parsed.parameters[i];
        PyObject* args = Py_BuildValue("(sO)", name.c_str(), kind);
        // The N format hands over the reference from Annotation, so it is not released here; a
        // null from Annotation makes Py_BuildValue fail. For "a:int" the call amounts to
        // Parameter("a", POSITIONAL_OR_KEYWORD, annotation=int).
        PyObject* kwargs =
            type.empty() ? PyDict_New() : Py_BuildValue("{sN}", "annotation", Annotation(type));
        PyObject* parameter = args && kwargs ? PyObject_Call(parameterType, args, kwargs) : nullptr;
        // PyList_Append takes its own reference, so the local one is released below on success as
        // well.
        ok = parameter && PyList_Append(parameters, parameter) == 0;
        Py_XDECREF(parameter);
        Py_XDECREF(kwargs);
        Py_XDECREF(args);
    }
    if (ok) {
        PyObject* args = PyTuple_Pack(1, parameters);
        PyObject* kwargs = parsed.result.empty()
                               ? PyDict_New()
                               : Py_BuildValue("{sN}", "return_annotation", Annotation(parsed.result));
        result = args && kwargs ? PyObject_Call(signatureType, args, kwargs) : nullptr;
        Py_XDECREF(kwargs);
        Py_XDECREF(args);
    }
    Py_XDECREF(parameters);
    Py_XDECREF(kind);
    Py_XDECREF(signatureType);
    Py_XDECREF(parameterType);
    Py_DECREF(inspect);
    return result;
}

// __signature__ of built-in functions: the bound ones have theirs, the others none.
PyObject* GetSignature(PyObject* function, void*) {
    const auto* f = reinterpret_cast<PyCFunctionObject*>(function);
    const auto it = Functions().find(f->m_ml);
    if (it == Functions().end())
        Py_RETURN_NONE;
    // front() has an element to return because Record stores a text before it links the function
    // to the name.
    return BuildSignature(Texts()[it->second].front());
}

// The descriptor keeps a pointer to this struct, so it needs static storage.
PyGetSetDef g_signatureGetSet = {"__signature__", GetSignature, nullptr, nullptr, nullptr};

void InstallSignatureAttribute() {
    PyObject* dict = PyCFunction_Type.tp_dict;
    // The type is shared by the whole interpreter, so a later module finds the attribute present
    // and leaves it.
    if (!dict || PyDict_GetItemString(dict, "__signature__"))
        return;
    PyObject* descriptor = PyDescr_NewGetSet(&PyCFunction_Type, &g_signatureGetSet);
    if (!descriptor || PyDict_SetItemString(dict, "__signature__", descriptor) < 0)
        PyErr_Clear();
    Py_XDECREF(descriptor);
    // The dictionary was changed directly, without the type's own attribute setter, so Python's
    // cached lookups have to be discarded here.
    PyType_Modified(&PyCFunction_Type);
}

} // namespace

int InitSignatureStrings(PyTypeObject* type, const char* signatures[]) {
    Record(static_cast<const PyMethodDef*>(PyType_GetSlot(type, Py_tp_methods)), signatures);
    if (PyErr_Occurred())
        return -1;
    return 0;
}

void FinishSignatureInitialization(PyObject* module, const char* signatures[]) {
    PyModuleDef* def = PyModule_GetDef(module);
    Record(def ? def->m_methods : nullptr, signatures);
    InstallSignatureAttribute();
}

void setErrorAboutWrongArguments(PyObject* args, const char* funcName) {
    std::string given;
    const bool tuple = args && PyTuple_Check(args);
    // args may be a tuple, a single object or null, which count as its size, 1 and 0. The tuple
    // (1, "x") is reported as "int, str".
    const Py_ssize_t count = !args ? 0 : tuple ? PyTuple_GET_SIZE(args) : 1;
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyObject* arg = tuple ? PyTuple_GET_ITEM(args, i) : args;
        given += (i ? ", " : "") + std::string(Py_TYPE(arg)->tp_name);
    }
    std::string message = "'" + std::string(funcName) + "' called with wrong argument types:\n  " + funcName +
                          "(" + given + ")\nSupported signatures:";
    // funcName has to be the full name used in the texts; an unknown one gets an empty list, and
    // the message then ends after its heading. "m.T.f(a:double,b)" is listed as "m.T.f(a: float,
    // b)", without any result type.
    for (const std::string& text : Texts()[funcName]) {
        const Parsed parsed = Parse(text);
        std::string parameters;
        for (const auto& [name, type] : parsed.parameters)
            parameters +=
                (parameters.empty() ? "" : ", ") + name + (type.empty() ? "" : ": " + PythonName(type));
        message += "\n  " + parsed.function + "(" + parameters + ")";
    }
    PyErr_SetString(PyExc_TypeError, message.c_str());
}

} // namespace Shiboken
