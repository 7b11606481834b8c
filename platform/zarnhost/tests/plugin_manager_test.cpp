#include "platform/zarnhost/plugin_manager.h"

#include "platform/zkernel/classdir.h"
#include "platform/zkernel/core.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

const std::filesystem::path kModules = TEST_MODULE_DIR;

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
    EXPECT_EQ(module.classes[1].name, "Test Utility \xC3\xA9");
    EXPECT_NE(plugins.FindClass(UTILITY_CLASS_ID, Class_ID(0xabc, 0xdef)), nullptr);
    EXPECT_EQ(plugins.FindClass(UTILITY_CLASS_ID, Class_ID(0x1234, 0x5678)), nullptr);
    EXPECT_EQ(plugins.ClassesOf(SCENE_EXPORT_CLASS_ID).size(), 1u);
}

TEST(PluginManager, BadModulesAreReportedAndTheGoodOneStillLoads) {
    zarnhost::PluginManager plugins;
    EXPECT_EQ(plugins.LoadFolder(kModules), 1);
    ASSERT_EQ(plugins.Modules().size(), 1u);
    EXPECT_EQ(plugins.Modules()[0].path.filename(), "good.zqu");

    EXPECT_EQ(ReasonFor(plugins, "missing_entry.zqm"), "missing entry point LibNumberClasses");
    EXPECT_EQ(ReasonFor(plugins, "wrong_version.zqo"),
              "built for SDK version 0x12345678, the host is 0x69784200");
    EXPECT_EQ(ReasonFor(plugins, "failing_init.zqz"), "LibInitialize failed");
    EXPECT_EQ(ReasonFor(plugins, "not_a_module.zqt").rfind("cannot be opened: ", 0), 0u)
        << ReasonFor(plugins, "not_a_module.zqt");
    EXPECT_EQ(plugins.Failures().size(), 4u);
}

TEST(PluginManager, ShutsDownInitialisedModulesAtExit) {
    const auto log = std::filesystem::temp_directory_path() / ("zarn_shutdown_" + std::to_string(getpid()));
    std::filesystem::remove(log);
    setenv("ZARN_TEST_SHUTDOWN_LOG", log.c_str(), 1);
    {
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
    EXPECT_TRUE(zarnhost::IsPluginModuleFile("a/sceneship.zqe"));
    EXPECT_TRUE(zarnhost::IsPluginModuleFile("a/B.ZQU"));
    EXPECT_TRUE(zarnhost::IsPluginModuleFile("a/b.zhx"));
    EXPECT_FALSE(zarnhost::IsPluginModuleFile("a/libshapecore.so"));
    EXPECT_FALSE(zarnhost::IsPluginModuleFile("a/zqe"));
}

TEST(PluginManager, UnreadableFolderIsReported) {
    zarnhost::PluginManager plugins;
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
        EXPECT_EQ(GetCOREInterface()->ExportToFile(name.c_str(), TRUE), 1);
        std::ifstream written(out);
        std::string text;
        written >> text;
        EXPECT_EQ(text, "good");
    }
    // The module is gone, and so are its classes.
    EXPECT_EQ(ClassDirectory::Get().FindClass(SCENE_EXPORT_CLASS_ID, Class_ID(0x1234, 0x5678)), nullptr);
    EXPECT_EQ(GetCOREInterface()->ExportToFile(name.c_str(), TRUE), 0);
    std::filesystem::remove(out);
}
