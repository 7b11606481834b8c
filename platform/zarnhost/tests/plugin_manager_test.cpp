/*
 * Drives the plug-in manager against small modules built for the purpose, some good and some
 * faulty. A module is either loaded at once, or, when a class cache lists it, represented in the
 * global class directory by placeholders until one of its classes is asked for. The tests follow
 * that path: loading and failure records, shutdown when the manager is destroyed, export through
 * the loaded classes, then the cache with deferred loading, a deferred load that fails and caches
 * that cannot be used. The class directory is shared by the whole process, so each manager must be
 * destroyed before the next test looks at it.
 */
#include "platform/zarnhost/plugin_manager.h"

#include "platform/zkernel/classdir.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/notify.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

const std::filesystem::path kModules = TEST_MODULE_DIR;

// Gives the first recorded reason for that file name. The fallback text differs from the expected
// reasons, so a missing record shows up as a readable mismatch.
std::string ReasonFor(const zarnhost::PluginManager& plugins, const std::string& file) {
    for (const auto& f : plugins.Failures()) {
        if (f.path.filename() == file)
            return f.reason;
    }
    return "<no failure recorded>";
}

} // namespace

TEST(PluginManager, GoodModuleListsItsClasses) {
    zarnhost::PluginManager plugins;
    ASSERT_TRUE(plugins.LoadModule(kModules / "good.zqu"));
    ASSERT_EQ(plugins.Modules().size(), 1u);
    const auto& module = plugins.Modules()[0];
    EXPECT_EQ(module.description, "Plug-in manager test module");
    EXPECT_TRUE(module.autoDefer);
    ASSERT_EQ(module.classes.size(), 2u);
    EXPECT_EQ(module.classes[0].name, "Test Export");
    EXPECT_EQ(module.classes[0].category, "Test Category");
    EXPECT_EQ(module.classes[0].superClass, SCENE_EXPORT_CLASS_ID);
    EXPECT_EQ(module.classes[0].classId, Class_ID(0x1234, 0x5678));
    // Names are held as UTF-8 here: the bytes C3 A9 are the single letter U+00E9, which the
    // deferred test reads as UTF-16 from the class description.
    EXPECT_EQ(module.classes[1].name, "Test Utility \xC3\xA9");
    EXPECT_NE(plugins.FindClass(UTILITY_CLASS_ID, Class_ID(0xabc, 0xdef)), nullptr);
    // Both ids must match: this class id exists in the module, but under the exporters' super
    // class.
    EXPECT_EQ(plugins.FindClass(UTILITY_CLASS_ID, Class_ID(0x1234, 0x5678)), nullptr);
    EXPECT_EQ(plugins.ClassesOf(SCENE_EXPORT_CLASS_ID).size(), 1u);
}

TEST(PluginManager, BadModulesAreReportedAndTheGoodOneStillLoads) {
    zarnhost::PluginManager plugins;
    // The result counts the modules that loaded, not the files tried; the four that fail are found
    // in Failures().
    EXPECT_EQ(plugins.LoadFolder(kModules), 1);
    ASSERT_EQ(plugins.Modules().size(), 1u);
    EXPECT_EQ(plugins.Modules()[0].path.filename(), "good.zqu");

    EXPECT_EQ(ReasonFor(plugins, "missing_entry.zqm"), "missing entry point LibNumberClasses");
    EXPECT_EQ(ReasonFor(plugins, "wrong_version.zqo"),
              "built for SDK version 0x12345678, the host is 0x69784200");
    EXPECT_EQ(ReasonFor(plugins, "failing_init.zqz"), "LibInitialize failed");
    // rfind with start 0 is a prefix test. What follows the prefix is left open, since it comes
    // from the system's loader.
    EXPECT_EQ(ReasonFor(plugins, "not_a_module.zqt").rfind("cannot be opened: ", 0), 0u)
        << ReasonFor(plugins, "not_a_module.zqt");
    EXPECT_EQ(plugins.Failures().size(), 4u);
}

TEST(PluginManager, ShutsDownInitialisedModulesAtExit) {
    const auto log = std::filesystem::temp_directory_path() / ("zarn_shutdown_" + std::to_string(getpid()));
    // Process ids are reused, so a log left by an earlier run could otherwise be read as this
    // run's.
    std::filesystem::remove(log);
    setenv("ZARN_TEST_SHUTDOWN_LOG", log.c_str(), 1);
    {
        // The inner scope destroys the manager, and so shuts its modules down, before the log is
        // read. The variable stays set across that whole scope, because the shutdown happens at
        // its closing brace.
        zarnhost::PluginManager plugins;
        plugins.LoadFolder(kModules);
    }
    unsetenv("ZARN_TEST_SHUTDOWN_LOG");
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // Only the module that initialised is shut down; the failing ones were unloaded at once.
    EXPECT_EQ(text.str(), "good\n");
    std::filesystem::remove(log);
}

TEST(PluginManager, OnlyPluginExtensionsCount) {
    // The extension decides, whatever its case. In the last example "zqe" is the whole file name,
    // so there is no extension to match.
    EXPECT_TRUE(zarnhost::IsPluginModuleFile("a/sceneship.zqe"));
    EXPECT_TRUE(zarnhost::IsPluginModuleFile("a/B.ZQU"));
    EXPECT_TRUE(zarnhost::IsPluginModuleFile("a/b.zhx"));
    EXPECT_FALSE(zarnhost::IsPluginModuleFile("a/libshapecore.so"));
    EXPECT_FALSE(zarnhost::IsPluginModuleFile("a/zqe"));
}

TEST(PluginManager, UnreadableFolderIsReported) {
    zarnhost::PluginManager plugins;
    // A folder that cannot be read gives 0 like an empty one; the failure entry tells the two
    // apart.
    EXPECT_EQ(plugins.LoadFolder(kModules / "no-such-folder"), 0);
    ASSERT_EQ(plugins.Failures().size(), 1u);
    EXPECT_EQ(plugins.Failures()[0].reason.rfind("plug-in folder cannot be read: ", 0), 0u);
}

TEST(PluginManager, LoadedExportersServeExportToFile) {
    const auto out =
        std::filesystem::temp_directory_path() / ("zarn_export_" + std::to_string(getpid()) + ".TST");
    std::filesystem::remove(out);
    const std::u16string name = out.u16string();
    {
        zarnhost::PluginManager plugins;
        ASSERT_TRUE(plugins.LoadModule(kModules / "good.zqu"));
        EXPECT_NE(ClassDirectory::Get().FindClass(SCENE_EXPORT_CLASS_ID, Class_ID(0x1234, 0x5678)), nullptr);
        // The result is 1 when an exporter took the file. Upper case in the extension here and
        // lower case in the placeholder test both find the same exporter.
        EXPECT_EQ(GetCOREInterface()->ExportToFile(name.c_str(), TRUE), 1);
        std::ifstream written(out);
        std::string text;
        written >> text;
        EXPECT_EQ(text, "good");
    }
    // The module is gone, and so are its classes.
    EXPECT_EQ(ClassDirectory::Get().FindClass(SCENE_EXPORT_CLASS_ID, Class_ID(0x1234, 0x5678)), nullptr);
    // With the manager destroyed no exporter is left for this extension, so the same call gives 0.
    EXPECT_EQ(GetCOREInterface()->ExportToFile(name.c_str(), TRUE), 0);
    std::filesystem::remove(out);
}

namespace {

// Filled by OnReplaced in the order of the announcements. Entries are copies, so they can be read
// after the notification has returned; a test that uses the list clears it first.
std::vector<ClassDescReplaced> g_replaced;
void OnReplaced(void*, NotifyInfo* info) {
    g_replaced.push_back(*static_cast<const ClassDescReplaced*>(info->callParam));
}

// A test's own class cache, removed with it.
struct CacheFile {
    // The path serves as a directory that holds the cache and any output. It is only cleared here,
    // not created, so writing the cache has to create it.
    CacheFile()
        : path(std::filesystem::temp_directory_path() / ("zarn_classes_" + std::to_string(getpid()))) {
        std::filesystem::remove_all(path);
    }
    ~CacheFile() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// Writes a cache by loading the module for real: the cache file does not exist yet, so nothing can
// be deferred. The manager is gone on return, which leaves the class directory without these
// classes for the caller's own manager. A failed ASSERT ends only this helper, not the calling
// test.
void ListGoodModule(const std::filesystem::path& cache) {
    zarnhost::PluginManager first;
    first.SetClassCache(cache);
    ASSERT_TRUE(first.LoadModule(kModules / "good.zqu"));
    EXPECT_FALSE(first.Modules()[0].deferred);
    std::string error;
    ASSERT_TRUE(first.SaveClassCache(error)) << error;
}

} // namespace

TEST(PluginManager, AListedModuleWaitsUntilOneOfItsClassesIsAskedFor) {
    CacheFile cache;
    ListGoodModule(cache.path / "classes.json");
    g_replaced.clear();
    RegisterNotification(OnReplaced, nullptr, NOTIFY_CLASSDESC_REPLACED);
    {
        zarnhost::PluginManager plugins;
        // The cache must be set before LoadModule, which decides there whether to list the module
        // or load it.
        plugins.SetClassCache(cache.path / "classes.json");
        int told = 0;
        plugins.SetOnDeferredLoad([&](const zarnhost::PluginModule&) { ++told; });
        ASSERT_TRUE(plugins.LoadModule(kModules / "good.zqu"));
        ASSERT_TRUE(plugins.Modules()[0].deferred);
        // Listed from the cache, nothing loaded: the names are there, the module is not.
        const auto entry = ClassDirectory::Get().Lookup(UTILITY_CLASS_ID, Class_ID(0xabc, 0xdef));
        ASSERT_TRUE(entry.has_value());
        EXPECT_FALSE(entry->loaded);
        EXPECT_GE(entry->module, 0);
        EXPECT_EQ(std::u16string(entry->cd->ClassName()), u"Test Utility \u00E9");
        const auto utilities = ClassDirectory::Get().ClassesOf(UTILITY_CLASS_ID);
        ASSERT_EQ(utilities.size(), 1u);
        // Kept to check later that this very object is announced as the old one, and that it still
        // leads to the loaded class.
        ClassDesc* placeholder = utilities[0];
        EXPECT_TRUE(g_replaced.empty());

        // Asking for a class loads the module once; every class is replaced and announced.
        ClassDesc* exporter =
            ClassDirectory::Get().FindClass(SCENE_EXPORT_CLASS_ID, Class_ID(0x1234, 0x5678));
        ASSERT_NE(exporter, nullptr);
        EXPECT_FALSE(plugins.Modules()[0].deferred);
        EXPECT_EQ(told, 1);
        // One announcement for each of the module's two classes, in the module's own order: the
        // exporter first, the utility second.
        ASSERT_EQ(g_replaced.size(), 2u);
        EXPECT_EQ(g_replaced[0].newClassDesc, exporter);
        EXPECT_EQ(g_replaced[1].oldClassDesc, placeholder);
        EXPECT_EQ(ClassDirectory::Get().Lookup(UTILITY_CLASS_ID, Class_ID(0xabc, 0xdef))->cd,
                  g_replaced[1].newClassDesc);
        EXPECT_TRUE(ClassDirectory::Get().Lookup(UTILITY_CLASS_ID, Class_ID(0xabc, 0xdef))->loaded);
        // A placeholder someone kept goes to the loaded class.
        EXPECT_EQ(static_cast<zarnhost::DeferredClassDesc*>(placeholder)->Loaded(),
                  g_replaced[1].newClassDesc);
        EXPECT_EQ(ClassDirectory::Get().FindClass(UTILITY_CLASS_ID, Class_ID(0xabc, 0xdef)),
                  g_replaced[1].newClassDesc);
        // The class just asked for is already loaded, so the callback has not run a second time.
        EXPECT_EQ(told, 1);
    }
    // The handler is removed only after the manager is destroyed, so it stays registered through
    // the unloading too.
    UnRegisterNotification(OnReplaced, nullptr, NOTIFY_CLASSDESC_REPLACED);
    // Lookup reports an entry without loading its module, which is why it is used wherever the
    // state itself is tested.
    EXPECT_FALSE(ClassDirectory::Get().Lookup(UTILITY_CLASS_ID, Class_ID(0xabc, 0xdef)).has_value());
}

TEST(PluginManager, CreatingThroughAPlaceholderLoadsTheModule) {
    CacheFile cache;
    ListGoodModule(cache.path / "classes.json");
    const auto out = cache.path / "made.tst";
    zarnhost::PluginManager plugins;
    plugins.SetClassCache(cache.path / "classes.json");
    ASSERT_TRUE(plugins.LoadModule(kModules / "good.zqu"));
    ASSERT_TRUE(plugins.Modules()[0].deferred);
    // The host's export walks its exporters as listed, and creates through the placeholder.
    EXPECT_EQ(GetCOREInterface()->ExportToFile(out.u16string().c_str(), TRUE), 1);
    EXPECT_FALSE(plugins.Modules()[0].deferred);
    EXPECT_TRUE(std::filesystem::exists(out));
}

TEST(PluginManager, AModuleThatFailsAtItsDeferredLoadKeepsItsPlaceholders) {
    CacheFile cache;
    // Listed as if an earlier run had loaded it; it fails its initialisation now.
    zarnhost::CachedModule failing;
    // The stamp ties the entry to the file as it is now. An entry whose stamp does not match is
    // passed over and the module loaded at once, which would make this test fail at LoadModule.
    ASSERT_TRUE(zarnhost::StampModule(kModules / "failing_init.zqz", failing));
    failing.classes.push_back({u"Failing", u"Test", u"", false, 1, UTILITY_CLASS_ID, Class_ID(0xabc, 0xdef)});
    std::string error;
    ASSERT_TRUE(zarnhost::WriteClassCache(cache.path / "classes.json", {failing}, error)) << error;
    zarnhost::PluginManager plugins;
    plugins.SetClassCache(cache.path / "classes.json");
    // Succeeds although the module cannot initialise, because a listed module is not opened yet.
    ASSERT_TRUE(plugins.LoadModule(kModules / "failing_init.zqz"));
    // Asking for the class tries the load. That fails, so the placeholder is returned instead of
    // null, and callers must expect Create to give null.
    ClassDesc* found = ClassDirectory::Get().FindClass(UTILITY_CLASS_ID, Class_ID(0xabc, 0xdef));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Create(FALSE), nullptr);
    EXPECT_EQ(ReasonFor(plugins, "failing_init.zqz"), "LibInitialize failed");
    EXPECT_FALSE(plugins.LoadDeferred(0)); // not tried again
    // One entry after both attempts: the refused second one adds nothing.
    EXPECT_EQ(plugins.Failures().size(), 1u);
}

TEST(PluginManager, AnUnusableCacheLoadsEveryModule) {
    CacheFile cache;
    ListGoodModule(cache.path / "good.json");
    std::ifstream in(cache.path / "good.json");
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Changes the first match only. Most replacements end in a spare key that takes over the old
    // value, so the text stays valid JSON: "size": 50 becomes "size": -1, "x": 50, and only the
    // value is at fault. A pattern that is not found fails the test, since the case would
    // otherwise run on a good cache.
    const auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"not json", "classes of good.zqu\n"},
        {"unknown version", replace("\"version\": 1", "\"version\": 2")},
        {"size as text", replace("\"size\": ", "\"size\": \"1\", \"x\": ")},
        {"negative size", replace("\"size\": ", "\"size\": -1, \"x\": ")},
        {"class id too large", replace("\"classA\": ", "\"classA\": 99999999999, \"x\": ")},
        {"classes missing", replace("\"classes\"", "\"klasses\"")},
        {"changed module", replace("\"modified\": ", "\"modified\": 1, \"x\": ")},
    };
    for (const auto& [name, text] : cases) {
        { std::ofstream(cache.path / "bad.json", std::ios::binary) << text; }
        // A new manager for each case: the one before has unloaded the module by then, so every
        // case starts from an empty state.
        zarnhost::PluginManager plugins;
        plugins.SetClassCache(cache.path / "bad.json");
        ASSERT_TRUE(plugins.LoadModule(kModules / "good.zqu")) << name;
        // A bad cache costs only the deferral: the module still loads, at once.
        EXPECT_FALSE(plugins.Modules()[0].deferred) << name;
        EXPECT_TRUE(ClassDirectory::Get().Lookup(UTILITY_CLASS_ID, Class_ID(0xabc, 0xdef))->loaded) << name;
    }
}
