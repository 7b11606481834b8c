// The utility in the host program: a persistent override made by script in one run is applied at the
// next start, so an untouched standard material exports with it.

#include "export/sceneship/tests/host_process.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// A single triangle under a standard material that sets no parameter, so the exported colour has
// to come from the parameter default in force.
constexpr char kScene[] = R"({
  "materials": {"Plain": {"type": "standard"}},
  "meshes": {"tri": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}},
  "nodes": [{"name": "Tri", "mesh": "tri", "material": "Plain"}]
})";

// Two host runs share one root directory. The first makes red the default diffuse of Standard with
// persistent:true; the second is a separate process that exports the scene, so the red it writes
// must have reached it through the settings file.
TEST(PresetkeeperHost, APersistentOverrideIsAppliedAtTheNextStart) {
    // The process id keeps test processes that run at the same time out of one another's
    // directories.
    const fs::path root = fs::temp_directory_path() / ("presetkeeper_host_" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left, such as a settings file
    // that already holds an override.
    fs::remove_all(root);
    fs::create_directories(root);
    { std::ofstream(root / "scene.json") << kScene; }
    ::setenv("ZARN_HOST_ROOT", (root / "host").c_str(), 1);
    const auto host = [&](std::vector<std::string> args) {
        std::vector<std::string> all{ZARN_BINARY_DIR "/bin/zarnhost", "--plugins", ZARN_PLUGIN_DIR};
        all.insert(all.end(), args.begin(), args.end());
        return sceneship_test::RunProgram(all);
    };
    // Three calls with three outcomes: a persistent set that succeeds, a query that sees the
    // override within the same run, and a set on a name Standard does not have, which is answered
    // with a result code and leaves the exit code at 0.
    const auto first = host(
        {"--script",
         "print (DefaultParamInterface.SetDefaultParamValue Standard \"diffuse\" [1,0,0] persistent:true)",
         "--script", "print (DefaultParamInterface.IsDefaultParamValueOverridden Standard \"diffuse\")",
         "--script", "print (DefaultParamInterface.SetDefaultParamValue Standard \"nothing\" 1)"});
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("#success"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("#paramOverridden"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("#parameterNotFound"), std::string::npos) << first.output;
    std::ifstream ini(root / "host" / "settings" / "DefaultParameters.ini");
    // A missing file gives an empty text here, so it shows up as a failed search below.
    const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    // The stored form is the parameter's name, a type tag and the components with six decimals:
    // [1,0,0] becomes p3:1.000000:0.000000:0.000000.
    EXPECT_NE(text.find("diffuse=p3:1.000000:0.000000:0.000000"), std::string::npos) << text;

    const fs::path out = root / "tri.glb";
    const auto second = host({"--scene", (root / "scene.json").string(), "--export", out.string()});
    ASSERT_EQ(second.exitCode, 0) << second.output;
    const nlohmann::json gltf = sceneship_test::ReadGltfJson(out);
    // The count is asserted before element 0 is read, because operator[] on a const json does not
    // check that the element exists.
    ASSERT_EQ(gltf["materials"].size(), 1u) << gltf.dump();
    const auto colour = gltf["materials"][0]["pbrMetallicRoughness"]["baseColorFactor"];
    // With the override red is 1 and green is 0; the factory grey of 0.5 in each channel would
    // fail both checks.
    EXPECT_NEAR(colour[0].get<double>(), 1.0, 1e-6) << colour.dump();
    EXPECT_NEAR(colour[1].get<double>(), 0.0, 1e-6) << colour.dump();
    ::unsetenv("ZARN_HOST_ROOT");
    fs::remove_all(root);
}

// A deferred module's class gets its stored default when the module arrives (172), not at start-up,
// and not by loading the module for it.
TEST(PresetkeeperHost, ADeferredModuleGetsItsStoredDefaultsWhenItLoads) {
    const fs::path root = fs::temp_directory_path() / ("presetkeeper_deferred_" + std::to_string(::getpid()));
    fs::remove_all(root);
    // The plug-in directory is the test's own and links just the two modules it needs, so no other
    // plug-in's messages mix into the output searched below.
    fs::create_directories(root / "plugins");
    for (const char* module : {"presetkeeper.zqu", "shadetoggle.zqt"})
        fs::create_symlink(fs::path(ZARN_PLUGIN_DIR) / module, root / "plugins" / module);
    ::setenv("ZARN_HOST_ROOT", (root / "host").c_str(), 1);
    // Both runs pass --defer-plugins; what sets the second apart is the class lists and the
    // settings file the first one left under the host root.
    const auto host = [&](std::vector<std::string> args) {
        std::vector<std::string> all{ZARN_BINARY_DIR "/bin/zarnhost", "--defer-plugins", "--plugins",
                                     (root / "plugins").string()};
        all.insert(all.end(), args.begin(), args.end());
        return sceneship_test::RunProgram(all);
    };
    // The first run loads every module and keeps the class lists; the override goes to the file.
    const auto first = host(
        {"--script",
         "print (DefaultParamInterface.SetDefaultParamValue Shadetoggle \"UILocked\" true persistent:true)"});
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("#success"), std::string::npos) << first.output;
    EXPECT_EQ(first.output.find("(deferred)"), std::string::npos) << first.output;

    // Creating a Shadetoggle makes the host load its module. The script reads UILocked without
    // setting it, so the value printed is the default the new object was given.
    const auto second = host({"--script", "m = Shadetoggle()", "--script", "print m.UILocked"});
    ASSERT_EQ(second.exitCode, 0) << second.output;
    // Positions in the output stand for the order of events: the module is reported as deferred,
    // then loaded on first use, then the value is printed.
    const size_t deferred = second.output.find("(deferred)");
    const size_t loaded = second.output.find("deferred plug-in "), value = second.output.find("\ntrue\n");
    // A failed find returns npos, the largest size_t, so a missing "true" would still pass as
    // coming after the load. The three searches are therefore asserted before their positions are
    // compared.
    ASSERT_NE(deferred, std::string::npos) << second.output;
    ASSERT_NE(loaded, std::string::npos) << second.output;
    ASSERT_NE(value, std::string::npos) << second.output;
    EXPECT_LT(deferred, loaded) << second.output;
    EXPECT_LT(loaded, value) << second.output;
    EXPECT_EQ(second.output.find("not applied"), std::string::npos) << second.output;

    ::unsetenv("ZARN_HOST_ROOT");
    fs::remove_all(root);
}

// By-reference results come back into the script's variables as the enumeration's names.
TEST(PresetkeeperHost, ScriptsGetResultsByReference) {
    const fs::path root = fs::temp_directory_path() / ("presetkeeper_byref_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    ::setenv("ZARN_HOST_ROOT", (root / "host").c_str(), 1);
    // The scripts run in one host and share their variables: r, set by the first, is passed again
    // by the second.
    const auto run = sceneship_test::RunProgram(
        {ZARN_BINARY_DIR "/bin/zarnhost", "--plugins", ZARN_PLUGIN_DIR, "--script",
         "r = 0; c = DefaultParamInterface.IsClassCompatible Standard &r; print (c as string + \" \" + r as "
         "string)",
         "--script",
         "c = DefaultParamInterface.IsClassCompatible undefined &r; print (c as string + \" \" + r as "
         "string)",
         "--script",
         "v = DefaultParamInterface.GetDefaultParamValue Standard \"diffuse\" &q; print (v as string + \" \" "
         "+ "
         "q as string)",
         "--script",
         "v = DefaultParamInterface.GetDefaultParamValue Standard \"nothing\" &q; print (v as string + \" \" "
         "+ "
         "q as string)",
         // An output needs a variable; the host goes on with the next script.
         "--script", "DefaultParamInterface.IsClassCompatible Standard 3", "--script", "print \"after\""});
    ::unsetenv("ZARN_HOST_ROOT");
    // r started as 0, so a name printed in its place shows that the call wrote to the variable.
    EXPECT_NE(run.output.find("true #success"), std::string::npos) << run.output;
    // r still held #success from the script before, so this shows that the output is written on
    // failure too.
    EXPECT_NE(run.output.find("false #classNotFound"), std::string::npos) << run.output;
    // The root is fresh and holds no override, so this is the factory diffuse.
    EXPECT_NE(run.output.find("[0.5,0.5,0.5] #success"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("undefined #parameterNotFound"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("result is an output: pass a variable as &name"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("after"), std::string::npos) << run.output;
    fs::remove_all(root);
}

} // namespace
