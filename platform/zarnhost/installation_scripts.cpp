// The host's script functions over the installation bridges and the cloud account:
//
//     installerMessageBox "A component is missing" "Setup" detail:"..." showDontDisplay:true
//         -> #(openInstaller, dontDisplay)
//     getInteropInstall "engine" "Feature" silent:false displayName:"..."
//         -> #(type, version, status, location)
//     setCloudAccount signedIn:true valid:true userName:"Ada" userId:"u-1" email:"..." token:"..."
//                     serverType:0 signInSucceeds:true        (what the host's account is; nothing kept)

#include "platform/ZARNScrpt/array.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/zkernel/skyway.h"
#include "services/setupbridge/installer.h"
#include "services/vorthshim/vorth.h"

namespace {

// Throws a script error unless there are exactly `wanted` positional arguments and each is a
// string, so the callers can use args[0] and args[1] without checks of their own. The tag is
// compared with the string class itself, so a value of another class is refused even if it could
// be converted.
void WantStrings(Value** args, int count, int wanted, const char* name) {
    // Keyword arguments do not count here: two strings followed by detail:"..." still make two.
    // The count is checked first, because the loop below indexes args up to `wanted`.
    if (positional_count(args, count) != wanted)
        throw ZarnScriptException(WStr::FromUTF8(std::string("-- Argument count error: ") + name +
                                                 " wanted " + std::to_string(wanted)));
    for (int i = 0; i < wanted; ++i)
        if (args[i]->tag != &String_class)
            throw ZarnScriptException(WStr::FromUTF8(std::string("-- ") + name + ": argument " +
                                                     std::to_string(i + 1) + " wants a string, got " +
                                                     args[i]->Format().ToUTF8()));
}

// A keyword that was not given yields an empty string, so the caller cannot tell it from one given
// as "".
WStr StringKey(const MCHAR* key, Value** args, int count) {
    Value* v = key_arg(key, args, count);
    return v ? WStr(v->to_string()) : WStr();
}

// `otherwise` applies only when the keyword is absent; an explicit false stays false.
bool BoolKey(const MCHAR* key, Value** args, int count, bool otherwise) {
    Value* v = key_arg(key, args, count);
    return v ? v->to_bool() != FALSE : otherwise;
}

Value* InstallerMessageBox(Value** args, int count) {
    WantStrings(args, count, 2, "installerMessageBox");
    const InstallerMessageBoxResult result = Installer::GetInterface().InstallerMessageBox(
        args[0]->to_string(), args[1]->to_string(), StringKey(u"detail", args, count),
        BoolKey(u"showDontDisplay", args, count, false));
    the_listener.puts(WStr::Format(u"installerMessageBox: openInstaller=%hs dontDisplay=%hs\n",
                                   result.openInstaller ? "true" : "false",
                                   result.dontDisplay ? "true" : "false"));
    // The order of the appends is what scripts rely on: they read the two flags by position.
    auto* answer = new Array(2);
    answer->append(bool_result(result.openInstaller));
    answer->append(bool_result(result.dontDisplay));
    return answer;
}

Value* GetInteropInstall(Value** args, int count) {
    WantStrings(args, count, 2, "getInteropInstall");
    const vorthshim::EngineInfo info = vorthshim::Vorth::GetInteropInstall(
        args[0]->to_string(), args[1]->to_string(), BoolKey(u"silent", args, count, false),
        StringKey(u"displayName", args, count));
    the_listener.puts(WStr::Format(u"getInteropInstall: type=%d version=%d status=%d location=%s\n",
                                   info.type, info.version, info.status, info.location.data()));
    // Scripts read these four by position too, so a new value belongs at the end.
    auto* answer = new Array(4);
    answer->append(Integer::intern(info.type));
    answer->append(Integer::intern(info.version));
    answer->append(Integer::intern(info.status));
    answer->append(new String(info.location));
    return answer;
}

Value* SetCloudAccount(Value** args, int count) {
    // A positional argument has no meaning here, so it raises an error instead of being silently
    // dropped.
    if (positional_count(args, count) != 0)
        throw ZarnScriptException(u"-- setCloudAccount takes only keyword arguments");
    // Each call starts from a fresh account, so a keyword left out falls back to its default and
    // does not keep the value of an earlier call.
    KorvellSkyway::Account account;
    account.loggedIn = BoolKey(u"signedIn", args, count, false);
    // Must follow the line that sets loggedIn, which is its default: signedIn:true alone also
    // gives valid = true, while signedIn:true valid:false describes a signed-in account that is
    // not valid.
    account.valid = BoolKey(u"valid", args, count, account.loggedIn);
    account.userName = StringKey(u"userName", args, count);
    account.userId = StringKey(u"userId", args, count);
    account.email = StringKey(u"email", args, count);
    account.token = StringKey(u"token", args, count);
    // Without the keyword the account keeps the server environment it was constructed with.
    if (Value* server = key_arg(u"serverType", args, count))
        account.serverEnvironment = server->to_int();
    account.logInSucceeds = BoolKey(u"signInSucceeds", args, count, true);
    HostKorvellSkyway().SetAccount(std::move(account));
    return &ok;
}

// These globals bind the script names to the functions above while static objects are constructed,
// so nothing in this code calls them by name.
Primitive g_installerMessageBox(u"installerMessageBox", InstallerMessageBox);
Primitive g_getInteropInstall(u"getInteropInstall", GetInteropInstall);
Primitive g_setCloudAccount(u"setCloudAccount", SetCloudAccount);

} // namespace
