// The manager as the script interface "scriptguard", and the reports of blocked commands.

#include "scripting/scriptguard/scriptguard.h"

#include "platform/zarnutil/exceptions.h"
#include "platform/zresources/resources.h"
#include "scripting/scriptguard/isecurity_message_manager.h"
#include "scripting/scriptguard/status_bar.h"

#include <QApplication>
#include <QThread>

#include <algorithm>
#include <string_view>

namespace ZarnSDK {

namespace {

// These numbers tie ScriptInterfaceDeclaration to Dispatch: a new function needs an id here, an
// entry there and a case in the switch. 8 to 10 are skipped because ScriptEnum uses them.
enum ScriptFunction : FunctionID {
    fnIsSafeSceneScriptExecutionEnabled = 0,
    fnIsSceneScriptExecutionBlocked = 1,
    fnIsShowSecurityMessagesWindowOnBlockedCommandsEnabled = 2,
    fnIsShowScriptEditorOnBlockedCommandsEnabled = 3,
    fnIsProtectedINIFile = 4,
    fnIsProtectedFileBasedOnExtension = 5,
    fnAreSettingsLocked = 6,
    fnGetCauseOfLock = 7,
    fnIsSafeScriptAssetExecutionEnabled = 11,
    fnGetBlockedCommandCount = 12,
};
// Ids of the value lists at the end of the declaration; parameters and results of enum type point
// to their list by these numbers.
enum ScriptEnum : int { enumFeature = 8, enumSetting = 9, enumLockCause = 10 };

// The range is checked before the cast, so a script passing 3 gets an exception that lists the
// valid values, and the manager never sees a feature without a name.
SecurityFeature FeatureArgument(const FPValue& v) {
    const int code = v.AsInt();
    if (code < 0 || code > 2)
        throw Util::ZarnException(
            WStr::Format(u"%d is no feature: Python (0), DotNet (1) or ZarnScriptSystemCommands (2)", code)
                .data());
    return static_cast<SecurityFeature>(code);
}

// Same rule as FeatureArgument: anything but 0 or 1 throws before the cast.
SettingState SettingArgument(const FPValue& v) {
    const int code = v.AsInt();
    if (code != 0 && code != 1)
        throw Util::ZarnException(WStr::Format(u"%d is no setting: Current (0) or Pending (1)", code).data());
    return static_cast<SettingState>(code);
}

} // namespace

// The result type declared for each function must agree with the kind of FPValue that Dispatch
// stores for it, and the value lists must carry the same numbers as the C++ enums, since Dispatch
// casts straight between them.
FPInterfaceDeclaration scriptguard::ScriptInterfaceDeclaration() {
    const auto enumParam = [](const MCHAR* name, int id) { return FPParamDef{name, 0, TYPE_ENUM, id}; };
    // An enumId of -1 means the result has no value list; only GetCauseOfLock passes one.
    const auto fn = [](FunctionID id, const MCHAR* name, ParamType2 result, std::vector<FPParamDef> params,
                       int enumId = -1) {
        return FPFunctionDef{id, name, 0, result, enumId, 0, std::move(params)};
    };
    return FPInterfaceDeclaration{
        SCRIPTGUARD_INTERFACE,
        u"scriptguard",
        0,
        nullptr,
        FP_CORE,
        {
            fn(fnIsSafeSceneScriptExecutionEnabled, u"IsSafeSceneScriptExecutionEnabled", TYPE_bool,
               {enumParam(u"setting", enumSetting)}),
            fn(fnIsSceneScriptExecutionBlocked, u"IsSceneScriptExecutionBlocked", TYPE_bool,
               {enumParam(u"feature", enumFeature), enumParam(u"setting", enumSetting)}),
            fn(fnIsShowSecurityMessagesWindowOnBlockedCommandsEnabled,
               u"IsShowSecurityMessagesWindowOnBlockedCommandsEnabled", TYPE_bool, {}),
            fn(fnIsShowScriptEditorOnBlockedCommandsEnabled, u"IsShowScriptEditorOnBlockedCommandsEnabled",
               TYPE_bool, {}),
            fn(fnIsProtectedINIFile, u"IsProtectedINIFile", TYPE_bool, {{u"filename", 0, TYPE_FILENAME}}),
            fn(fnIsProtectedFileBasedOnExtension, u"IsProtectedFileBasedOnExtension", TYPE_bool,
               {{u"filename", 0, TYPE_FILENAME}}),
            fn(fnAreSettingsLocked, u"AreSettingsLocked", TYPE_bool, {}),
            fn(fnGetCauseOfLock, u"GetCauseOfLock", TYPE_ENUM, {}, enumLockCause),
            fn(fnIsSafeScriptAssetExecutionEnabled, u"IsSafeScriptAssetExecutionEnabled", TYPE_bool, {}),
            fn(fnGetBlockedCommandCount, u"GetBlockedCommandCount", TYPE_INT64, {}),
        },
        {},
        {
            {enumFeature, {{u"Python", 0}, {u"DotNet", 1}, {u"ZarnScriptSystemCommands", 2}}},
            {enumSetting, {{u"Current", 0}, {u"Pending", 1}}},
            {enumLockCause, {{u"NotLocked", 0}, {u"CmdLine", 1}, {u"EnvVar", 2}, {u"Registry", 3}}},
        }};
}

// Writes result only for an id it knows. A bad argument leaves by exception before result is
// assigned, so callers must be ready for both a status and a throw.
FPStatus scriptguard::Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
    // Reading past the arguments given throws the parameter array's range error.
    static FPParams none;
    // A null parameter array stands for an empty one, so functions without arguments work either
    // way.
    FPParams& args = p ? *p : none;
    switch (fid) {
    case fnIsSafeSceneScriptExecutionEnabled:
        result = FPValue::Bool(IsSafeSceneScriptExecutionEnabled(SettingArgument(args.params[0])));
        return FPS_OK;
    case fnIsSceneScriptExecutionBlocked: {
        // Read into a local first because C++ leaves the order of evaluating call arguments open;
        // with both arguments bad, the feature is the one reported.
        const SecurityFeature feature = FeatureArgument(args.params[0]);
        result = FPValue::Bool(IsSceneScriptExecutionBlocked(feature, SettingArgument(args.params[1])));
        return FPS_OK;
    }
    case fnIsShowSecurityMessagesWindowOnBlockedCommandsEnabled:
        // The script function takes no setting argument, so it answers for the current state, not
        // the pending one.
        result = FPValue::Bool(IsShowSecurityMessagesWindowOnBlockedCommandsEnabled(SettingState::Current));
        return FPS_OK;
    case fnIsShowScriptEditorOnBlockedCommandsEnabled:
        result = FPValue::Bool(IsShowScriptEditorOnBlockedCommandsEnabled(SettingState::Current));
        return FPS_OK;
    case fnIsProtectedINIFile:
        result = FPValue::Bool(IsProtectedINIFile(args.params[0].AsString().data()));
        return FPS_OK;
    case fnIsProtectedFileBasedOnExtension:
        result = FPValue::Bool(IsProtectedFileBasedOnExtension(args.params[0].AsString().data()));
        return FPS_OK;
    case fnAreSettingsLocked:
        result = FPValue::Bool(AreSettingsLocked());
        return FPS_OK;
    case fnGetCauseOfLock:
        // Tagged as an enum to match the declaration, where enumLockCause gives the number its
        // name.
        result = FPValue::Int(static_cast<int>(GetCauseOfLock()), TYPE_ENUM);
        return FPS_OK;
    case fnIsSafeScriptAssetExecutionEnabled:
        result = FPValue::Bool(IsSafeScriptAssetExecutionEnabled(SettingState::Current));
        return FPS_OK;
    case fnGetBlockedCommandCount:
        result = FPValue::Int64(static_cast<std::int64_t>(GetBlockedCommandCount()));
        return FPS_OK;
    default:
        // Also the answer for 8 to 10, which name value lists and not functions.
        return FPS_NO_SUCH_FUNCTION;
    }
}

// --- Blocked commands ---

namespace {

// The text as HTML shows it: & < > " ' escaped.
void AppendEscaped(std::u16string& out, std::u16string_view text) {
    // The default case below relies on this list: it handles the single quote only because the
    // other four have cases. A character added here needs its own case, or it would come out as
    // &#39;.
    static constexpr std::u16string_view special = u"&<>\"'";
    for (size_t from = 0; from < text.size();) {
        // Copies the plain run up to the next special character in one go: "a<b" gives "a", then
        // "&lt;", then "b". With none left, npos is cut to the size and the loop ends after the
        // copy.
        const size_t at = std::min(text.find_first_of(special, from), text.size());
        out.append(text.data() + from, at - from);
        if (at == text.size())
            break;
        switch (text[at]) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        default:
            out += u"&#39;";
            break;
        }
        from = at + 1;
    }
}

// The format with its one plain %s replaced by the command, escaped, and %% by %; false, nothing
// written, for a format with any other placeholder or with more or fewer than one %s.
bool FormatBlocked(std::u16string_view format, std::u16string_view command, std::u16string& out) {
    // Does the replacing by hand, so a format from the resources never reaches a printf-style
    // call. "100%% of %s" with the command "a<b" gives "100% of a&lt;b".
    out.clear();
    // Goes up only when an s follows the percent sign. The second %s makes it 2, fails the test
    // and lands in the refusing branch, like "%d".
    int strings = 0;
    for (size_t from = 0; from < format.size();) {
        const size_t at = std::min(format.find(u'%', from), format.size());
        out.append(format.data() + from, at - from);
        if (at == format.size())
            break;
        // A percent sign at the very end gets a zero as its follower, which matches neither form,
        // so the format is refused without reading past the text.
        const MCHAR next = at + 1 < format.size() ? format[at + 1] : u'\0';
        if (next == u'%') {
            out.push_back(u'%');
        } else if (next == u's' && ++strings == 1) {
            AppendEscaped(out, command);
        } else {
            // Drops what was already written, so the caller can reuse the same string for another
            // format.
            out.clear();
            return false;
        }
        // Steps over both characters, so "%%s" yields a percent sign and a literal s, not a
        // placeholder.
        from = at + 2;
    }
    // A format without %s would produce a message that does not name the command, so it counts as
    // a failure too.
    if (strings != 1)
        out.clear();
    return strings == 1;
}

} // namespace

// Prefers the string resource and falls back to the built-in format when the resource is absent or
// malformed. The command comes back HTML-escaped; the rest of the format is passed through as it
// is.
WStr BlockedCommandText(const WStr& command, SecurityFeature feature) {
    const int index = static_cast<int>(feature);
    // Guards both the resource id and the index into kBlockedCommandFormats below; a feature
    // outside the range gives an empty text.
    if (index < 0 || index > 2)
        return WStr();
    std::u16string text;
    text.reserve(128);
    // The ids follow the feature numbers, 101 for Python up to 103 for ZarnScriptSystemCommands,
    // and must stay in step with the strings registered in module.cpp.
    const MCHAR* format = ResourceManager::getString(static_cast<UINT>(101 + index), ModuleHandle());
    if (!format || !FormatBlocked(format, command.str(), text))
        FormatBlocked(kBlockedCommandFormats[index], command.str(), text);
    return WStr(std::move(text));
}

// The count goes up whether or not a log is attached, so GetBlockedCommandCount also covers
// commands that no message shows.
void scriptguard::ReportBlockedCommand(const WStr& command, SecurityFeature feature) {
    const WStr text = BlockedCommandText(command, feature);
    ++blockedCommandCount_;
    if (messageLog_) {
        const std::uint32_t kind = SECURITY_MESSAGE_BLOCKED_COMMAND;
        // The pointer is into the local text, which is gone once this method returns.
        messageLog_->AddMessage(kind, text.data());
    }
}

// --- The status-bar panel ---

QWidget* scriptguard::GetStatusBarWidget() {
    // A widget of the application's thread: made once, there, once an application exists, and never
    // again after it is gone. Other threads get none.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    // The QPointer turns null when the widget is destroyed, while made stays true; later calls
    // then return null instead of building a second panel.
    static QPointer<QSafeScriptExecutionStatusBar> panel;
    static bool made = false;
    if (!made) {
        // Set before the construction, so a call that comes back here from the panel's constructor
        // gets null and does not start another one.
        made = true;
        panel = new QSafeScriptExecutionStatusBar(nullptr);
    }
    // Refreshed on each call from the application's thread, so the member follows the panel,
    // including its end.
    statusWidget_ = panel.data();
    return statusWidget_.data();
}

} // namespace ZarnSDK
