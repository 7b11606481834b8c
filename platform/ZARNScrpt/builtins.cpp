// The host's own script functions.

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
    the_listener.puts(
        (args[0]->is_kind_of(ValueKind::String) ? WStr(args[0]->to_string()) : args[0]->Format()) + u"\n");
    return args[0];
}

// exportFile <path> [#noPrompt] [selectedOnly:<bool>] [using:<exporter class>]: the host's export command.
Value* ExportFile(Value** args, int count) {
    const int positional = positional_count(args, count);
    if (positional < 1 || positional > 2)
        throw ZarnScriptException(u"-- Argument count error: exportFile wanted 1 or 2");
    BOOL noPrompt = FALSE;
    if (positional == 2) {
        if (!args[1]->is_kind_of(ValueKind::Name) ||
            !ZarnSDK::Util::EqualsNoCase(args[1]->to_string(), u"noPrompt"))
            throw ZarnScriptException(u"-- exportFile takes #noPrompt after the file name");
        noPrompt = TRUE;
    }
    DWORD options = 0;
    if (Value* selected = key_arg(u"selectedOnly", args, count); selected && selected->to_bool())
        options |= SCENE_EXPORT_SELECTED;
    Class_ID exporter;
    Class_ID* chosen = nullptr;
    if (Value* with = key_arg(u"using", args, count)) {
        ClassDesc* cd = ClassDirectory::Get().FindClassByName(with->to_string());
        if (!cd || cd->SuperClassID() != SCENE_EXPORT_CLASS_ID)
            throw ZarnScriptException(WStr(u"-- exportFile: no exporter class ") + with->Format());
        exporter = cd->ClassID();
        chosen = &exporter;
    }
    return bool_result(GetCOREInterface()->ExportToFile(args[0]->to_string(), noPrompt, options, chosen) > 0);
}

Primitive g_print(u"print", Print);
Primitive g_exportFile(u"exportFile", ExportFile);

} // namespace
