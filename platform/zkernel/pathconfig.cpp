/*
 * Turns a folder id into a path: an explicitly set folder wins, then a cached one; otherwise the
 * path is built from the root and a subfolder name, created on disk and cached. The root is worked
 * out on first use unless SetRoot came before. Moving the root leaves the explicit folders as they
 * are.
 */
#include "platform/zkernel/pathconfig.h"

#include "platform/win/services/winreg.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/ini.h"
#include "platform/zkernel/notify.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

WStr DefaultRoot() {
    return WStr::FromUTF8(ZarnSDK::Util::DefaultHostRoot().string());
}

WStr SubFolder(int which) {
    switch (which) {
    case APP_EXPORT_DIR:
        return u"export";
    case APP_PLUGCFG_DIR:
        return u"plugcfg";
    case APP_MAIN_DIR:
        return u"program/";
    case APP_TEMP_DIR:
        return u"temp";
    case APP_USER_SETTINGS_DIR:
        return u"settings";
    case APP_USER_PRESETS_DIR:
        return u"presets";
    case APP_STARTUPSCRIPTS_DIR:
        return u"startup";
    default:
        return WStr::Format(u"dir%d", which);
    }
}

} // namespace

IPathConfigMgr* IPathConfigMgr::GetPathConfigMgr() {
    static IPathConfigMgr manager;
    return &manager;
}

const WStr& IPathConfigMgr::GetRoot() {
    if (root_.isNull())
        root_ = DefaultRoot();
    return root_;
}

void IPathConfigMgr::SetRoot(const WStr& root) {
    root_ = root;
    // Cached paths still name the old root; dropping them makes GetDir build and create them
    // again, and ends the pointers it gave out for them.
    cache_.clear();
    // The user's registry file lies below the host root too; the machine's state does not move with it.
    ZarnSDK::Win::SetUserRegistryFolder(ZarnSDK::Util::ToFsPath(root.str()) / "registry");
}

const MCHAR* IPathConfigMgr::GetDir(int which) {
    if (const auto it = explicit_.find(which); it != explicit_.end())
        return it->second.data();
    auto it = cache_.find(which);
    if (it == cache_.end()) {
        // With the root /r, APP_TEMP_DIR gives /r/temp and the id 7 gives /r/dir7.
        it = cache_.emplace(which, GetRoot() + u"/" + SubFolder(which)).first;
        std::error_code ignored; // a folder that cannot be made shows when it is used
        std::filesystem::create_directories(ZarnSDK::Util::ToFsPath(it->second.str()), ignored);
    }
    return it->second.data();
}

void IPathConfigMgr::SetDir(int which, const MCHAR* folder) {
    explicit_[which] = WStr(folder ? folder : u"");
    BroadcastNotification(NOTIFY_APP_FOLDER_CHANGED, &which);
}

bool IPathConfigMgr::AppendSlash(MCHAR* path) const {
    if (!path)
        return false;
    size_t n = 0;
    while (n < ZARN_MAX_PATH && path[n])
        ++n;
    if (n > 0 && path[n - 1] == u'/')
        return true;
    // Room is needed for the slash and a new NUL: a text of 258 units just fits, one of 259 is
    // refused.
    if (n + 2 > ZARN_MAX_PATH)
        return false;
    path[n] = u'/';
    path[n + 1] = 0;
    return true;
}
