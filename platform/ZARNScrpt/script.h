#pragma once
// Running script text. Statements are separated by ';' or line ends:
//
//     RealtimePrepOpenDialog @"/out/scene.glb" true           -- a call: the function, then its arguments
//     GLTFExportOptions.ShellMaterialUseBakedMtl = false      -- a property of a published interface
//     exportFile "/out/a.glb" #noprompt selectedOnly:true     -- keyword arguments
//     x = 5; a = #(1, "two", [1,2,3]); a[2] = x * 2 + 1       -- variables, operators, items from 1
//     fn twice v &out = (out = v * 2; out)                    -- functions; &out is by reference
//     twice 4 &result; zarn undo
//
// Values: integers (5, 5L for 64 bits), reals (1.5, 1.5d0 for double precision), "strings" with
// backslash escapes, @"verbatim strings", #names, $node names, #(arrays), [points], #{1, 3..5} bit arrays,
// true, false, undefined, unsupplied, ok. Operators: + - * / == != < > <= >= and or not, `x as Class`, a.b
// for properties, a[i] for items. A call's arguments are operands (literals, names, a.b, a[i],
// (expressions)); "-5" written after white space is a number, so `f -5` passes -5 while `x - 5` subtracts. A
// call without arguments is `f()`. Names of functions, variables, interfaces and keys match without regard to
// case;
// "--" starts a comment. Inside a function a new variable is local; at top level it is a global.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/streams.h"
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

// What ShellLaunch was asked to open, oldest first: the host opens nothing itself.
struct ShellLaunchCall {
    WStr file;
    WStr parameters;
};
ZARNSCRPT_EXPORT const std::vector<ShellLaunchCall>& ShellLaunches();
ZARNSCRPT_EXPORT void ClearShellLaunches();

// The text as a script string literal: quotes, backslashes and control characters escaped, so that no
// text can end the literal and run as script.
ZARNSCRPT_EXPORT WStr StringLiteral(const WStr& text);

// Runs the text; TRUE when every statement ran. The last statement's value goes into `result` when
// given. An error stops the text: unless `quietErrors` is set it is printed to the listener and written
// to the host log; quiet errors are logged only when `logQuietErrors` is set. Holds the engine lock.
ZARNSCRPT_EXPORT BOOL ExecuteScript(const MCHAR* text, ScriptSource source, BOOL quietErrors, FPValue* result,
                                    BOOL logQuietErrors);

} // namespace ZarnScript

ZARNSCRPT_EXPORT BOOL ExecuteZarnScriptScript(
    const MCHAR* text, ZarnScript::ScriptSource source = ZarnScript::ScriptSource::Dynamic,
    BOOL quietErrors = FALSE, FPValue* result = nullptr, BOOL logQuietErrors = TRUE);

// The script listener: what scripts print. Kept for the session; echoed to standard error when asked.
class ZARNSCRPT_EXPORT ScriptListener : public CharStream {
public:
    using CharStream::puts;
    void puts(const MCHAR* text) override;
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
