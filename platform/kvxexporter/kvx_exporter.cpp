/*
 * Writes the scene's node names and the exporter's settings to a file as JSON, and lets scripts
 * read and change those settings. Both sides meet in the one KvxSettings object: SetParam changes
 * it, GetParam answers from it, and DoExport reads it at the moment of export, so a script has to
 * make its changes before it exports. A script call that cannot be carried out throws through
 * Fail, while a failed write is logged and reported by DoExport's return value.
 */
#include "platform/kvxexporter/kvx_exporter.h"

#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/ZARNScrpt/value.h"
#include "platform/kvxexporter/kvx_settings.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/ini.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/impexp.h"
#include "platform/zkernel/inode.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kvx {

namespace {

using Json = nlohmann::ordered_json;

// A float is widened to the JSON library's double, so 2.5 is written as 2.5 but 0.1 shows its
// float rounding. Types without a case of their own are written as text.
Json ToJson(const FPValue& value) {
    switch (BaseType(value.type)) {
    case TYPE_bool:
    case TYPE_BOOL:
        return value.AsBool();
    case TYPE_INT:
        return value.AsInt();
    case TYPE_FLOAT:
        return value.AsFloat();
    default:
        return value.AsString().ToUTF8();
    }
}

class NodeNames : public ITreeEnumProc {
public:
    explicit NodeNames(bool selectedOnly) : selectedOnly_(selectedOnly) {}
    int callback(INode* node) override {
        if (!selectedOnly_ || node->Selected())
            names.push_back(WStr(node->GetName()).ToUTF8());
        // A node that is left out continues the walk too, so a selected child below an unselected
        // parent is still found.
        return TREE_CONTINUE;
    }
    std::vector<std::string> names;

private:
    bool selectedOnly_;
};

class KvxExport : public SceneExport {
public:
    int ExtCount() override { return 1; }
    const MCHAR* Ext(int n) override { return n == 0 ? u"kvx" : nullptr; }
    const MCHAR* LongDesc() override { return u"KVX interchange file"; }
    const MCHAR* ShortDesc() override { return u"KVX"; }
    const MCHAR* AuthorName() override { return u"Zarn"; }
    const MCHAR* CopyrightMessage() override { return u""; }
    const MCHAR* OtherMessage1() override { return u""; }
    const MCHAR* OtherMessage2() override { return u""; }
    unsigned int Version() override { return 100; }
    void ShowAbout(HWND) override {}
    // Matches the one option exactly, not as a bit mask: a combination of flags is refused.
    BOOL SupportsOptions(int ext, DWORD options) override {
        return ext == 0 && options == SCENE_EXPORT_SELECTED;
    }

    // The headless host has no options window to show, so prompts change nothing.
    int DoExport(const MCHAR* name, ExpInterface* ei, Interface* i, BOOL, DWORD options) override {
        const KvxSettings& settings = KvxSettings::Get();
        const bool selectedOnly = (options & SCENE_EXPORT_SELECTED) != 0;
        Json document;
        // ordered_json keeps its members in a vector, so adding a key to `document` can move the
        // others. `values` is therefore filled before "takes" is added, and `takes` before
        // "selectedOnly".
        Json& values = document["settings"] = Json::object();
        for (const auto& [setting, value] : settings.Values())
            values[setting.ToUTF8()] = ToJson(value);
        Json& takes = document["takes"] = Json::array();
        for (const Take& take : settings.Takes())
            takes.push_back({{"name", take.name.ToUTF8()}, {"start", take.start}, {"end", take.end}});
        document["selectedOnly"] = selectedOnly;
        NodeNames nodes(selectedOnly);
        // Without a scene the export still succeeds, with an empty "nodes" list.
        if (ei && ei->theScene)
            ei->theScene->EnumTree(&nodes);
        document["nodes"] = nodes.names;
        std::string error;
        if (!ZarnSDK::Util::ReplaceFileContents(ZarnSDK::Util::ToFsPath(WStr(name).str()),
                                                document.dump(2) + "\n", &error)) {
            i->Log()->LogEntry(SYSLOG_ERROR, 0, u"KVX Export", u"%s cannot be written: %hs", name,
                               error.c_str());
            return 0;
        }
        return 1;
    }
};

// Always throws, so callers need no return after it; SetParam relies on this to keep a malformed
// takes call from running on into the code for plain settings.
[[noreturn]] void Fail(const WStr& text) {
    throw ZarnScriptException(WStr(u"-- ") + text);
}

// The setting named by the call's first argument, a #name.
WStr SettingOf(Value** args, int positional, const char16_t* function, SettingType* type) {
    // The count is tested first, so args[0] is not read when there are no arguments. A string such
    // as "ScaleFactor" is refused, since only a name has this tag.
    if (positional < 1 || args[0]->tag != &Name_class)
        Fail(WStr(function) + u" takes the setting as its first argument, a #name");
    const WStr name(args[0]->to_string());
    WStr canonical;
    if (!KvxSettings::Get().Find(name, &canonical, type))
        Fail(WStr(function) + u": no KVX export setting #" + name);
    return canonical;
}

// A value of a type not handled here becomes a void FPValue, which KvxSettings::Set then refuses:
// #UpAxis #z fails because #z is a name, not a string.
FPValue FromScript(Value* value) {
    if (value->tag == &Boolean_class)
        return FPValue::Bool(value->to_bool() != FALSE);
    if (value->tag == &Integer_class)
        return FPValue::Int(value->to_int());
    if (value->tag == &Float_class || value->tag == &Double_class)
        return FPValue::Float(value->to_float());
    if (value->tag == &String_class)
        return FPValue::String(value->to_string());
    return FPValue();
}

Value* SetParam(Value** args, int count) {
    const int positional = positional_count(args, count);
    SettingType type;
    const WStr name = SettingOf(args, positional, u"KvxExporterSetParam", &type);
    KvxSettings& settings = KvxSettings::Get();
    // Takes are handled before the general count check because their two forms have two and four
    // arguments.
    if (type == SettingType::Takes) {
        if (positional == 2 && args[1]->tag == &String_class &&
            WStr(args[1]->to_string()).str() == u"-clear") {
            settings.ClearTakes();
            return &true_value;
        }
        // Both bounds must be integers already: 0.5 is refused, not rounded, while a negative
        // start such as -5 is fine.
        if (positional == 4 && args[1]->tag == &Name_class && args[2]->tag == &Integer_class &&
            args[3]->tag == &Integer_class) {
            settings.AddTake({WStr(args[1]->to_string()), args[2]->to_int(), args[3]->to_int()});
            return &true_value;
        }
        Fail(u"KvxExporterSetParam: takes are set with \"-clear\" or with #name start end");
    }
    if (positional != 2)
        Fail(WStr::Format(u"Argument count error: KvxExporterSetParam wanted 2, got %d", positional));
    WStr error;
    // Set words the rule and the offending value is added here, as in "KvxExporterSetParam:
    // #ScaleFactor takes a number, not ...".
    if (!settings.Set(name, FromScript(args[1]), &error))
        Fail(u"KvxExporterSetParam: " + error + u", not " + args[1]->Format());
    return &true_value;
}

Value* GetParam(Value** args, int count) {
    const int positional = positional_count(args, count);
    if (positional != 1)
        Fail(WStr::Format(u"Argument count error: KvxExporterGetParam wanted 1, got %d", positional));
    const WStr name = SettingOf(args, positional, u"KvxExporterGetParam", nullptr);
    const KvxSettings& settings = KvxSettings::Get();
    // An override wins over the stored value, but only for a known setting, as SettingOf has
    // already refused other names.
    const FPValue* answer = settings.Override(name);
    return InterfaceFunction::FPValue_to_val(answer ? *answer : settings.Value(name), nullptr);
}

Value* OpenSettings(Value**, int) {
    return bool_result(KvxSettings::Get().OpenSettingsWindow());
}

void* CreateExporter() {
    // The cast comes before the conversion to void*, which forgets the type: whoever turns the
    // pointer back into a SceneExport* needs the address of that base.
    return static_cast<SceneExport*>(new KvxExport);
}

} // namespace

void InstallKvxExporter() {
    // Function-local statics are constructed on the first call only and live until the program
    // ends, which makes repeated calls harmless.
    static HostClassDesc exporterClass(u"KVXEXP", u"KVXEXP", u"Scene Export", SCENE_EXPORT_CLASS_ID,
                                       kKvxExportClassId, &CreateExporter);
    static Primitive setParam(u"KvxExporterSetParam", &SetParam);
    static Primitive getParam(u"KvxExporterGetParam", &GetParam);
    static Primitive openSettings(u"OpenKvxSetting", &OpenSettings);
}

} // namespace kvx
