#pragma once
// The host's configured folders, by id. They lie below one host root folder: ZARN_HOST_ROOT when set,
// else "zarnhost" in the user's data folder. A folder is created the first time it is asked for.

#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/zkernel_export.h"

#include <map>

// Folder ids the host knows by name. Other ids get a folder of their own, "dir<id>".
inline constexpr int APP_EXPORT_DIR = 3;          // default output folder
inline constexpr int APP_PLUGCFG_DIR = 9;         // plug-in settings files
inline constexpr int APP_STARTUPSCRIPTS_DIR = 16; // scripts the host runs as it starts
inline constexpr int APP_MAIN_DIR = 20;           // the host's program folder; ends with a separator
inline constexpr int APP_TEMP_DIR = 29;           // temporary files
inline constexpr int APP_USER_SETTINGS_DIR = 48;
inline constexpr int APP_USER_PRESETS_DIR = 49;

inline constexpr int ZARN_MAX_PATH = 260;

class ZKERNEL_EXPORT IPathConfigMgr {
public:
    static IPathConfigMgr* GetPathConfigMgr();

    // The folder's text; the pointer stays valid until the folder is set again.
    const MCHAR* GetDir(int which);
    // Sets one folder; the text is kept as given. Broadcasts NOTIFY_APP_FOLDER_CHANGED with the id.
    void SetDir(int which, const MCHAR* folder);
    // Moves every folder not set explicitly, and the user's registry file, below `root`.
    void SetRoot(const WStr& root);
    const WStr& GetRoot();
    // Appends '/' to the NUL-terminated text unless it ends with one; the buffer holds ZARN_MAX_PATH units
    // and a text that would not fit is left alone. False when nothing was appended for lack of room.
    bool AppendSlash(MCHAR* path) const;

private:
    std::map<int, WStr> explicit_;
    std::map<int, WStr> cache_;
    WStr root_;
};
