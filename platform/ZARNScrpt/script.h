#pragma once
// Running script text. The stand-in engine runs a small command language: statements separated by ';'
// or line ends, each a call of a primitive or of a published interface function, or a property read or
// write of a published interface:
//
//     RealtimePrepOpenDialog @"/out/scene.glb" true
//     GLTFExportOptions.ShellMaterialUseBakedMtl = false
//     exportFile "/out/a.glb" #noprompt selectedOnly:true
//
// Arguments are literals (integers, floats, "strings" with \ escapes, @"verbatim strings", #names,
// true, false, undefined, $node names, #(arrays)), calls in parentheses, or key:value pairs. Names of
// functions, interfaces and keys match without regard to case; "--" starts a comment.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/value.h"
#include "platform/win/wintypes.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/fpinterface.h"

#include <vector>

namespace ZarnScript {

// Where script text comes from; the engine records it with the text.
enum class ScriptSource : int { Unknown = 0, Embedded = 1, NonEmbedded = 2, Dynamic = 3 };

struct ExecutedScript {
    WStr text;
    ScriptSource source = ScriptSource::Unknown;
    bool succeeded = false;
    WStr error; // the error text when it failed
};

// Every text run so far, oldest first.
ZARNSCRPT_EXPORT const std::vector<ExecutedScript>& ExecutedScripts();
ZARNSCRPT_EXPORT void ClearExecutedScripts();

// The text as a script string literal: quotes, backslashes and control characters escaped, so that no
// text can end the literal and run as script.
ZARNSCRPT_EXPORT WStr StringLiteral(const WStr& text);

// Runs the text; TRUE when every statement ran. The last statement's value goes into `result` when
// given. An error stops the text: unless `quietErrors` is set it is printed to the listener and written
// to the host log; quiet errors are logged only when `logQuietErrors` is set.
ZARNSCRPT_EXPORT BOOL ExecuteScript(const MCHAR* text, ScriptSource source, BOOL quietErrors, FPValue* result,
                                    BOOL logQuietErrors);

} // namespace ZarnScript

ZARNSCRPT_EXPORT BOOL ExecuteZarnScriptScript(
    const MCHAR* text, ZarnScript::ScriptSource source = ZarnScript::ScriptSource::Dynamic,
    BOOL quietErrors = FALSE, FPValue* result = nullptr, BOOL logQuietErrors = TRUE);

// The script listener: what scripts print. Kept for the session; echoed to standard error when asked.
class ZARNSCRPT_EXPORT ScriptListener {
public:
    void printf(const MCHAR* format, ...);
    void puts(const WStr& text);
    const WStr& Text() const { return text_; }
    void Clear() { text_ = WStr(); }
    void SetEcho(bool echo) { echo_ = echo; }

private:
    WStr text_;
    bool echo_ = false;
};
ZARNSCRPT_EXPORT extern ScriptListener the_listener;

// Conversions between script values and published-function values.
class ZARNSCRPT_EXPORT InterfaceFunction {
public:
    // An enumeration value becomes its name when the enumeration is given.
    static Value* FPValue_to_val(const FPValue& value, const FPEnum* enumeration);
    // Throws ZarnScriptException when the value does not fit the type. An index arrives one-based
    // and is stored zero-based; an enumeration takes its #name or its number.
    static FPValue val_to_FPValue(Value* value, ParamType2 type, const FPEnum* enumeration);
};
