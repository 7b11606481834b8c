#include "platform/zarnhost/scene_script_guard.h"

#include "platform/ZARNScrpt/embedded_guard.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/hostvalues.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/ZARNScrpt/thunks.h"
#include "platform/ZARNScrpt/value.h"
#include "platform/zarnhost/sceneloader.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/pathconfig.h"
#include "scripting/scriptguard/iscriptguard.h"
#include "scripting/scriptlink/py_wrapper_value.h"

namespace zarnhost {

namespace {

using ZarnSDK::Iscriptguard;
using ZarnSDK::IscriptguardEx;
using ZarnSDK::SecurityFeature;
using ZarnSDK::SettingState;

// Report texts stay short: an argument, and the whole, are cut beyond these.
constexpr int kMaxArgumentText = 200;
constexpr int kMaxCommandText = 1000;

enum class Guarded { None, SystemCommand, FileWrite, Python };

bool IsPythonObject(Value* v) {
    return v && v->tag == internal_class_tag(scriptlink::PY_WRAPPER_TAG);
}

// An argument as the report shows it, without asking it for its text where that would run its code.
WStr ArgumentText(Value* v) {
    WStr text;
    if (v->tag == &String_class)
        text = ZarnScript::StringLiteral(WStr(v->to_string()));
    else if (v->tag == &Name_class || v->tag == &Integer_class || v->tag == &Integer64_class ||
             v->tag == &Float_class || v->tag == &Double_class || v->tag == &Boolean_class)
        text = v->Format();
    else
        text = IsPythonObject(v) ? WStr(u"<Python object>") : WStr(u"<value>");
    return text.Length() > kMaxArgumentText ? text.Substr(0, kMaxArgumentText) + u"..." : text;
}

WStr CommandText(const WStr& name, Value** args, int count) {
    WStr text = name;
    for (int i = 0; i < positional_count(args, count); ++i)
        text += u" " + ArgumentText(args[i]);
    return text.Length() > kMaxCommandText ? text.Substr(0, kMaxCommandText) + u"..." : text;
}

void Log(const WStr& what) {
    if (Interface* core = GetCOREInterface())
        core->Log()->LogEntry(SYSLOG_WARN, 0, u"Security", u"%s", what.data());
}

// Whether the manager lets embedded source do it; reports and logs what it does not.
bool Allowed(Guarded kind, const WStr& command, const WStr& file) {
    Iscriptguard* guard = Iscriptguard::GetInstance();
    if (kind == Guarded::None || !guard || !guard->IsSafeSceneScriptExecutionEnabled(SettingState::Current))
        return true;
    const SecurityFeature feature =
        kind == Guarded::Python ? SecurityFeature::Python : SecurityFeature::ZarnScriptSystemCommands;
    if (guard->IsSceneScriptExecutionBlocked(feature, SettingState::Current)) {
        guard->ReportBlockedCommand(command, feature);
        Log(u"blocked " + command);
        return false;
    }
    if (kind == Guarded::FileWrite &&
        (file.isNull() || guard->IsProtectedFile(file.data()) || guard->IsProtectedINIFile(file.data()))) {
        guard->ReportBlockedCommand(command, feature);
        Log(u"refused to write a protected file: " + command);
        return false;
    }
    return true;
}

// A file argument's text; null for anything else, which no check could judge.
WStr FileText(Value* v) {
    return v && (v->tag == &String_class || v->tag == &Name_class) ? WStr(v->to_string()) : WStr();
}

// An argument's value, or that of the variable behind &name.
Value* ArgumentValue(Value* given) {
    Value* v = given->eval();
    return v->tag == &ThunkReference_class ? static_cast<ThunkReference*>(v)->target->eval() : v;
}

// The file that a published function's parameter names in this call: the argument, else the
// parameter's default.
WStr FileParameter(const FPParamDef& def, Value* given) {
    if (!given)
        return def.HasDefault() && IsStringType(def.defaultValue.type) ? def.defaultValue.AsString() : WStr();
    return FileText(ArgumentValue(given));
}

// Whether a bool argument (or the parameter's default) asks for the write: anything but false does, as
// the call may take it for true.
bool AsksToWrite(const FPParamDef& def, Value* given) {
    if (!given)
        return def.HasDefault() && def.defaultValue.AsBool();
    Value* v = ArgumentValue(given);
    return v->tag != &Boolean_class || v->to_bool();
}

// Where the host keeps its own settings: what a function that writes them writes into.
WStr HostSettingsFolder() {
    const MCHAR* dir = IPathConfigMgr::GetPathConfigMgr()->GetDir(APP_USER_SETTINGS_DIR);
    return dir && *dir ? WStr(dir) : WStr();
}

// A published function that writes files is judged as a command that writes one, each file it names;
// one that writes the host's own settings as a write into their folder.
bool AllowPublishedCall(PublishedFunctionValue* function, Value** args, int count) {
    const FPFunctionDef* fn = function->function_def();
    if (!fn)
        return true; // the call fails by itself
    const WStr command = CommandText(function->call_name(), args, count);
    if ((fn->flags & FP_WRITES_HOST_SETTINGS) && !Allowed(Guarded::FileWrite, command, HostSettingsFolder()))
        return false;
    std::vector<Value*> given;
    for (size_t i = 0; i < fn->params.size(); ++i) {
        const FPParamDef& def = fn->params[i];
        if (!(def.flags & (FPP_WRITES_FILE | FPP_WRITES_HOST_SETTINGS)))
            continue;
        if (given.empty()) {
            try {
                given = interface_arguments(*fn, args, count);
            } catch (const ZarnScriptException&) {
                return true; // the call throws the same before it starts
            }
        }
        if ((def.flags & FPP_WRITES_FILE) &&
            !Allowed(Guarded::FileWrite, command, FileParameter(def, given[i])))
            return false;
        if ((def.flags & FPP_WRITES_HOST_SETTINGS) && AsksToWrite(def, given[i]) &&
            !Allowed(Guarded::FileWrite, command, HostSettingsFolder()))
            return false;
    }
    return true;
}

class HostSceneScriptGuard final : public ZarnScript::EmbeddedSourceGuard {
public:
    bool AllowCall(Value* function, Value** args, int count) override {
        const int positional = positional_count(args, count);
        for (int i = 0; i < positional; ++i) {
            if (IsPythonObject(args[i]))
                return Allowed(Guarded::Python, CommandText(Name(function), args, count), WStr());
        }
        if (IsPythonObject(function))
            return Allowed(Guarded::Python, CommandText(u"<Python object>", args, count), WStr());
        if (function->tag == &InterfaceFunction_class &&
            ZarnSDK::Util::EqualsNoCase(
                static_cast<InterfaceFunctionValue*>(function)->interface_name().str(), u"python"))
            return Allowed(Guarded::Python, CommandText(Name(function), args, count), WStr());
        if (auto* published = dynamic_cast<PublishedFunctionValue*>(function))
            return AllowPublishedCall(published, args, count);
        if (function->tag != &Primitive_class)
            return true;
        const short flags = static_cast<Primitive*>(function)->GetFlags();
        // A command that writes a file is a system command whose file is judged as well.
        const int fileArgument = flags & PRIM_WRITES_FILE ? 0 : flags & PRIM_WRITES_SECOND_FILE ? 1 : -1;
        if (fileArgument >= 0) {
            const WStr file = FileText(fileArgument < positional ? args[fileArgument] : nullptr);
            return Allowed(Guarded::FileWrite, CommandText(Name(function), args, count), file);
        }
        if (flags & PRIM_SYSTEM_COMMAND)
            return Allowed(Guarded::SystemCommand, CommandText(Name(function), args, count), WStr());
        return true;
    }

    bool AllowAccess(Value* target) override {
        return !IsPythonObject(target) || Allowed(Guarded::Python, u"<Python object>", WStr());
    }

private:
    static WStr Name(Value* function) {
        if (function->tag == &Primitive_class)
            return static_cast<Primitive*>(function)->GetName();
        if (auto* published = dynamic_cast<PublishedFunctionValue*>(function))
            return published->call_name();
        return IsPythonObject(function) ? WStr(u"<Python object>") : WStr(u"<function>");
    }
};

HostSceneScriptGuard g_guard;

} // namespace

bool AllowEmbeddedPythonRun(const WStr& command) {
    if (!ZarnScript::RunningEmbeddedSource() || ZarnScript::GetEmbeddedSourceGuard() != &g_guard)
        return true;
    return Allowed(Guarded::Python,
                   command.Length() > kMaxCommandText ? command.Substr(0, kMaxCommandText) + u"..." : command,
                   WStr());
}

void InstallSceneScriptGuard() {
    ZarnScript::SetEmbeddedSourceGuard(&g_guard);
    SetSceneScriptRunner([](const SceneScript& script) {
        if (IscriptguardEx* guard = IscriptguardEx::GetInstanceEx())
            guard->CountSceneEmbeddedScriptUsage(script.kind);
        RunSceneScript(script);
    });
}

void RemoveSceneScriptGuard() {
    SetSceneScriptRunner(nullptr);
    ZarnScript::SetEmbeddedSourceGuard(nullptr);
}

} // namespace zarnhost
