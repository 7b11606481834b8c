/*
 * Runs values through FromPython and ToPython and compares the outcome as text. FromPy evaluates a
 * Python expression and describes the script value it becomes; ToPy does the reverse and leaves
 * the object in __main__ as `converted`, where later checks can inspect it. Both turn a Python
 * error into a text starting with "error: ", so that failures can stand in the same tables as
 * results. The later tests call the conversions directly where identity, references or the pending
 * Python error matter.
 */
#include "scripting/scriptlink/tests/python_fixture.h"

#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/value.h"
#include "scripting/scriptlink/conversion.h"
#include "scripting/scriptlink/py_wrapper_value.h"
#include "scripting/scriptlink/python_errors.h"
#include "scripting/scriptlink/wrappers.h"

using namespace scriptlink_test;
using scriptlink::FromPython;
using scriptlink::ToPython;

namespace {

// In the order of FromPython's arguments. With these defaults a by-reference object is followed,
// and a list or tuple stays a wrapped Python object.
struct Flags {
    bool references = true, sequences = false, nested = true;
};

// The script value a Python expression converts to: its class and description, or the Python error.
std::string FromPy(const std::string& expression, Flags f = {}) {
    PyObject* object = Eval(expression);
    if (!object)
        return "<bad expression>";
    ScopedZarnScriptEvaluationContext context;
    Gil gil;
    std::string result;
    try {
        Value* v = FromPython(object, f.references, f.sequences, f.nested);
        // The class name goes in front because the description alone would not tell an Integer
        // from a wrapped int subclass: both print as 5.
        result = WStr(static_cast<ValueMetaClass*>(v->classOf_vf(nullptr, 0))->name()).ToUTF8() + " " +
                 v->Format().ToUTF8();
    } catch (scriptlink::PythonErrorAlreadySet&) {
        PyObject *type, *value, *tb;
        // Fetching also clears the pending error, which would otherwise leak into the next Python
        // call. The three references now belong to this function and are released below.
        PyErr_Fetch(&type, &value, &tb);
        PyObject* text = PyObject_Str(value);
        result = std::string("error: ") + reinterpret_cast<PyTypeObject*>(type)->tp_name + ": " +
                 (text ? PyUnicode_AsUTF8(text) : "?");
        Py_XDECREF(text);
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(tb);
    }
    Py_DECREF(object);
    return result;
}

// The Python object a script value converts to, stored as `converted` in __main__; its repr.
std::string ToPy(Value* v, bool unroll, bool unrollNested) {
    // Takes only the GIL; the caller must already have a ScopedZarnScriptEvaluationContext open.
    Gil gil;
    try {
        PyObject* o = ToPython(v, unroll, unrollNested);
        // The dictionary adds its own reference, so `converted` outlives the release of o below
        // and lasts until the next successful ToPy.
        PyDict_SetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), "converted", o);
        PyObject* repr = PyObject_Repr(o);
        std::string text = PyUnicode_AsUTF8(repr);
        Py_DECREF(repr);
        Py_DECREF(o);
        return text;
    } catch (scriptlink::PythonErrorAlreadySet&) {
        PyObject *type, *value, *tb;
        PyErr_Fetch(&type, &value, &tb);
        const std::string name = reinterpret_cast<PyTypeObject*>(type)->tp_name;
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(tb);
        return "error: " + name;
    }
}

// The parentheses let a text of several expressions, such as "a = #(1); a[2] = a; a", yield its
// last one. The result sits in the global __value, which the next call overwrites, so a caller
// that needs it longer has to hold it itself.
Value* ScriptValue(const std::u16string& text) {
    ExecuteZarnScriptScript((u"__value = (" + text + u")").c_str(), ZarnScript::ScriptSource::Dynamic, TRUE,
                            nullptr, FALSE);
    return GetGlobalValue(u"__value");
}

} // namespace

// An int takes the narrowest class that fits: 2**31 - 1 is an Integer, 2**31 an Integer64, and
// 2**63 an OverflowError instead of a wrapped value. The match is on the exact type, so instances
// of the subclasses made here stay wrapped Python objects.
TEST(FromPython, TakesExactTypesAndTheirRanges) {
    Exec("class Int(int): pass\nclass Str(str): pass\nclass Float(float): pass");
    const struct {
        const char* python;
        const char* script;
    } cases[] = {
        {"2**31 - 1", "Integer 2147483647"},
        {"2**31", "Integer64 2147483648L"},
        {"-2**31", "Integer -2147483648"},
        {"-2**31 - 1", "Integer64 -2147483649L"},
        {"2**63 - 1", "Integer64 9223372036854775807L"},
        {"-2**63", "Integer64 -9223372036854775808L"},
        {"2**63", "error: OverflowError: Python int too large to convert to a ZarnScript Integer64"},
        {"-2**63 - 1", "error: OverflowError: Python int too large to convert to a ZarnScript Integer64"},
        {"2**200", "error: OverflowError: Python int too large to convert to a ZarnScript Integer64"},
        {"True", "BooleanClass true"},
        {"False", "BooleanClass false"},
        {"0.1", "Double 0.1"},
        {"1e308 * 10", "Double inf"},
        {"float('nan')", "Double nan"},
        {"-0.0", "Double -0.0"},
        {"'text'", "String \"text\""},
        {"'a\\0b'", "error: ValueError: embedded null character"},
        {"None", "UndefinedClass undefined"},
        {"Int(5)", "PyWrapperBase 5"},
        {"Str('s')", "PyWrapperBase s"},
        {"Float(1.5)", "PyWrapperBase 1.5"},
        {"{'a': 1}", "PyWrapperBase {'a': 1}"},
        {"[1, 2]", "PyWrapperBase [1, 2]"},
        {"(1,)", "PyWrapperBase (1,)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FromPy(c.python), c.script) << c.python;
}

TEST(FromPython, ConvertsSequencesAsTheFlagsSay) {
    // The flags are references, sequences and nested. For [1, [2, 3]], sequences alone converts
    // the outer list and leaves the inner one wrapped, adding nested gives #(1, #(2, 3)), and
    // nested without sequences changes nothing.
    const struct {
        const char* python;
        Flags flags;
        const char* script;
    } cases[] = {
        {"[1, [2, 3]]", {true, true, false}, "Array #(1, [2, 3])"},
        {"[1, [2, 3]]", {true, true, true}, "Array #(1, #(2, 3))"},
        {"(1, (2, [3, (4,)]))", {true, true, true}, "Array #(1, #(2, #(3, #(4))))"},
        {"[1, [2, 3]]", {true, false, true}, "PyWrapperBase [1, [2, 3]]"},
        {"[]", {true, true, true}, "Array #()"},
        {"[None, 'x', 2**40]", {false, true, true}, "Array #(undefined, \"x\", 1099511627776L)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FromPy(c.python, c.flags), c.script) << c.python;
    // Only the innermost failure matters: nothing half-converted is left.
    EXPECT_EQ(FromPy("[1, [2, 2**70]]", {true, true, true}),
              "error: OverflowError: Python int too large to convert to a ZarnScript Integer64");
    // The list contains itself, so a nested conversion can never reach the bottom and has to end
    // in Python's RecursionError. Converting one level stops at the inner reference, which stays
    // wrapped and prints the way Python prints a cycle.
    Exec("loop = [1]\nloop.append(loop)");
    EXPECT_EQ(FromPy("loop", {true, true, true}).substr(0, 21), "error: RecursionError");
    EXPECT_EQ(FromPy("loop", {true, true, false}), "Array #(1, [1, [...]])");
}

TEST(FromPython, FollowsTheByReferenceProtocolExactly) {
    // Near misses for the protocol: the attribute under another class name, the class name without
    // the attribute, a __getattr__ that raises KeyError, and a _nativePointer that is no wrapper.
    // Each must end as a plain wrapped object with no error raised.
    Exec("from pyzrs import ZarnScriptByReference, ZarnScriptReference\n"
         "from pyzrs.scriptlink import runtime\n"
         "class ZarnScriptByReferenceLike:\n    _byrefObject = 5\n"
         "class NoAttribute: pass\nNoAttribute.__name__ = 'ZarnScriptByReference'\n"
         "class Raising:\n    def __getattr__(self, name): raise KeyError(name)\n"
         "class Pointer:\n    _nativePointer = 7\n");
    EXPECT_EQ(FromPy("ZarnScriptByReference(5)"), "ThunkReference &5");
    // The content of a reference is converted in depth even though the sequences flag is off here.
    EXPECT_EQ(FromPy("ZarnScriptByReference([1, [2]])"), "ThunkReference &#(1, #(2))");
    // With references off even the real class is only wrapped. Just the first 14 characters,
    // "PyWrapperBase ", are compared, since the rest is the object's own repr.
    EXPECT_EQ(FromPy("ZarnScriptByReference(5)", {false, false, true}).substr(0, 14), "PyWrapperBase ");
    EXPECT_EQ(FromPy("ZarnScriptByReferenceLike()").substr(0, 14), "PyWrapperBase ");
    EXPECT_EQ(FromPy("NoAttribute()").substr(0, 14), "PyWrapperBase ");
    EXPECT_EQ(FromPy("Raising()").substr(0, 14), "PyWrapperBase ");
    EXPECT_EQ(FromPy("Pointer()").substr(0, 14), "PyWrapperBase ");

    // A reference to a wrapped variable is that very variable.
    Script(u"target = [1, 2, 3]");
    // ref keeps the link to the variable and becomes a reference to it, while native, whose
    // _nativePointer is a wrapper, converts to the value found there.
    Exec("ref = ZarnScriptReference(runtime.target)\nclass Native: pass\nnative = Native()\n"
         "native._nativePointer = runtime.target");
    EXPECT_EQ(FromPy("ref"), "ThunkReference &target");
    EXPECT_EQ(FromPy("native"), "Point3 [1.0,2.0,3.0]");
    Script(u"fn setTo &out v = (out = v); 0");
    ScopedZarnScriptEvaluationContext context;
    Gil gil;
    PyObject* ref = Eval("ref");
    // Passing the converted reference to an &out parameter proves that it is the variable itself:
    // the assignment inside setTo must show up in target as 9.
    Value* args[2] = {FromPython(ref, true, true, true), Integer::intern(9)};
    Py_DECREF(ref);
    GetGlobalValue(u"setTo")->apply(args, 2);
    EXPECT_EQ(Script(u"target"), "9");
}

TEST(ToPython, CopiesScalarsAndWrapsTheRest) {
    ScopedZarnScriptEvaluationContext context;
    // The single-precision 0.1f shows its digits as a double, 0.10000000149011612. ok counts as
    // True, and undefined, unsupplied and a null pointer all give None.
    const struct {
        Value* value;
        const char* python;
    } cases[] = {
        {Integer::intern(-2147483647 - 1), "-2147483648"},
        {Integer64::intern(INT64_MIN), "-9223372036854775808"},
        {IntegerPtr::intern(INTPTR_MAX), "9223372036854775807"},
        {Float::intern(0.1f), "0.10000000149011612"},
        {Double::intern(0.1), "0.1"},
        {Double::intern(-0.0), "-0.0"},
        {&true_value, "True"},
        {&ok, "True"},
        {&false_value, "False"},
        {&undefined, "None"},
        {&unsupplied, "None"},
        {nullptr, "None"},
        {new String(std::u16string(u"a\xD800z")), "'a\\ud800z'"},            // a lone surrogate stays
        {new String(std::u16string(u"\xD83D\xDE00")), "'\xF0\x9F\x98\x80'"}, // a pair is one code point
        {new String(u"caf\u00e9"), "'café'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToPy(c.value, false, true), c.python) << (c.value ? c.value->Format().ToUTF8() : "null");
    // `converted` still holds the last case, whose four characters would be five bytes in UTF-8,
    // so the length counts code points.
    EXPECT_EQ(Repr("[type(converted) is str, len(converted)]"), "[True, 4]");
    // Index 13 is the surrogate pair; a case inserted before it shifts the index. D83D DE00
    // combines to U+1F600, which is 128512.
    ToPy(cases[13].value, false, true);
    EXPECT_EQ(Repr("[len(converted), ord(converted)]"), "[1, 128512]");
    // Text goes there and back unchanged, surrogates and all.
    for (const char* text : {"'a\\ud800z'", "'\\U0001f600\\udfff'", "''", "'\\uffff'"}) {
        Exec(std::string("original = ") + text +
             "\nfrom pyzrs.scriptlink import runtime\nruntime.text = original");
        EXPECT_EQ(Repr("runtime.text == original"), "True") << text;
    }
}

TEST(ToPython, UnrollsArraysAsDeepAsAsked) {
    ScopedZarnScriptEvaluationContext context;
    ValueLocals<1> held;
    // The arguments after the value are unroll and unrollNested. With unroll alone the outer array
    // becomes a list and #(2, #(3)) a wrapper inside it; with both, all levels become lists;
    // unrollNested alone has no effect.
    held[0] = ScriptValue(u"#(1, \"s\", #(2, #(3)))");
    // A wrapper's repr is <class<text>>.
    EXPECT_EQ(ToPy(held[0], true, false), "[1, 's', <Array<#(2, #(3))>>]");
    EXPECT_EQ(ToPy(held[0], true, true), "[1, 's', [2, [3]]]");
    EXPECT_EQ(ToPy(held[0], false, true), "<Array<#(1, \"s\", #(2, #(3)))>>");
    // Bit arrays and modifier arrays stay wrapped even with both flags on.
    EXPECT_EQ(ToPy(new BitArrayValue, true, true), "<BitArray<#{}>>");
    EXPECT_EQ(ToPy(new ZarnModifierArray(nullptr), true, true), "<ZarnModifierArray<#()>>");
    EXPECT_EQ(Repr("type(converted).__name__"), "'ZRSWrapperBase'");
    // The second item is the array itself. Full unrolling recurses until Python's limit raises the
    // error, while one level gives a wrapper, whose text cuts the cycle short with #(...).
    held[0] = ScriptValue(u"a = #(1); a[2] = a; a");
    EXPECT_EQ(ToPy(held[0], true, true), "error: RecursionError");
    EXPECT_EQ(ToPy(held[0], true, false), "[1, <Array<#(1, #(...))>>]");
}

TEST(ToPython, OtherCollectionsUnrollByCountAndItems) {
    // A collection of its own kind: items 1 to count through "get".
    class Squares : public Value {
    public:
        BOOL _is_collection() override { return TRUE; }
        // Answers the count with 3 and leaves other properties to the base class. The conversion
        // reads it first and then asks get_vf for 1, 2 and 3, which gives 1, 4 and 9.
        Value* get_property(Value** arg_list, int count) override {
            return same_name(arg_list[0], n_count) ? Integer::intern(3)
                                                   : Value::get_property(arg_list, count);
        }
        Value* get_vf(Value** arg_list, int) override {
            const int i = arg_list[0]->to_int();
            return Integer::intern(i * i);
        }
    };
    ScopedZarnScriptEvaluationContext context;
    EXPECT_EQ(ToPy(new Squares, true, true), "[1, 4, 9]");
    // Squares defines no class of its own, so its wrapper reports the base class Value.
    EXPECT_EQ(ToPy(new Squares, false, true), "<Value<<Value>>>");
}

TEST(ToPython, ThunksGiveTheirValueAndWrappersFollowThem) {
    Script(u"holdsFive = 5; holdsPoint = [1, 2, 3]");
    ScopedZarnScriptEvaluationContext context;
    // globals->get answers the variable and not its content, as the ASSERT below confirms. A
    // scalar is read out of it at once, but a wrapper keeps the variable.
    Value* five = globals->get(Name::intern(u"holdsFive"));
    Value* point = globals->get(Name::intern(u"holdsPoint"));
    ASSERT_TRUE(five->_is_thunk());
    EXPECT_EQ(ToPy(five, false, true), "5");
    Gil gil;
    PyObject* wrapper = ToPython(point, false, true);
    EXPECT_EQ(scriptlink::WrappedValue(wrapper), point) << "the wrapper keeps the variable, not its value";
    Script(u"holdsPoint = [4, 5, 6]");
    // The wrapper was made while the variable held [1, 2, 3]; converting it back reads the
    // variable anew and finds the later point.
    EXPECT_EQ(FromPython(wrapper, true, false, true)->Format(), WStr(u"[4.0,5.0,6.0]"));
    Py_DECREF(wrapper);
}

TEST(Conversion, ThereAndBackGivesTheSameObject) {
    Exec("from pyzrs.scriptlink import runtime\nthings = [{'a': 1}, object(), len, 2**40, 'text', 1.5, None, "
         "True]\n"
         "def there_and_back(t):\n    runtime.one = t\n    return runtime.one\n");
    // Identity fails for 2**40, 'text' and 1.5, which are copied into script values and come back
    // as new objects. The dict, the object and the function are wrapped and return as themselves,
    // and None and True are singletons.
    EXPECT_EQ(Repr("[there_and_back(t) is t for t in things]"),
              "[True, True, True, False, False, False, True, True]");
    EXPECT_EQ(Repr("[there_and_back(t) == t and type(there_and_back(t)) is type(t) for t in things]"),
              "[True, True, True, True, True, True, True, True]");
    EXPECT_EQ(Repr("there_and_back(things) is things"), "True");
    ScopedZarnScriptEvaluationContext context;
    Gil gil;
    ValueLocals<1> held;
    held[0] = new Point3Value(Point3(1, 2, 3));
    PyObject* wrapper = ToPython(held[0], true, true);
    // Unwrapping gives back the very pointer that was wrapped, with no copy made in either
    // direction.
    EXPECT_EQ(FromPython(wrapper, true, true, true), held[0]);
    PyObject* object = Eval("things[0]");
    Value* wrapped = FromPython(object, true, true, true);
    ASSERT_NE(scriptlink::AsPyWrapper(wrapped), nullptr);
    PyObject* back = ToPython(wrapped, true, false);
    // A wrapped Python object is not wrapped a second time: ToPython answers the object itself
    // with a reference of its own, released below.
    EXPECT_EQ(back, object);
    Py_DECREF(back);
    Py_DECREF(object);
    Py_DECREF(wrapper);
}

TEST(Conversion, TracebacksAreFormattedAsPythonFormatsThem) {
    Exec("import traceback\n"
         "def inner(): raise ValueError('deep')\n"
         "def outer(): inner()\n");
    Gil gil;
    PyObject* outer = Eval("outer");
    ASSERT_NE(outer, nullptr);
    // The call fails and leaves its error pending, which is the input for the steps that follow.
    EXPECT_EQ(PyObject_CallNoArgs(outer), nullptr);
    // false leaves the error set, as the ASSERT checks, while true clears it. The order matters,
    // because the error is needed again for the comparison.
    const WStr kept = scriptlink::PythonExceptionTraceback(false);
    ASSERT_TRUE(PyErr_Occurred());
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    // A fetched value may not be an exception instance yet, and format_exception needs one.
    PyErr_NormalizeException(&type, &value, &tb);
    PyObject* module = PyImport_ImportModule("traceback");
    PyObject* lines = PyObject_CallMethod(module, "format_exception", "OOO", type, value, tb ? tb : Py_None);
    PyObject* expected = PyUnicode_Join(PyUnicode_FromString(""), lines);
    EXPECT_EQ(kept.ToUTF8(), PyUnicode_AsUTF8(expected));
    EXPECT_NE(kept.ToUTF8().find("in inner"), std::string::npos);
    // Restore takes over the three references, so they are not released here, and the error is
    // pending again for the next call.
    PyErr_Restore(type, value, tb);
    EXPECT_EQ(scriptlink::PythonExceptionTraceback(true), kept);
    EXPECT_FALSE(PyErr_Occurred());
    EXPECT_EQ(scriptlink::PythonExceptionTraceback(true).ToUTF8(),
              "PythonExceptionTraceback called, but no exception set");
    // An error raised without a value is formatted as its type.
    PyErr_SetNone(PyExc_KeyError);
    EXPECT_EQ(scriptlink::PythonExceptionTraceback(true).ToUTF8(), "KeyError\n");
    Py_DECREF(expected);
    Py_DECREF(lines);
    Py_DECREF(module);
    Py_DECREF(outer);
}
