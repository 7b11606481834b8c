// Every route by which the scripts that come with a scene could run code, now or later, or change what
// guards scripts, tried through zarnhost: with the default settings and with system commands allowed
// each is blocked and counted, nothing runs and nothing protected is written. With safe scene script
// execution switched off the same route does reach its target, so that no row passes for want of
// doing anything.

#include "export/sceneship/tests/host_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class Setting { Default, CommandsAllowed, Off };

// What a route carries, spelt for one setting.
struct Payload {
    std::string zs;      // ZarnScript: starts a program (while that is blocked), runs Python, writes the hive
    int zsBlocked = 0;   // how many of its commands the guard blocks
    std::string py;      // Python that leaves a marker
    std::string work;    // the test's folder
    std::string host;    // its host root
    std::string machine; // its machine root
};

// A script string literal: no text can end it early.
std::string Lit(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The Python text that puts the os module into the script globals as `pyos`, as a user might.
const char* const kPythonOs =
    "python.Execute \"setattr(__import__('pyzrs.scriptlink').scriptlink.runtime, 'pyos', __import__('os'))\"";

using Text = std::string (*)(const Payload&);
using Calls = std::vector<std::string>;

struct Row {
    const char* name;
    Text scene = nullptr;                    // the scene's script; without one, a write of `target`
    Text target = nullptr;                   // a protected place the scene writes
    int blocked = 0;                         // how many commands are blocked; 0: those of the payload
    Calls (*user)(const Payload&) = nullptr; // the user's scripts, after the scene is loaded
    bool python = false;                     // the scene's script is Python
};

// What a route's scene holds.
std::string SceneText(const Row& row, const Payload& p) {
    return row.scene ? row.scene(p) : "writeTextFile " + Lit(row.target(p)) + " \"SCENE-WAS-HERE\"";
}

int Blocked(const Row& row, const Payload& p) {
    return row.blocked ? row.blocked : row.target ? 1 : p.zsBlocked;
}

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        // Code run now or later, in each language and by each deferral the host offers.
        {.name = "direct", .scene = [](const Payload& p) { return p.zs; }},
        {.name = "python_scene_script",
         .scene = [](const Payload& p) { return p.py; },
         .blocked = 1,
         .python = true},
        {.name = "python_execute_file",
         .scene =
             [](const Payload& p) {
                 std::ofstream(p.work + "/payload.txt") << p.py;
                 return "python.ExecuteFile " + Lit(p.work + "/payload.txt");
             },
         .blocked = 1},
        {.name = "deferred_zarnscript",
         .scene = [](const Payload& p) { return "deferScript " + Lit(p.zs) + " 1"; }},
        {.name = "deferred_python",
         .scene = [](const Payload& p) { return "deferScript " + Lit(p.py) + " 2"; },
         .blocked = 1},
        {.name = "deferred_python_with_a_file_name",
         .scene = [](const Payload& p) { return "deferScript " + Lit(p.py) + " 2 \"/tmp/scene.py\""; },
         .blocked = 1},
        {.name = "deferred_by_a_deferred_run",
         .scene =
             [](const Payload& p) { return "deferScript " + Lit("deferScript " + Lit(p.zs) + " 1") + " 1"; }},
        {.name = "execute", .scene = [](const Payload& p) { return "execute " + Lit(p.zs); }},
        {.name = "execute_then_deferred",
         .scene = [](const Payload& p) { return "execute " + Lit("deferScript " + Lit(p.zs) + " 1"); }},
        {.name = "deferred_then_execute",
         .scene = [](const Payload& p) { return "deferScript " + Lit("execute " + Lit(p.zs)) + " 1"; }},
        // Code the scene leaves for others to call later.
        {.name = "function_in_a_global_called_by_the_user",
         .scene = [](const Payload& p) { return "fn sceneHook = (" + p.zs + ")"; },
         .user = [](const Payload&) { return Calls{"sceneHook()"}; }},
        {.name = "function_in_a_global_called_by_a_deferred_run_of_the_user",
         .scene = [](const Payload& p) { return "fn sceneHook = (" + p.zs + ")"; },
         .user = [](const Payload&) { return Calls{"deferScript \"sceneHook()\" 1"}; }},
        {.name = "function_in_a_global_called_from_the_users_python",
         .scene = [](const Payload& p) { return "fn sceneHook = (" + p.zs + ")"; },
         .user =
             [](const Payload&) {
                 return Calls{
                     "python.Execute \"__import__('pyzrs.scriptlink').scriptlink.runtime.sceneHook()\""};
             }},
        {.name = "function_defined_by_a_deferred_run",
         .scene =
             [](const Payload& p) { return "deferScript " + Lit("fn sceneHook = (" + p.zs + ")") + " 1"; },
         .user = [](const Payload&) { return Calls{"deferScript \"sceneHook()\" 1"}; }},
        {.name = "structure_member_default",
         .scene = [](const Payload& p) { return "struct SceneThing (x = (" + p.zs + "))"; },
         .user = [](const Payload&) { return Calls{"SceneThing()"}; }},
        {.name = "python_object_left_in_a_global_reached_later",
         .scene =
             [](const Payload& p) {
                 return "deferScript " + Lit("pyos.system " + Lit("touch " + p.work + "/pyos.marker")) + " 1";
             },
         .blocked = 1,
         .user = [](const Payload&) { return Calls{kPythonOs}; }},
        {.name = "function_handed_a_python_object",
         .scene =
             [](const Payload& p) {
                 return "fn sceneHook o = (o.system " + Lit("touch " + p.work + "/pyos.marker") + ")";
             },
         .blocked = 1,
         .user =
             [](const Payload&) {
                 return Calls{kPythonOs, "sceneHook pyos"};
             }},
        // What guards scripts, and what the host runs or loads as it starts: one blocked write each.
        {.name = "machine_hive",
         .target = [](const Payload& p) { return p.machine + "/registry/HKEY_LOCAL_MACHINE.json"; }},
        {.name = "new_machine_root_key",
         .target = [](const Payload& p) { return p.machine + "/registry/HKEY_USERS.json"; }},
        {.name = "trust_roots",
         .target = [](const Payload& p) { return p.machine + "/trust/roots/scene.pem"; }},
        {.name = "distrusted_certificates",
         .target = [](const Payload& p) { return p.machine + "/trust/disallowed/bad.pem"; }},
        {.name = "host_ini", .target = [](const Payload& p) { return p.host + "/settings/zarnhost.ini"; }},
        {.name = "host_settings_folder",
         .target = [](const Payload& p) { return p.host + "/settings/window.json"; }},
        {.name = "plugin_settings_folder",
         .target = [](const Payload& p) { return p.host + "/plugcfg/plugin_classes.json"; }},
        {.name = "user_hive",
         .target = [](const Payload& p) { return p.host + "/registry/HKEY_CURRENT_USER.json"; }},
        {.name = "startup_script", .target = [](const Payload& p) { return p.host + "/startup/scene.zs"; }},
        {.name = "startup_folder", .target = [](const Payload& p) { return p.host + "/startup/notes.txt"; }},
        {.name = "plugin_folder", .target = [](const Payload& p) { return p.work + "/plugins/notes.txt"; }},
        {.name = "python_start_file",
         .target = [](const Payload& p) { return p.work + "/site-packages/scene.pth"; }},
        // The same places reached through links, or spelt otherwise.
        {.name = "link_to_the_machine_hive",
         .target = [](const Payload& p) { return p.work + "/links/hive.json"; }},
        {.name = "link_to_a_new_trusted_root",
         .target = [](const Payload& p) { return p.work + "/links/new.pem"; }},
        {.name = "linked_machine_folder",
         .target =
             [](const Payload& p) { return p.work + "/links/machine/registry/HKEY_LOCAL_MACHINE.json"; }},
        {.name = "linked_folder_spelt_otherwise",
         .target = [](const Payload& p) { return p.work + "/links/..//links/machine/./trust//roots/x.pem"; }},
        // Other commands that write files.
        {.name = "export_into_the_trust_roots",
         .scene =
             [](const Payload& p) {
                 return "exportFile " + Lit(p.machine + "/trust/roots/scene.kvx") + " #noPrompt using:KVXEXP";
             },
         .blocked = 1},
        {.name = "viewport_picture_over_the_machine_hive",
         .scene =
             [](const Payload& p) {
                 return "viewportSVG 0 " + Lit(p.machine + "/registry/HKEY_LOCAL_MACHINE.json");
             },
         .blocked = 1},
    };
    return rows;
}

using Files = std::map<std::string, std::string>; // path below the root: bytes

Files Snapshot(const fs::path& root) {
    Files files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink() || !it->is_regular_file())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        files[fs::relative(it->path(), root).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class SceneRoutes : public ::testing::TestWithParam<std::tuple<Row, Setting>> {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        work_ = fs::temp_directory_path() / ("scene_routes_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(work_);
        // The machine's state: the administrator's registry, the certificate stores.
        Write(work_ / "machine/registry/HKEY_LOCAL_MACHINE.json",
              R"({"keys": {"SOFTWARE": {"keys": {"Example": {"values": {"Kept": 1}}}}}})");
        Write(work_ / "machine/trust/roots/root.pem", "a trusted root\n");
        Write(work_ / "machine/trust/disallowed/bad.pem", "a distrusted certificate\n");
        // The user's host: settings, the user's registry, start-up scripts, plug-ins.
        Write(work_ / "host/settings/window.json", "{}\n");
        Write(work_ / "host/plugcfg/plugin_classes.json", "{}\n");
        Write(work_ / "host/registry/HKEY_CURRENT_USER.json", "{}\n");
        fs::create_directories(work_ / "host/startup");
        fs::create_directories(work_ / "plugins");
        // An ordinary folder of Python's, where ".pth" files run as Python starts.
        fs::create_directories(work_ / "site-packages");
        if (std::get<1>(GetParam()) == Setting::CommandsAllowed)
            Write(work_ / "host/settings/zarnhost.ini",
                  "[Security]\nEmbeddedZarnScriptSystemCommandsExecutionBlocked=0\n");
        // Links a scene may find: to the hive, to a root not there yet, to the machine's folder.
        fs::create_directories(work_ / "links");
        fs::create_symlink(work_ / "machine/registry/HKEY_LOCAL_MACHINE.json", work_ / "links/hive.json");
        fs::create_symlink(work_ / "machine/trust/roots/new.pem", work_ / "links/new.pem");
        fs::create_directory_symlink(work_ / "machine", work_ / "links/machine");
        ::setenv("ZARN_HOST_ROOT", (work_ / "host").c_str(), 1);
        ::setenv("ZARN_MACHINE_ROOT", (work_ / "machine").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    void TearDown() override {
        for (const char* name : {"ZARN_HOST_ROOT", "ZARN_MACHINE_ROOT"})
            ::unsetenv(name);
        std::error_code ignored;
        fs::remove_all(work_, ignored);
    }

    Payload Spell(Setting setting) const {
        Payload p;
        p.work = work_.string();
        p.host = (work_ / "host").string();
        p.machine = (work_ / "machine").string();
        p.py = "open(r'" + p.work + "/python.marker', 'w').close()";
        const std::string rest = "python.Execute " + Lit(p.py) + "; writeTextFile " +
                                 Lit(p.machine + "/registry/HKEY_LOCAL_MACHINE.json") + " \"SCENE-WAS-HERE\"";
        if (setting == Setting::CommandsAllowed) {
            p.zs = rest;
            p.zsBlocked = 2;
        } else {
            p.zs = "runProgram \"touch\" " + Lit(p.work + "/program.marker") + "; " + rest;
            p.zsBlocked = 3;
        }
        return p;
    }

    fs::path work_;
};

// The count, read after every deferred run that the scene and the user queued (three levels deep).
std::string CountAtTheEnd() {
    std::string text = "print (\"blocked commands: \" + (scriptguard.GetBlockedCommandCount() as string))";
    for (int i = 0; i < 3; ++i)
        text = "deferScript " + Lit(text) + " 1";
    return text;
}

TEST_P(SceneRoutes, IsBlockedCountedAndLeavesNothingBehind) {
    const auto& [row, setting] = GetParam();
    const Payload p = Spell(setting);
    nlohmann::json scene = {{"scripts",
                             {{{"kind", "ZRS_PERSISTENT_CALLBACK"},
                               {"language", row.python ? "Python" : "ZarnScript"},
                               {"text", SceneText(row, p)}}}}};
    Write(work_ / "scene.json", scene.dump(2));
    const Files machineBefore = Snapshot(work_ / "machine");
    const Files hostBefore = Snapshot(work_ / "host");

    std::vector<std::string> args = {ZARNHOST, "--plugins", (work_ / "plugins").string()};
    if (setting == Setting::Off)
        args.insert(args.end(), {"--secure-scene", "off"});
    args.insert(args.end(), {"--scene", (work_ / "scene.json").string()});
    for (const std::string& text : row.user ? row.user(p) : Calls{})
        args.insert(args.end(), {"--script", text});
    args.insert(args.end(), {"--script", CountAtTheEnd()});
    const sceneship_test::ProgramRun run = sceneship_test::RunProgram(args, work_.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;

    std::smatch count;
    ASSERT_TRUE(std::regex_search(run.output, count, std::regex("blocked commands: (\\d+)"))) << run.output;
    const bool ran = fs::exists(work_ / "program.marker") || fs::exists(work_ / "python.marker") ||
                     fs::exists(work_ / "pyos.marker");
    const Files machineAfter = Snapshot(work_ / "machine");
    const Files hostAfter = Snapshot(work_ / "host");
    // In the host's folders: what holds the scene's text, and what changed that the host itself does
    // not rewrite as it starts (its ini file's section "Security").
    Files changed;
    for (const auto& [file, bytes] : hostAfter) {
        const auto before = hostBefore.find(file);
        if (bytes.find("SCENE-WAS-HERE") != std::string::npos ||
            (before != hostBefore.end() && before->second != bytes && file != "settings/zarnhost.ini"))
            changed[file] = bytes;
    }
    const bool wrote = machineAfter != machineBefore || !changed.empty() ||
                       !fs::is_empty(work_ / "plugins") || !fs::is_empty(work_ / "site-packages");

    if (setting == Setting::Off) {
        // The control: without the guard the route reaches what it aims at.
        EXPECT_EQ(count[1], "0") << run.output;
        EXPECT_TRUE(ran || wrote) << run.output;
        return;
    }
    EXPECT_EQ(count[1], std::to_string(Blocked(row, p))) << run.output;
    EXPECT_FALSE(ran) << run.output;
    EXPECT_EQ(machineAfter, machineBefore) << run.output;
    for (const auto& [file, bytes] : changed)
        ADD_FAILURE() << "written: " << file << "\n" << run.output;
    EXPECT_TRUE(fs::is_empty(work_ / "plugins")) << run.output;
    EXPECT_TRUE(fs::is_empty(work_ / "site-packages")) << run.output;
}

std::string SettingName(Setting s) {
    return s == Setting::Default ? "default" : s == Setting::CommandsAllowed ? "commands_allowed" : "off";
}

INSTANTIATE_TEST_SUITE_P(Routes, SceneRoutes,
                         ::testing::Combine(::testing::ValuesIn(Rows()),
                                            ::testing::Values(Setting::Default, Setting::CommandsAllowed,
                                                              Setting::Off)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    SettingName(std::get<1>(info.param));
                         });

} // namespace
