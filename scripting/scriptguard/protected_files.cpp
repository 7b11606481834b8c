/*
 * Answers whether a file name belongs to the host, by three independent tests: a configuration
 * file's name or place, an extension from a fixed table, and a folder in the trusted set. The name
 * and extension tests first strip what trails the name, while the folder test turns the whole path
 * into its canonical form. Trusted folders go through that same conversion when they are added, so
 * a plain set lookup is enough later. The manager's methods below fill the set from the host's own
 * folders and pass script questions on to these tests; a folder counts only once it has been
 * added.
 */
#include "scripting/scriptguard/protected_files.h"

#include "platform/marketwell/plugin_package_manager.h"
#include "platform/win/services/certstore.h"
#include "platform/win/services/fileapi.h"
#include "platform/win/services/processenv.h"
#include "platform/win/services/winreg.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/ini.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hostutil.h"
#include "platform/zkernel/pathconfig.h"
#include "scripting/scriptguard/scriptguard.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

namespace ZarnSDK {

namespace {

// The host's script files (the first five), Python files (".pth" files run as Python starts),
// executables and scripts of both systems, and the host's plug-in modules.
const MCHAR* const kExtensions[] = {
    u".zs",     u".zcr", u".zrs",    u".zzp", u".zse", u".res", u".py",       u".pyw", u".pyc", u".pyd",
    u".pyo",    u".pth", u".bashrc", u".bat", u".sh",  u".bin", u".cmd",      u".com", u".cpl", u".exe",
    u".gadget", u".inf", u".inf1",   u".ins", u".inx", u".isu", u".job",      u".jse", u".lnk", u".msc",
    u".msi",    u".msp", u".mst",    u".paf", u".pif", u".ps1", u".reg",      u".rgs", u".scr", u".sct",
    u".shb",    u".shs", u".u3p",    u".vb",  u".vbe", u".vbs", u".vbscript", u".ws",  u".wsf", u".wsh",
    u".dll",    u".so",  u".zqz",    u".zqu", u".zqo", u".zqm", u".zqc",      u".zqi", u".zqt", u".zqe",
    u".zqv",    u".zqk", u".zqb",    u".zqf", u".zqr", u".zwf", u".zwi",      u".zws", u".zkt", u".zhx",
    u".zqh",    u".zqn", u".zqa",    u".zqs", u".zqy", u".zqx",
};

// Lower case and without extension, because IsProtectedINIFile compares them with a base name it
// has already lowered; an entry with a capital would never match.
const MCHAR* const kIniBaseNames[] = {u"zarn", u"plugin", u"plugin.usersettings",
                                      u"photometriclighttemplates", u"physicalmaterialtemplates"};

const std::u16string kLongPathPrefix = u"\\\\?\\";
// As many links as the system follows before it gives up on a path.
constexpr int kMaxLinkHops = 40;

WStr Lower(WStr text) {
    text.toLower();
    return text;
}

// This system's long form of an existing path (every link resolved), or nothing.
bool LongForm(const std::u16string& path, std::u16string& resolved) {
    // The call reports the length without the terminator when the text fits, and the size it needs
    // when it does not. A result as large as the buffer is therefore a failure, as is 0.
    std::u16string buffer(PATH_MAX, u'\0');
    const DWORD n = GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0 || n >= buffer.size())
        return false;
    // Cuts the unused zeros off the end; left in, they would be part of the string and spoil every
    // later comparison.
    buffer.resize(n);
    resolved = std::move(buffer);
    return true;
}

} // namespace

// The table above is grouped by kind, not sorted, while IsProtectedFileBasedOnExtension looks
// names up with a binary search. Sorting here lets new entries be added anywhere in the table, as
// long as they are lower case.
ProtectedFiles::ProtectedFiles() : extensions_(std::begin(kExtensions), std::end(kExtensions)) {
    std::sort(extensions_.begin(), extensions_.end());
}

// Works from the end, one character at a time, so mixed tails go too: "setup.exe. ." becomes
// "setup.exe" and its extension is seen again. A null name gives an empty text.
WStr ProtectedFiles::CleanFileName(const MCHAR* name) {
    std::u16string s = name ? name : u"";
    bool first = true;
    while (!s.empty() && (s.back() == u'.' || s.back() == u' ')) {
        const MCHAR removed = s.back();
        s.pop_back();
        // "folder/." names the folder.
        if (first && removed == u'.' && !s.empty() && s.back() == u'/')
            s.pop_back();
        // Only a dot that is the very last character may take a slash with it: "folder/." becomes
        // "folder", but "folder/.." becomes "folder/".
        first = false;
    }
    return WStr(std::move(s));
}

// Works in a fixed order: strip the prefix, make the path absolute, follow a final link, resolve
// the part that exists, then normalise and lower the case. Both trusted folders and the names
// asked about pass through here, so a change to any step affects both sides alike.
WStr ProtectedFiles::CanonicalPath(const MCHAR* path) {
    std::u16string text = path ? path : u"";
    if (text.compare(0, kLongPathPrefix.size(), kLongPathPrefix) == 0)
        text.erase(0, kLongPathPrefix.size());
    if (text.empty() || text[0] != u'/') {
        // The first call returns the size with the terminator, the second the length without it:
        // for "/home/a" that is 8, then 7, and the resize drops the spare zero. If the folder
        // cannot be read, the text simply gets a leading slash.
        const DWORD size = GetCurrentDirectoryW(0, nullptr);
        std::u16string cwd(size, u'\0');
        cwd.resize(size ? GetCurrentDirectoryW(size, cwd.data()) : 0);
        text = cwd + u"/" + text;
    }
    // A link whose file does not exist yet is written through to the place it names: that place is
    // judged. (A link to an existing file is resolved with the rest below.)
    for (int hops = 0; hops < kMaxLinkHops; ++hops) {
        std::error_code ec;
        const std::filesystem::path file = Util::ToFsPath(text);
        if (!std::filesystem::is_symlink(file, ec))
            break;
        const std::filesystem::path target = std::filesystem::read_symlink(file, ec);
        if (ec)
            break;
        // A relative target counts from the folder that holds the link: "/a/link" pointing to
        // "b/c" becomes "/a/b/c". The loop then looks at the new text, so chains of links are
        // followed, and the hop limit ends a circle.
        text = WStr::FromUTF8((target.is_absolute() ? target : file.parent_path() / target).string()).str();
    }
    // Links are resolved before ".." is taken lexically, so that "link/.." goes where the file system
    // goes. The part that exists is resolved; the rest is kept as written.
    std::u16string existing = text;
    std::u16string rest;
    std::u16string resolved;
    // Shortens the path from the right until some part resolves, gathering the cut pieces in rest.
    // If only "/a" exists of "/a/b/c", rest grows from "c" to "b/c", and the resolved "/a" gets it
    // back behind a slash.
    for (;;) {
        if (LongForm(existing, resolved)) {
            text = rest.empty() ? resolved : resolved + u"/" + rest;
            break;
        }
        const auto slash = existing.find_last_of(u'/');
        if (slash == std::u16string::npos || slash == 0)
            break; // nothing of it exists: the absolute text stays
        rest = rest.empty() ? existing.substr(slash + 1) : existing.substr(slash + 1) + u"/" + rest;
        existing.erase(slash);
    }
    Util::Path canonical{WStr(text)};
    canonical.Normalize();
    return Lower(canonical.GetString());
}

// Tries the cheap name checks first; these ignore the folder, so a zarn.ini anywhere is protected.
// Only then is the path compared with the two configuration files actually in use, which may bear
// other names.
bool ProtectedFiles::IsProtectedINIFile(const MCHAR* name) const {
    if (!name)
        return false;
    const WStr cleaned = CleanFileName(name);
    WStr base, extension;
    Util::SplitFilename(cleaned, nullptr, &base, &extension);
    base.toLower();
    extension.toLower();
    if (extension == WStr(u".ini") && std::any_of(std::begin(kIniBaseNames), std::end(kIniBaseNames),
                                                  [&](const MCHAR* b) { return base == WStr(b); }))
        return true;
    if (base == WStr(u"packagecontents") && extension == WStr(u".xml"))
        return true;
    // The comparison uses the cleaned name, so trailing dots or spaces do not hide a match.
    // Without a core interface the first comparison is skipped, and the plug-in file still
    // decides.
    const Util::Path file(cleaned);
    if (Interface* core = GetCOREInterface();
        core && file.ResolvesEquivalent(Util::Path(core->GetZarnIniFile())))
        return true;
    return file.ResolvesEquivalent(Util::Path(UtilGetFullPluginIniFilePath()));
}

bool ProtectedFiles::IsProtectedFileBasedOnExtension(const MCHAR* name) const {
    if (!name)
        return false;
    WStr extension;
    // Cleaning comes first, since "run.bat." would otherwise not show ".bat" as its extension.
    Util::SplitFilename(CleanFileName(name), nullptr, nullptr, &extension);
    if (extension.isNull())
        return false;
    extension.toLower();
    return std::binary_search(extensions_.begin(), extensions_.end(), extension.str());
}

bool ProtectedFiles::IsInTrustedFolder(const MCHAR* name) const {
    if (!name || !*name || trusted_.empty())
        return false;
    // Needed because the set holds canonical texts only; a relative, linked or differently cased
    // name would miss its entry.
    const std::u16string path = CanonicalPath(name).str();
    if (trusted_.count(path))
        return true; // a trusted folder itself
    // Tests each parent folder from the innermost out: for "/opt/zarn/x.txt" first "/opt/zarn",
    // then "/opt". Cutting only at a slash keeps "/opt/zarn2/x" from matching "/opt/zarn". The
    // slash at index 0 is left out, as the text before it is empty.
    for (size_t i = path.size(); i-- > 1;) {
        if (path[i] == u'/' && trusted_.count(path.substr(0, i)))
            return true;
    }
    return false;
}

void ProtectedFiles::AddTrustedFolder(const MCHAR* folder) {
    if (folder && *folder)
        trusted_.insert(CanonicalPath(folder).str());
}

void ProtectedFiles::AddTrustedFolderList(const MCHAR* list) {
    if (!list)
        return;
    const std::u16string text = list;
    // For "a;;b" the pieces start at 0, 2 and 3, and the empty one at 2 is skipped. Taking the
    // smaller of npos and the size makes the last piece end with the text, and end + 1 then passes
    // the size and stops the loop.
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(u';', start), text.size());
        if (end > start)
            AddTrustedFolder(text.substr(start, end - start).c_str());
        start = end + 1;
    }
}

// --- The manager's answers ---

bool scriptguard::IsProtectedINIFile(const MCHAR* filename) {
    return files_.IsProtectedINIFile(filename);
}

bool scriptguard::IsProtectedFileBasedOnExtension(const MCHAR* filename) {
    return files_.IsProtectedFileBasedOnExtension(filename);
}

// Joins the extension and folder tests, the cheaper one first, since the folder test may have to
// ask the file system. The INI test is not part of it; callers ask that separately.
bool scriptguard::IsProtectedFile(const MCHAR* filename) {
    return IsProtectedFileBasedOnExtension(filename) || files_.IsInTrustedFolder(filename);
}

// Without a core interface nothing is added. Running it again is harmless, because the set keeps
// one copy of each folder.
void scriptguard::TrustPluginFolders() {
    Interface* core = GetCOREInterface();
    if (!core)
        return;
    for (int i = 0; i < core->GetPlugInEntryCount(); ++i)
        files_.AddTrustedFolder(core->GetPlugInDir(i));
}

void scriptguard::TrustScriptFolders() {
    IPathConfigMgr* paths = IPathConfigMgr::GetPathConfigMgr();
    for (int id : {15, 26, 16, 28, 27, 49})
        files_.AddTrustedFolder(paths->GetDir(id));
}

// Gathers the folders from every source; their order does not matter, as they all end in one set.
// The environment variable may name several folders, so it takes the list form.
void scriptguard::BuildTrustedFolders() {
    WStr common;
    if (UtilGetFolderPath(CSIDL_COMMON_APPDATA, common))
        files_.AddTrustedFolder(common.data());
    if (PluginPackageManager* packages = PluginPackageManager::GetInstance())
        files_.AddTrustedFolder(packages->GetPrivatePackageInstallPath().data());
    if (const DWORD size = GetEnvironmentVariableW(u"KRVL_APPLICATION_PLUGINS", nullptr, 0)) {
        // The size asked for first includes the terminator; the second call's return value trims
        // it away.
        std::u16string list(size, u'\0');
        list.resize(GetEnvironmentVariableW(u"KRVL_APPLICATION_PLUGINS", list.data(), size));
        files_.AddTrustedFolderList(list.c_str());
    }
    files_.AddTrustedFolder(IPathConfigMgr::GetPathConfigMgr()->GetDir(APP_MAIN_DIR));
    // The class name in front calls exactly these implementations, even if a derived class
    // overrides them.
    scriptguard::TrustPluginFolders();
    scriptguard::TrustScriptFolders();
    TrustHostStateFolders();
}

// Covers folders where the host keeps its own state and settings, so files there are protected
// whatever their extension.
void scriptguard::TrustHostStateFolders() {
    for (const std::filesystem::path& folder : {Util::DefaultMachineRoot(), Win::MachineRegistryFolder(),
                                                Win::TrustStoreFolder(), Win::UserRegistryFolder()})
        files_.AddTrustedFolder(WStr::FromUTF8(folder.string()).data());
    IPathConfigMgr* paths = IPathConfigMgr::GetPathConfigMgr();
    for (int id : {APP_USER_SETTINGS_DIR, APP_PLUGCFG_DIR})
        files_.AddTrustedFolder(paths->GetDir(id));
}

} // namespace ZarnSDK
