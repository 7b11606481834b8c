// The stand-in host: loads the plug-in modules of its plug-in folders and lists their classes; builds a
// scene from a scene description, runs script text and exports the scene when asked.

#include "platform/ZARNScrpt/script.h"
#include "platform/ZarnQtBridge/cui_menus.h"
#include "platform/ZarnQtBridge/qthost.h"
#include "platform/kvxexporter/kvx_exporter.h"
#include "platform/zarnhost/deferred_plugins.h"
#include "platform/zarnhost/material_library.h"
#include "platform/zarnhost/plugin_manager.h"
#include "platform/zarnhost/python_host.h"
#include "platform/zarnhost/scene_file.h"
#include "platform/zarnhost/scene_script_guard.h"
#include "platform/zarnhost/sceneloader.h"
#include "platform/zarnhost/script_languages.h"
#include "platform/zarnhost/startup_scripts.h"
#include "platform/zarnhost/viewport_render.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zkernel/bailout.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/gup.h"
#include "platform/zkernel/notify.h"
#include "platform/zkernel/pathconfig.h"
#include "platform/zkernel/prompts.h"
#include "scripting/scriptguard/iscriptguard.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

void Usage() {
    std::fputs(
        "usage: zarnhost [--plugins DIR]... [--scene FILE | --open FILE] [--menus FILE] [--script TEXT]...\n"
        "                [--run FILE]... [--save FILE]\n"
        "                [--export FILE] [--viewport PNG]\n"
        "                [--answer 'DIALOG: set WIDGET VALUE; click BUTTON']... [--gui]\n"
        "                [--secure-scene on|off] [--signed-plugins] [--defer-plugins]\n"
        "  Plug-in folders come from --plugins, then from ZARN_PLUGIN_PATH (':'-separated);\n"
        "  with neither, the host uses the plugins folder beside its own bin folder.\n"
        "  --scene builds the scene of a scene description file and prints a summary of it;\n"
        "  --menus gives the host's menu manager the menu definitions of a menus file;\n"
        "  --script runs script text, --run a script file by the language of its extension (.zs,\n"
        "  .py), both in the order given; --export exports the scene to a file, prompts suppressed.\n"
        "  --open loads a scene file (.zsc) that --save wrote after the scripts and the export.\n"
        "  --viewport draws one redraw of the active viewport, with the loaded view fragments, to PNG.\n"
        "  --answer queues an answer for a dialog the modules show; a dialog no answer names is\n"
        "  cancelled. --gui shows dialogs as windows on the display, where a person answers them.\n"
        "  --secure-scene turns safe scene script execution on or off for this run and locks the\n"
        "  security settings. --signed-plugins loads only plug-in modules signed by a publisher the\n"
        "  machine trusts. Scripts of the start-up folder run only when so signed.\n"
        "  --defer-plugins loads a module that allows it only when one of its classes is first used,\n"
        "  from the class lists that an earlier run kept in the plug-in settings folder.\n",
        stderr);
}

Interface* g_core = nullptr;

// Ctrl-C cancels a running progress display, as its Cancel button does, and asks running operations to
// bail out; with none running, or pressed again, it ends the host as it would have.
void OnInterrupt(int signal) {
    const bool bailing = ZarnSDK::Util::BailOutManager::RequestBailOut();
    if ((g_core && g_core->RequestCancel()) || bailing)
        return;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path DefaultPluginFolder() {
    const auto program = ProgramFolder();
    return program.empty() ? std::filesystem::path("plugins") : program.parent_path() / "plugins";
}

// A --script text or a --run file, in command-line order.
struct Command {
    bool isFile = false;
    std::string text;
};

} // namespace

int main(int argc, char** argv) {
    ZarnSDK::Util::IgnoreFileSizeSignal();
    // This process is the host: its core exists from the start.
    Interface* core = StartCOREInterface();
    std::vector<std::filesystem::path> folders;
    std::filesystem::path scene;
    std::filesystem::path openFile;
    std::filesystem::path saveFile;
    std::string menus;
    std::vector<Command> commands;
    std::vector<std::string> answers;
    std::string exportTo;
    std::string viewportTo;
    std::optional<bool> secureScene;
    bool gui = false;
    bool signedPlugins = false;
    bool deferPlugins = false;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--gui") == 0) {
            gui = true;
        } else if (std::strcmp(argv[i], "--answer") == 0 && hasValue) {
            answers.emplace_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--plugins") == 0 && hasValue) {
            folders.emplace_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--scene") == 0 && hasValue) {
            scene = argv[++i];
        } else if (std::strcmp(argv[i], "--open") == 0 && hasValue) {
            openFile = argv[++i];
        } else if (std::strcmp(argv[i], "--save") == 0 && hasValue) {
            saveFile = argv[++i];
        } else if (std::strcmp(argv[i], "--menus") == 0 && hasValue) {
            menus = argv[++i];
        } else if (std::strcmp(argv[i], "--script") == 0 && hasValue) {
            commands.push_back({false, argv[++i]});
        } else if (std::strcmp(argv[i], "--run") == 0 && hasValue) {
            commands.push_back({true, argv[++i]});
        } else if (std::strcmp(argv[i], "--export") == 0 && hasValue) {
            exportTo = argv[++i];
        } else if (std::strcmp(argv[i], "--viewport") == 0 && hasValue) {
            viewportTo = argv[++i];
        } else if (std::strcmp(argv[i], "--secure-scene") == 0 && hasValue &&
                   (std::strcmp(argv[i + 1], "on") == 0 || std::strcmp(argv[i + 1], "off") == 0)) {
            secureScene = std::strcmp(argv[++i], "on") == 0;
        } else if (std::strcmp(argv[i], "--signed-plugins") == 0) {
            signedPlugins = true;
        } else if (std::strcmp(argv[i], "--defer-plugins") == 0) {
            deferPlugins = true;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "zarnhost: unknown argument or missing value '%s'\n", argv[i]);
            Usage();
            return 2;
        }
    }
    if (const char* env = std::getenv("ZARN_PLUGIN_PATH")) {
        std::string list = env;
        for (size_t start = 0; start <= list.size();) {
            const size_t end = std::min(list.find(':', start), list.size());
            if (end > start)
                folders.emplace_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    if (folders.empty())
        folders.push_back(DefaultPluginFolder());
    auto& prompts = ZarnSDK::PromptService::Get();
    for (const auto& text : answers) {
        WStr error;
        if (!prompts.QueueDialogAnswer(WStr::FromUTF8(text), &error)) {
            std::fprintf(stderr, "zarnhost: --answer '%s': %s\n", text.c_str(), error.ToUTF8().c_str());
            return 2;
        }
    }

    // The host is a Qt application: plug-ins show dialogs and run child processes and timers on its
    // event loop. Without --gui (or without a display) it runs offscreen and answers dialogs itself.
    gui = ZarnSDK::QtHost::PrepareApplication(gui);
    QApplication application(argc, argv);
    ZarnSDK::QtHost::Start(gui);
    // Without a person at the screen the host shows no windows of its own; dialogs are answered.
    core->SetQuietMode(gui ? FALSE : TRUE);

    // Line by line, so that what goes to standard output and to standard error keeps its order.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    g_core = core;
    std::signal(SIGINT, OnInterrupt);
    core->Log()->SetEcho(true);
    core->SetProgressEcho(true);
    // The host's program folder holds the programs that come with it.
    if (const auto program = ProgramFolder(); !program.empty())
        IPathConfigMgr::GetPathConfigMgr()->SetDir(APP_MAIN_DIR,
                                                   WStr::FromUTF8(program.string() + "/").data());
    the_listener.SetEcho(true);
    kvx::InstallKvxExporter();
    zarnhost::InstallMaterialLibraryFormat();
    int status = 0;
    {
        // Python runs on this thread; its Python folder lies beside the program.
        std::optional<zarnhost::PythonHost> python(std::in_place, zarnhost::HostPythonFolder());
        zarnhost::PluginManager plugins;
        // The modules' windows go before the modules whose code they run.
        plugins.SetBeforeUnload([] { ZarnSDK::QtHost::DestroyWindows(); });
        // Start-up trust is ready before the first module or start-up script is looked at.
        zarnhost::InitializeStartupTrust();
        if (signedPlugins)
            plugins.SetModuleCheck(zarnhost::IsTrustedPluginModule);
        if (deferPlugins)
            zarnhost::DeferPlugins(plugins);
        for (const auto& folder : folders) {
            core->AddPlugInDir(WStr::FromUTF8(folder.string()));
            plugins.LoadFolder(folder);
        }
        if (deferPlugins)
            zarnhost::KeepDeferredClasses(plugins);
        // The start-up of the host's core interfaces: the security manager reads its settings.
        InitCOREInterfaces();
        if (ZarnSDK::IscriptguardEx* guard = ZarnSDK::IscriptguardEx::GetInstanceEx()) {
            if (secureScene) {
                guard->SetSafeSceneScriptExecutionEnabled(*secureScene, ZarnSDK::SettingState::Current);
                guard->LockSettings(ZarnSDK::LockCause::CmdLine);
            }
            if (QWidget* panel = guard->GetStatusBarWidget(); panel && core->GetZarnMainWindow())
                core->GetZarnMainWindow()->statusBar()->addPermanentWidget(panel);
        }
        zarnhost::InstallSceneScriptGuard();
        BroadcastNotification(NOTIFY_SYSTEM_POST_START);
        BroadcastNotification(NOTIFY_SYSTEM_STARTUP);
        ZarnSDK::StartGlobalUtilities();
        zarnhost::RunStartupScripts();

        for (const auto& module : plugins.Modules()) {
            std::printf("%s: %s%s\n", module.path.c_str(), module.description.c_str(),
                        module.deferred ? " (deferred)" : "");
            for (const auto& c : module.classes) {
                std::printf("  %-28s category \"%s\", super class 0x%X, class id (0x%08x, 0x%08x)\n",
                            c.name.c_str(), c.category.c_str(), c.superClass, c.classId.PartA(),
                            c.classId.PartB());
            }
        }
        std::printf("%zu plug-in modules loaded, %zu not loaded\n", plugins.Modules().size(),
                    plugins.Failures().size());
        if (!plugins.Failures().empty())
            status = 1;

        if (!scene.empty()) {
            std::string error;
            zarnhost::SceneSummary summary;
            if (!zarnhost::LoadScene(scene, error, &summary)) {
                std::fprintf(stderr, "zarnhost: %s\n", error.c_str());
                return 1;
            }
            std::printf("%s\n", zarnhost::DescribeScene(scene, summary).c_str());
        }
        if (!openFile.empty()) {
            std::string error;
            if (!zarnhost::OpenSceneFile(openFile, error)) {
                std::fprintf(stderr, "zarnhost: %s\n", error.c_str());
                return 1;
            }
            std::printf("opened %s\n", openFile.string().c_str());
        }
        if (!menus.empty()) {
            QString error;
            if (!ZarnSDK::QtHost::MenuManager()->LoadMenuFile(QString::fromLocal8Bit(menus), error)) {
                std::fprintf(stderr, "zarnhost: %s\n", error.toUtf8().constData());
                return 1;
            }
            std::printf("menus %s: %d menus\n", menus.c_str(), ZarnSDK::QtHost::MenuManager()->MenuCount());
        }
        std::optional<zarnhost::ScriptLanguages> languages(std::in_place, &*python);
        for (const auto& command : commands) {
            const bool ran = command.isFile ? zarnhost::ScriptLanguages::RunFile(command.text)
                                            : ExecuteZarnScriptScript(WStr::FromUTF8(command.text).data(),
                                                                      ZarnScript::ScriptSource::NonEmbedded);
            if (!ran)
                status = 1;
            // Until the dialogs and pages it showed are answered; deferred runs wait for the end.
            ZarnSDK::QtHost::AnswerWaitingWindows();
        }
        if (!viewportTo.empty()) {
            std::string error;
            if (zarnhost::RenderViewport(viewportTo, error)) {
                std::printf("viewport to %s: done\n", viewportTo.c_str());
            } else {
                std::fprintf(stderr, "zarnhost: --viewport %s: %s\n", viewportTo.c_str(), error.c_str());
                status = 1;
            }
        }
        if (!exportTo.empty()) {
            const int result = core->ExportToFile(WStr::FromUTF8(exportTo).data(), TRUE);
            std::printf("export to %s: %s\n", exportTo.c_str(), result > 0 ? "done" : "failed");
            if (result <= 0)
                status = 1;
            ZarnSDK::QtHost::TurnEventLoop(); // until the dialogs it showed are answered
        }
        if (!saveFile.empty()) {
            std::string error;
            if (zarnhost::SaveSceneFile(saveFile, error)) {
                std::printf("saved %s\n", saveFile.string().c_str());
            } else {
                std::fprintf(stderr, "zarnhost: cannot save %s: %s\n", saveFile.string().c_str(), error.c_str());
                status = 1;
            }
        }
        // Deferred runs, and the dialogs they show, before the answers are counted.
        zarnhost::ScriptLanguages::DrainDeferredRuns();
        for (const auto& unused : prompts.PendingDialogAnswers())
            std::fprintf(stderr, "zarnhost: no dialog took the answer '%s'\n", unused.text.ToUTF8().c_str());
        if (ZarnSDK::QtHost::FailedAnswers() > 0)
            status = 1;
        languages.reset(); // before the interpreter the Python language runs in
        python.reset();    // announces its end first
        BroadcastNotification(NOTIFY_SYSTEM_SHUTDOWN);
        ZarnSDK::StopGlobalUtilities();
        zarnhost::RemoveSceneScriptGuard();
        // The scene goes before the modules whose classes its objects may be.
        core->ResetScene();
    }
    ZarnSDK::QtHost::Stop();
    return status;
}
