/*
 * Answers the host's questions about its surroundings: switches come from environment variables,
 * folders and ini paths from the path configuration manager. Only UtilGetFolderPath touches the
 * disk; the two ini functions just join a folder and a file name.
 */
#include "platform/zkernel/hostutil.h"

#include "platform/win/services/processenv.h"
#include "platform/zarnutil/ini.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/pathconfig.h"

#include <filesystem>
#include <string>
#include <system_error>

const MCHAR* UtilityInterface::GetRegistryKeyBase() {
    return u"SOFTWARE\\Krvl\\Zarn";
}

bool UtilityInterface::GetBoolEnvironmentVariable(const MCHAR* name, bool defaultValue) {
    // With no buffer the call answers the size needed, including the closing null, or 0 when the
    // variable is undefined.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return defaultValue;
    std::u16string text(size, u'\0');
    // The second call answers the length without the null, so the resize cuts it off: for "on" the
    // size is 3 and the final length 2.
    text.resize(GetEnvironmentVariableW(name, text.data(), size));
    const std::u16string_view word = ZarnSDK::Util::TrimBlanks(text);
    for (const MCHAR* yes : {u"1", u"true", u"yes", u"on"}) {
        if (ZarnSDK::Util::EqualsNoCase(word, yes))
            return true;
    }
    for (const MCHAR* no : {u"0", u"false", u"no", u"off"}) {
        if (ZarnSDK::Util::EqualsNoCase(word, no))
            return false;
    }
    return defaultValue;
}

bool UtilGetFolderPath(int csidl, WStr& path) {
    const MCHAR* leaf = csidl == CSIDL_APPDATA          ? u"appdata"
                        : csidl == CSIDL_LOCAL_APPDATA  ? u"localappdata"
                        : csidl == CSIDL_COMMON_APPDATA ? u"common"
                                                        : nullptr;
    if (!leaf)
        return false;
    const WStr folder = IPathConfigMgr::GetPathConfigMgr()->GetRoot() + u"/" + leaf;
    std::error_code ec;
    // An existing folder is not an error here, which is why the error code is tested and not the
    // returned bool.
    std::filesystem::create_directories(ZarnSDK::Util::ToFsPath(folder.str()), ec);
    if (ec)
        return false;
    path = folder;
    return true;
}

WStr UtilGetHostIniFilePath() {
    return WStr(IPathConfigMgr::GetPathConfigMgr()->GetDir(APP_USER_SETTINGS_DIR)) + u"/zarnhost.ini";
}

WStr UtilGetFullPluginIniFilePath() {
    return WStr(IPathConfigMgr::GetPathConfigMgr()->GetDir(APP_PLUGCFG_DIR)) + u"/plugin.ini";
}
