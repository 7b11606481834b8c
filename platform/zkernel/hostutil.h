#pragma once
// The host's utility services: its registry key base, switches read from the environment, the Windows
// special folders of this system and the paths of the host's own ini files.

#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/zkernel_export.h"

class ZKERNEL_EXPORT UtilityInterface {
public:
    // The registry key below which the host keeps its keys, under HKEY_LOCAL_MACHINE for the machine's
    // settings and HKEY_CURRENT_USER for the user's: "SOFTWARE\\Krvl\\Zarn".
    static const MCHAR* GetRegistryKeyBase();
    // The variable read as a switch: "1", "true", "yes" and "on" are true, "0", "false", "no" and "off"
    // false (in any case, blanks around ignored); any other text, and an undefined variable, gives
    // `defaultValue`.
    static bool GetBoolEnvironmentVariable(const MCHAR* name, bool defaultValue);
};

// Windows special folder ids.
inline constexpr int CSIDL_APPDATA = 0x1A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x1C;
inline constexpr int CSIDL_COMMON_APPDATA = 0x23;

// The special folder on this system, below the host root: "appdata", "localappdata" and "common" (the
// application data all users share); created on first use. False, `path` untouched, for other ids.
ZKERNEL_EXPORT bool UtilGetFolderPath(int csidl, WStr& path);
// The host's main ini file: "zarnhost.ini" in the user settings folder.
ZKERNEL_EXPORT WStr UtilGetHostIniFilePath();
// The host's plug-in ini file: "plugin.ini" in the plug-in settings folder.
ZKERNEL_EXPORT WStr UtilGetFullPluginIniFilePath();
