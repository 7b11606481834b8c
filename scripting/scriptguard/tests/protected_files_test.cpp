// Protected files: the host's configuration files, extensions, and trusted folders with their links.

#include "platform/marketwell/plugin_package_manager.h"
#include "platform/win/services/certstore.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hostutil.h"
#include "platform/zkernel/notify.h"
#include "scripting/scriptguard/protected_files.h"
#include "scripting/scriptguard/scriptguard.h"
#include "scripting/scriptguard/tests/guard_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace ZarnSDK;
using scriptguard_test::GuardFixture;
using scriptguard_test::Shell;

namespace {

// Lowers byte by byte. The cast to unsigned char comes first because std::tolower is undefined for
// negative values, which the bytes of non-ASCII UTF-8 text have where char is signed.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Works on a small tree in which one folder, "trusted", is registered. "trustedness" shares its
// first letters without lying in it, so a plain prefix comparison would show up as a failure, and
// "outside" holds links that lead into "trusted".
class Protected : public GuardFixture {
protected:
    void SetUp() override {
        GuardFixture::SetUp();
        // The base SetUp has to run first: canonical throws for a path that does not exist.
        // Resolving the base here keeps links in the temporary folder's own path out of the
        // expected values.
        base_ = std::filesystem::canonical(Dir());
        for (const char* folder : {"trusted/sub/deep", "trustedness", "outside", "Mixed/Case"})
            std::filesystem::create_directories(base_ / folder);
        std::filesystem::create_directory_symlink(base_ / "trusted/sub", base_ / "outside/into");
        // This link is made before its target; create_symlink stores the text without looking at
        // where it points.
        std::filesystem::create_symlink(base_ / "trusted/sub/target.txt", base_ / "outside/file-link.txt");
        std::ofstream(base_ / "trusted/sub/target.txt") << "x";
        // Links to a file that does not exist yet: a write makes it where they point.
        std::filesystem::create_symlink(base_ / "trusted/sub/new.pem", base_ / "outside/new-link.pem");
        // The relative target is resolved from the link's own folder, so following "chain" takes
        // two hops: outside/new-link.pem, then trusted/sub/new.pem, which is never created.
        std::filesystem::create_symlink("new-link.pem", base_ / "outside/chain");
        files_.AddTrustedFolder(Text("trusted").data());
    }
    // Gives an absolute path under the test's folder, which need not exist. The argument must not
    // start with a slash, since joining an absolute path would drop base_.
    WStr Text(const std::string& relative) const { return WStr::FromUTF8((base_ / relative).string()); }

    std::filesystem::path base_;
    ProtectedFiles files_;
};

} // namespace

// Checks the table with a second sort made outside the program. Python compares texts by code
// point, which differs from UTF-16 order once surrogates occur, hence the big-endian UTF-16 key:
// its bytes compare as the code units do.
TEST_F(Protected, ExtensionTableIsSortedByUtf16UnitsAndComplete) {
    const auto& table = files_.Extensions();
    EXPECT_EQ(table.size(), 76u);
    std::string list;
    for (const auto& e : table)
        list += WStr(e).ToUTF8() + "\n";
    // Python sorts the same texts by their UTF-16 code units, and finds this system's additions.
    const std::string check =
        Shell("printf '%s' '" + list +
              "' | /usr/bin/python3 -c \"import sys; t = sys.stdin.read().split(); "
              "print(t == sorted(t, key=lambda s: s.encode('utf-16-be')), len(set(t)), "
              "all(e in t for e in ('.inf', '.inf1', '.so', '.sh', '.pth', '.dll', '.bat')))\"");
    // The three answers are: in order, 76 distinct texts, and every one of the seven named
    // extensions present. With the table's size also 76, the distinct count rules out duplicates.
    // The line end comes from Python's print.
    EXPECT_EQ(check, "True 76 True\n");
}

// Two lookups with different rules: one goes by the extension of the last path component, the
// other by whole file names or by the full path of particular ini files.
TEST_F(Protected, ByExtensionAndByConfigurationName) {
    // Trailing dots and spaces are dropped before the extension is taken, so "RUN.BAT. ." counts
    // as .bat, and "a.py/." still names a.py. A folder's extension does not count: "dir.sh/file"
    // has none. An unpaired surrogate in the name must not hide the .exe after it.
    const std::pair<const MCHAR*, bool> byExtension[] = {
        {u"/x/RUN.BAT. .", true},    {u"/x/tool.inf", true},     {u"/x/tool.inf1", true},
        {u"/x/lib.SO", true},        {u"/x/go.sh  ", true},      {u"/x/a.zs", true},
        {u"/x/.bashrc", true},       {u"/x/plug.zqe", true},     {u"/x/notes.txt", false},
        {u"/x/no_extension", false}, {u"/x/dir.sh/file", false}, {u"", false},
        {u"/x/a.py/.", true},        {u"/x/\xD800.exe", true},   {u"/x/site.PTH", true},
    };
    for (const auto& [name, expected] : byExtension)
        EXPECT_EQ(files_.IsProtectedFileBasedOnExtension(name), expected) << WStr(name).ToUTF8();
    EXPECT_FALSE(files_.IsProtectedFileBasedOnExtension(nullptr));

    const WStr hostIni = GetCOREInterface()->GetZarnIniFile();
    // A listed name matches in any folder and in any case, but as a whole: "plugin2.ini" is
    // another name than "plugin.ini", and "packagecontents.ini" differs from the listed XML file
    // by its extension alone.
    const std::pair<WStr, bool> byName[] = {
        {u"/any/Plugin.INI", true},
        {u"relative/zarn.ini", true},
        {u"/a/PhysicalMaterialTemplates.ini.", true},
        {u"/a/plugin.usersettings.ini", true},
        {u"/a/PackageContents.xml", true},
        {u"/a/plugin2.ini", false},
        {u"/a/packagecontents.ini", false},
        {hostIni, true},
        {Text("outside/../settings/zarnhost.ini"), true}, // the host's main ini file, spelt another way
        {UtilGetFullPluginIniFilePath(), true},
    };
    for (const auto& [name, expected] : byName)
        EXPECT_EQ(files_.IsProtectedINIFile(name.data()), expected) << name.ToUTF8();
    EXPECT_FALSE(files_.IsProtectedINIFile(nullptr));
}

// The canonical form against coreutils' realpath (links resolved where the path exists, the rest
// normalised), lower case.
TEST_F(Protected, CanonicalPathsAgreeWithRealpath) {
    // A relative part of 7 + 2000 * 2 = 4007 characters, with no folder below "outside" existing,
    // so nearly the whole path goes through the branch that just normalises.
    std::string deep = "outside";
    for (int i = 0; i < 2000; ++i)
        deep += "/p";
    // Links are resolved before ".." is applied: "outside/into/../x" becomes trusted/sub/../x and
    // so trusted/x, not outside/x. Where a part is missing, ".." simply removes the name before
    // it: "none/.." vanishes.
    const std::vector<std::string> names = {
        "trusted/sub/target.txt",
        "outside/into/target.txt",
        "outside/into/../x",
        "outside/file-link.txt",
        "outside/./none/../new.txt",
        "trusted/sub/",
        "outside//into///deep",
        "Mixed/Case/New File.TXT",
        "outside/missing/more/parts",
        "outside/chain",
        deep,
    };
    for (const auto& name : names) {
        const std::string path = (base_ / name).string();
        // The option -m lets realpath accept missing components, and the quotes keep the space in
        // "New File.TXT" within one argument.
        std::string expected = Shell("realpath -m -- '" + path + "'");
        // Drops the line end that realpath prints after the path.
        expected.pop_back();
        EXPECT_EQ(ProtectedFiles::CanonicalPath(WStr::FromUTF8(path).data()).ToUTF8(), Lower(expected))
            << name;
    }
    // The long-path prefix and a relative name (against the current folder) change nothing.
    const std::string target = (base_ / "outside/into/target.txt").string();
    EXPECT_EQ(ProtectedFiles::CanonicalPath(WStr::FromUTF8("\\\\?\\" + target).data()),
              ProtectedFiles::CanonicalPath(WStr::FromUTF8(target).data()));
    // The current folder belongs to the whole process, so it is put back below before later tests
    // run and before TearDown deletes the folder.
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(base_ / "outside");
    EXPECT_EQ(ProtectedFiles::CanonicalPath(u"into/target.txt"),
              ProtectedFiles::CanonicalPath(WStr::FromUTF8(target).data()));
    std::filesystem::current_path(before);
}

// Both sides are compared in canonical form, and the file asked about need not exist.
TEST_F(Protected, TrustedFoldersCoverWhatLiesInThemLinksResolved) {
    // The case with two ".." shows why links come first: into is trusted/sub, one step up is
    // trusted, the next is the base, and the path ends in outside/c.txt, which is not trusted.
    const std::pair<std::string, bool> cases[] = {
        {"trusted/a.txt", true},
        {"trusted/sub/deep/b.txt", true},
        {"trusted", true}, // the folder itself
        {"trusted/", true},
        {"TRUSTED/new.txt", true}, // compared in lower case
        {"trustedness/c.txt", false},
        {"outside/c.txt", false},
        {"outside/into/c.txt", true},    // a linked folder leads inside
        {"outside/file-link.txt", true}, // and so does a linked file
        {"outside/new-link.pem", true},  // even one that does not exist yet
        {"outside/chain", true},
        {"outside/into/../../outside/c.txt", false},
        {"outside/../trusted/x", true},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(files_.IsInTrustedFolder(Text(name).data()), expected) << name;
    EXPECT_TRUE(files_.IsInTrustedFolder(WStr(u"\\\\?\\" + Text("trusted/a.txt").str()).data()));
    // No name at all lies in no folder; both forms are answered with false.
    EXPECT_FALSE(files_.IsInTrustedFolder(u""));
    EXPECT_FALSE(files_.IsInTrustedFolder(nullptr));
}

TEST_F(Protected, FolderListsSkipEmptyPiecesAndTrailingSeparators) {
    // A fresh object, because files_ already trusts a folder and the comparison below covers the
    // complete set.
    ProtectedFiles files;
    // Splits into "outside", an empty piece and "trustedness/"; the last loses its slash in the
    // canonical form.
    files.AddTrustedFolderList((Text("outside") + u";;" + Text("trustedness") + u"/").data());
    files.AddTrustedFolderList(u";");
    files.AddTrustedFolder(nullptr);
    files.AddTrustedFolder(u"");
    // Equality of the whole set also proves that the empty pieces, the null and the empty text
    // added nothing.
    EXPECT_EQ(files.TrustedFolders(), (std::unordered_set<std::u16string>{
                                          ProtectedFiles::CanonicalPath(Text("outside").data()).str(),
                                          ProtectedFiles::CanonicalPath(Text("trustedness").data()).str()}));
}

// Follows one manager from the host's start through later folder changes, with the trusted set
// growing and never losing a folder.
TEST_F(Protected, TheHostsFoldersAreTrustedAtStartAndWhenTheyChange) {
    ::setenv("KRVL_APPLICATION_PLUGINS", (Text("outside") + u";" + u";").ToUTF8().c_str(), 1);
    // The package and plug-in folders are set before the start notification below, so that they
    // are in place when the manager gathers its folders.
    PluginPackageManager::GetInstance()->SetPrivatePackageInstallPath(Text("packages"));
    Interface* core = GetCOREInterface();
    core->AddPlugInDir(Text("plugins"));
    scriptguard guard;
    BroadcastNotification(NOTIFY_SYSTEM_POST_START);
    IPathConfigMgr* paths = IPathConfigMgr::GetPathConfigMgr();
    WStr common;
    // Stops the test on failure, since the paths built from common further down would mean
    // nothing.
    ASSERT_TRUE(UtilGetFolderPath(CSIDL_COMMON_APPDATA, common));
    // With what guards scripts: the machine's registry and certificate stores, the user's registry and
    // the host's settings.
    const auto machine = [](const std::filesystem::path& folder) { return WStr::FromUTF8(folder.string()); };
    // The set holds canonical texts, so each folder has to go through CanonicalPath before it is
    // looked up.
    for (const WStr& folder :
         {common, Text("packages"), Text("outside"), WStr(paths->GetDir(APP_MAIN_DIR)), Text("plugins"),
          WStr(paths->GetDir(15)), WStr(paths->GetDir(49)), WStr(paths->GetDir(APP_STARTUPSCRIPTS_DIR)),
          machine(Win::MachineRegistryFolder()), machine(Win::TrustStoreFolder()),
          machine(Win::UserRegistryFolder()), WStr(paths->GetDir(APP_USER_SETTINGS_DIR)),
          WStr(paths->GetDir(APP_PLUGCFG_DIR))})
        EXPECT_TRUE(guard.Files().TrustedFolders().count(ProtectedFiles::CanonicalPath(folder.data()).str()))
            << folder.ToUTF8();
    // A .txt file is not protected by its extension, so this answer can come from the folder
    // alone.
    EXPECT_TRUE(guard.IsProtectedFile((common + u"/deep/inside.txt").data()));
    EXPECT_TRUE(guard.IsProtectedFile(Text("anywhere/tool.py").data())); // by extension
    EXPECT_FALSE(guard.IsProtectedFile(Text("trustedness/notes.txt").data()));

    // A script folder set anew is trusted as well (the old one stays); other folders change nothing.
    const size_t before = guard.Files().TrustedFolders().size();
    paths->SetDir(20, Text("elsewhere").data());
    // The notification's parameter is a pointer to the folder's number, here one that the manager
    // does not follow; the null after it has to be tolerated too.
    int none = 20;
    BroadcastNotification(NOTIFY_APP_FOLDER_CHANGED, &none);
    BroadcastNotification(NOTIFY_APP_FOLDER_CHANGED, nullptr);
    EXPECT_EQ(guard.Files().TrustedFolders().size(), before);
    // The test sends no notification of its own here: SetDir alone has to reach the manager.
    paths->SetDir(49, Text("presets2").data());
    // Exactly one more: the new folder is added and the former one is not replaced.
    EXPECT_EQ(guard.Files().TrustedFolders().size(), before + 1);
    EXPECT_TRUE(guard.IsProtectedFile(Text("presets2/a.txt").data()));
    EXPECT_TRUE(guard.IsProtectedFile((WStr(paths->GetDir(15)) + u"/a.txt").data()));
    // So is a settings folder set anew.
    paths->SetDir(APP_USER_SETTINGS_DIR, Text("settings2").data());
    EXPECT_EQ(guard.Files().TrustedFolders().size(), before + 2);
    EXPECT_TRUE(guard.IsProtectedFile(Text("settings2/window.json").data()));
}
