// The host's own script functions.

#include "platform/ZARNScrpt/host_core.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/impexp.h"

namespace {

// print <value>: writes the value to the listener, strings without their quotes.
Value* Print(Value** args, int count) {
    if (positional_count(args, count) != 1)
        throw ZarnScriptException(u"-- Argument count error: print wanted 1");
    CharStream* out = thread_output_stream();
    args[0]->print(out);
    out->puts(u"\n");
    // Handing the argument back lets print stand inside a larger expression.
    return args[0];
}

// exportFile <path> [#noPrompt] [selectedOnly:<bool>] [using:<exporter class>]: the host's export command.
Value* ExportFile(Value** args, int count) {
    const int positional = positional_count(args, count);
    if (positional < 1 || positional > 2)
        throw ZarnScriptException(u"-- Argument count error: exportFile wanted 1 or 2");
    BOOL noPrompt = FALSE;
    if (positional == 2) {
        // The second positional argument must be a name value, in any letter case; a string with
        // the same text is refused.
        if (args[1]->tag != &Name_class || !ZarnSDK::Util::EqualsNoCase(args[1]->to_string(), u"noPrompt"))
            throw ZarnScriptException(u"-- exportFile takes #noPrompt after the file name");
        noPrompt = TRUE;
    }
    DWORD options = 0;
    // A missing keyword gives null, so it is tested before to_bool; absent and false both leave
    // the options at 0.
    if (Value* selected = key_arg(u"selectedOnly", args, count); selected && selected->to_bool())
        options |= SCENE_EXPORT_SELECTED;
    Class_ID exporter;
    // Stays null unless using: is given, and then points at the local exporter, which lives until
    // the export call has returned.
    Class_ID* chosen = nullptr;
    if (Value* with = key_arg(u"using", args, count)) {
        ClassDesc* cd = ClassDirectory::Get().FindClassByName(with->to_string());
        // The lookup goes by name alone and may find a class of another kind, so the superclass is
        // checked before its ID is used as an exporter's.
        if (!cd || cd->SuperClassID() != SCENE_EXPORT_CLASS_ID)
            throw ZarnScriptException(WStr(u"-- exportFile: no exporter class ") + with->Format());
        exporter = cd->ClassID();
        chosen = &exporter;
    }
    // Only a positive result counts as success; zero and negative results both become false.
    return bool_result(ScriptHostCore()->ExportToFile(args[0]->to_string(), noPrompt, options, chosen) > 0);
}

// gc(): a collection now; the number of values freed.
Value* CollectGarbage(Value**, int count) {
    if (count != 0)
        throw ArgCountError(u"gc", 0, count);
    return integer_result(static_cast<std::int64_t>(gc()));
}

// Scripts reach the functions above through these objects, which are built during static
// initialization. Of the three, only exportFile carries the flag for writing files.
Primitive g_print(u"print", Print);
Primitive g_exportFile(u"exportFile", ExportFile, PRIM_WRITES_FILE);
Primitive g_gc(u"gc", CollectGarbage);

} // namespace

// Throws when there is no host, so callers such as ExportFile can use the result without a null
// check.
Interface* ScriptHostCore() {
    Interface* core = GetCOREInterface();
    if (!core)
        throw RuntimeError(u"No host is running");
    return core;
}
