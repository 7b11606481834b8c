/*
 * Runs script text from parse to result under the engine lock and keeps a record of each run.
 * ExecuteScript parses and runs the text inside an allocation frame, converts the last value to an
 * FPValue while that frame is open, and turns the exceptions it catches into an error text. That
 * text goes to the thread's output stream, which falls back to the_listener defined here, and to
 * the host log. The records sit in one static list shared by the whole process.
 */
#include "platform/ZARNScrpt/script.h"

#include "platform/ZARNScrpt/embedded_guard.h"
#include "platform/ZARNScrpt/interpreter.h"
#include "platform/zkernel/core.h"

#include <algorithm>
#include <cstdio>

ScriptListener the_listener;

// The text is kept whether or not echo is on; echo only adds a UTF-8 copy on standard error.
void ScriptListener::puts(const MCHAR* text) {
    const WStr piece(text);
    text_ += piece;
    if (echo_)
        std::fputs(piece.ToUTF8().c_str(), stderr);
}

ScopedZarnScriptEvaluationContext::ScopedZarnScriptEvaluationContext(bool) {}
ScopedZarnScriptEvaluationContext::~ScopedZarnScriptEvaluationContext() = default;

namespace ZarnScript {

namespace {

// A collection runs before a text when the heap has grown past twice what survived the last one.
constexpr std::size_t kMinCollectionHeap = 200000;

// The list is built on first use, so a script run during static initialization finds it ready.
std::vector<ExecutedScript>& Executed() {
    static std::vector<ExecutedScript> executed;
    return executed;
}

// With 150000 live after the last collection the limit is 300000; with 50000 live the floor of
// 200000 applies, so a small heap is not collected over and over.
void CollectIfGrown() {
    const std::size_t size = gc_heap_size();
    if (size > std::max(kMinCollectionHeap, 2 * gc_live_after_last_collection()))
        gc();
}

// The published form of a script value, its type taken from the value.
FPValue ResultOf(Value* v) {
    const ClassTag tag = v->tag;
    if (tag == &Integer_class)
        return FPValue::Int(v->to_int());
    if (tag == &Integer64_class || tag == &IntegerPtr_class) {
        const std::int64_t i = v->to_int64();
        // A 64-bit integer stays exact only inside the int range. 2147483649 is one of those that
        // go out as a float, which rounds it to 2147483648.
        if (i >= INT32_MIN && i <= INT32_MAX)
            return FPValue::Int(static_cast<int>(i));
        return FPValue::Float(static_cast<float>(i));
    }
    if (tag == &Float_class || tag == &Double_class)
        return FPValue::Float(v->to_float());
    if (tag == &Boolean_class)
        return FPValue::Bool(v->to_bool() != FALSE);
    if (tag == &String_class || tag == &Name_class)
        return FPValue::String(v->to_string());
    if (tag == &ZarnNode_class)
        return FPValue::Node(v->to_node());
    if (tag == &Point2Value_class)
        return FPValue::Point(v->to_point2());
    if (tag == &Point3Value_class)
        return FPValue::Point(v->to_point3());
    if (tag == &Point4Value_class)
        return FPValue::Point(v->to_point4());
    if (tag == &Array_class) {
        auto* array = static_cast<Array*>(v);
        std::vector<FPValue> items;
        for (int i = 0; i < array->size(); ++i)
            items.push_back(ResultOf((*array)[i]));
        // The element type comes from the first item alone, though each item keeps its own type.
        // It is read before the move empties the vector.
        const ParamType2 type = items.empty() ? TYPE_VOID : BaseType(items[0].type);
        return FPValue::Tab(type, std::move(items));
    }
    // A value of another class gives a default FPValue and no error, so the run still counts as
    // succeeded.
    return FPValue();
}

} // namespace

const std::vector<ExecutedScript>& ExecutedScripts() {
    return Executed();
}
void ClearExecutedScripts() {
    Executed().clear();
}

WStr StringLiteral(const WStr& text) {
    std::u16string out = u"\"";
    for (MCHAR c : text.str()) {
        switch (c) {
        case u'"':
            out += u"\\\"";
            break;
        // Without this case a text ending in a backslash would escape the closing quote, and the
        // literal would run on into the script after it.
        case u'\\':
            out += u"\\\\";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\t':
            out += u"\\t";
            break;
        default:
            out.push_back(c);
        }
    }
    return WStr(out + u"\"");
}

BOOL ExecuteScript(const MCHAR* text, ScriptSource source, BOOL quietErrors, FPValue* result,
                   BOOL logQuietErrors) {
    ExecutedScript record{WStr(text ? text : u""), source, false, WStr()};
    // Done before the run, because a run that fails does not assign the result.
    if (result)
        result->Free();
    ScopedEngineLock engine;
    ScopedEmbeddedSource embedded(source == ScriptSource::Embedded);
    ZarnScript_TLS* tls = init_thread_locals();
    if (tls->allocDepth == 0)
        CollectIfGrown();
    // What the text's calls hand back stays inside it.
    Value* const resultBefore = tls->current_result;
    try {
        ScopedAllocFrame frame;
        ScopedSaveCurrentFrames saved(tls);
        const auto program = Parse(record.text.str());
        Value* last = RunProgram(program);
        // The last value may belong to this allocation frame, so it is converted before the frame
        // closes at the end of the block.
        if (result)
            *result = ResultOf(last);
        // Set last, so an exception from the conversion above also makes the run a failure.
        record.succeeded = true;
    } catch (const ZarnScriptException& e) {
        record.error = e.Description();
    } catch (const ZarnSDK::Util::ZarnException& e) {
        record.error = WStr(e.GetMessage());
    } catch (const std::exception& e) {
        record.error = WStr(u"-- ") + WStr::FromUTF8(e.what());
    }
    // The catch blocks continue here, so the earlier result comes back after success and after a
    // caught error.
    tls->current_result = resultBefore;
    if (!record.succeeded) {
        if (!quietErrors)
            thread_output_stream()->puts(record.error + u"\n");
        // A quiet error is logged as a warning, not as an error; with logQuietErrors off as well,
        // it stays in the record only. The message is passed as an argument to the format, so
        // percent signs in it are harmless.
        Interface* core = GetCOREInterface();
        if (core && (!quietErrors || logQuietErrors))
            core->Log()->LogEntry(quietErrors ? SYSLOG_WARN : SYSLOG_ERROR, 0, u"ZarnScript", u"%s",
                                  record.error.data());
    }
    const bool succeeded = record.succeeded;
    // Records are added when a run ends, so a text run from inside another one stands before it in
    // the list.
    Executed().push_back(std::move(record));
    return succeeded ? TRUE : FALSE;
}

} // namespace ZarnScript

BOOL ExecuteZarnScriptScript(const MCHAR* text, ZarnScript::ScriptSource source, BOOL quietErrors,
                             FPValue* result, BOOL logQuietErrors) {
    return ZarnScript::ExecuteScript(text, source, quietErrors, result, logQuietErrors);
}
