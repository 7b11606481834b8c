/*
 * Builds the texts of script errors and reports them. The constructors format the values they are
 * given into the message at once. A source position is kept apart from that message and added by
 * Description(), which both sprin1 and ProcessZarnScriptException use. A per-thread switch, set by
 * ScopedZRSCallstackCaptureDisable, stops positions from being recorded.
 */
#include "platform/ZARNScrpt/exceptions.h"

#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/thread_locals.h"
#include "platform/ZARNScrpt/value_core.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/prompts.h"

namespace {

WStr Described(Value* v) {
    return v ? v->Format() : WStr(u"undefined");
}

} // namespace

ZarnScriptException::ZarnScriptException() : ZarnException(u"-- Unknown ZarnScript error") {}

ZarnScriptException::ZarnScriptException(const WStr& description) : ZarnException(description.data()) {}

ZarnScriptException::~ZarnScriptException() = default;

void ZarnScriptException::sprin1(CharStream* s) {
    s->puts(Description());
}

WStr ZarnScriptException::Description() const {
    WStr text(GetMessage());
    if (line_ > 0)
        text += WStr::Format(u" (line %d, column %d)", line_, column_);
    return text;
}

// The first call with a line above 0 wins, so outer code can offer its own position without
// replacing the inner one. Having no thread locals counts as recording being on.
void ZarnScriptException::SetSourcePosition(int line, int column) {
    ZarnScript_TLS* tls = get_thread_locals();
    if (line_ > 0 || (tls && tls->callstackCaptureDisabled))
        return;
    line_ = line;
    column_ = column;
}

// With restoreOnExit false the switch stays as it is when the scope ends. With disable false the
// constructor only saves the state.
ZarnScriptException::ScopedZRSCallstackCaptureDisable::ScopedZRSCallstackCaptureDisable(bool disable,
                                                                                        bool restoreOnExit)
    : restore_(restoreOnExit) {
    ZarnScript_TLS* tls = init_thread_locals();
    saved_ = tls->callstackCaptureDisabled;
    if (disable)
        tls->callstackCaptureDisabled = true;
}

ZarnScriptException::ScopedZRSCallstackCaptureDisable::~ScopedZRSCallstackCaptureDisable() {
    if (restore_)
        init_thread_locals()->callstackCaptureDisabled = saved_;
}

// Puts back the saved state, which may itself be disabled: inside an outer disabling scope,
// positions are still not recorded.
void ZarnScriptException::ScopedZRSCallstackCaptureDisable::Enable() {
    init_thread_locals()->callstackCaptureDisabled = saved_;
}

RuntimeError::RuntimeError(const WStr& text)
    : ZarnScriptRuntimeErrorException(u"-- Runtime error: " + text) {}

RuntimeError::RuntimeError(const WStr& text, const WStr& more, Value* value)
    : ZarnScriptRuntimeErrorException(u"-- Runtime error: " + text + u" " + more +
                                      (value ? u" " + Described(value) : WStr())) {}

NoMethodError::NoMethodError(const MCHAR* generic, Value* value)
    : ZarnScriptRuntimeErrorException(WStr(u"-- No \"") + WStr(generic) + u"\" function for " +
                                      Described(value)) {}

ConversionError::ConversionError(Value* value, const MCHAR* typeName)
    : ZarnScriptRuntimeErrorException(u"-- Unable to convert: " + Described(value) + u" to type: " +
                                      WStr(typeName)) {}

// For execute called with two arguments: "-- Argument count error: execute wanted 1, got 2".
ArgCountError::ArgCountError(const MCHAR* function, int wanted, int got)
    : ZarnScriptRuntimeErrorException(
          WStr::Format(u"-- Argument count error: %s wanted %d, got %d", function, wanted, got)) {}

// A null property is shown as a bare question mark without quotes, and a null value as undefined.
AccessorError::AccessorError(Value* value, Value* property, bool setting)
    : ZarnScriptRuntimeErrorException(
          WStr(setting ? u"-- Unable to set property: " : u"-- Unknown property: ") +
          (property ? WStr(u"\"") + property->Format() + u"\"" : WStr(u"?")) + u" in " + Described(value)) {}

TypeError::TypeError(const WStr& text, Value* value)
    : ZarnScriptRuntimeErrorException(u"-- Type error: " + text +
                                      (value ? u" " + Described(value) : WStr())) {}

UnknownSystemException::UnknownSystemException() : ZarnScriptException(u"-- Unknown system exception") {}

UnknownSystemException::UnknownSystemException(const WStr& what)
    : ZarnScriptException(u"-- Unknown system exception: " + what) {}

ZarnShutdownException::ZarnShutdownException() : ZarnScriptException(u"-- The host is shutting down") {}

SignalException::SignalException() : ZarnScriptException(u"-- Interrupted") {}

CompileError::CompileError(int line, int column, const WStr& what)
    : ZarnScriptException(WStr::Format(u"-- Syntax error: at line %d, column %d: ", line, column) + what) {}

void ProcessZarnScriptException(ZarnScriptException& e, const MCHAR* caption, bool displayErrorMessageBox,
                                bool, bool, bool logError) {
    // Kept in a local so that the pointers handed to the log and the message box stay valid during
    // those calls.
    const WStr description = e.Description();
    const WStr title = WStr(u"-- Error occurred in ") + WStr(caption ? caption : u"ZarnScript");
    CharStream* out = thread_output_stream();
    out->puts(title + u"\n");
    out->puts(description + u"\n");
    Interface* core = GetCOREInterface();
    // The description is an argument and not the format itself, so a percent sign in script text
    // is not taken as a format code. Without a core the log is skipped, but the output stream has
    // already received the text.
    if (logError && core)
        core->Log()->LogEntry(SYSLOG_ERROR, 0, u"ZarnScript", u"%s: %s", caption ? caption : u"",
                              description.data());
    if (displayErrorMessageBox)
        ZarnSDK::PromptService::Get().MessageBox(description.data(), u"ZarnScript", MB_OK | MB_ICONERROR);
}
