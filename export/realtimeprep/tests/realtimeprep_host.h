/*
 * Gives each test a clean host by pointing process-wide services at a temporary folder and
 * resetting them, since these singletons outlive a single test. Tests then act on the services and
 * read the outcome back through the file, script and log helpers. A derived fixture has to run
 * this SetUp before its own steps and this TearDown after them, because the folder exists only in
 * between.
 */
#pragma once
// What the utility's tests run in: a host root folder of their own, the host's KVX exporter at its
// defaults, and empty script, listener, prompt and log records.

#include "export/sceneship/gltf_export_options.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/kvxexporter/kvx_exporter.h"
#include "platform/kvxexporter/kvx_settings.h"
#include "platform/win/services/winreg.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/pathconfig.h"
#include "platform/zkernel/prompts.h"
#include "platform/zsettings/configmanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace realtimeprep_test {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text, the same as an empty file.
inline std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the text is on disk on return. A
// missing parent folder is not created, and the failure goes unreported.
inline void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

inline WStr W(const fs::path& path) {
    return WStr::FromUTF8(path.string());
}

// The texts the script engine ran, oldest first.
inline std::vector<std::string> ScriptTexts() {
    std::vector<std::string> texts;
    for (const auto& script : ZarnScript::ExecutedScripts())
        texts.push_back(script.text.ToUTF8());
    return texts;
}

// Whether the host log holds an entry containing `part`.
inline bool Logged(const std::string& part) {
    for (const auto& entry : GetCOREInterface()->Log()->Entries())
        if (entry.text.ToUTF8().find(part) != std::string::npos)
            return true;
    return false;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite, test and process id together keep test processes that run side by side out of
        // each other's folders.
        root = fs::temp_directory_path() / (std::string("realtimeprep_") + info->test_suite_name() + "_" +
                                            info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "out");
        IPathConfigMgr::GetPathConfigMgr()->SetRoot(W(root / "host"));
        ZarnSDK::Win::SetMachineRegistryFolder(root / "machine" / "registry");
        // The ini path is derived from the host root, so SetRoot has to come first.
        ConfigManager::GetInstance().setIniFile(
            WStr(IPathConfigMgr::GetPathConfigMgr()->GetDir(APP_USER_SETTINGS_DIR)) + u"/zarnhost.ini");
        QVX_GLTF_ExportOptions& options = QVX_GLTF_ExportOptions::GetInstance();
        options.SetShellMaterialUseBakedMtl(true);
        options.SetLastExportDir(WStr());
        kvx::InstallKvxExporter();
        kvx::KvxSettings::Get().Reset();
        ZarnSDK::PromptService::Get().Reset();
        GetCOREInterface()->ResetScene();
        GetCOREInterface()->Log()->Clear();
        ClearRecords();
    }
    void TearDown() override {
        GetCOREInterface()->ResetScene();
        fs::remove_all(root);
    }
    static void ClearRecords() {
        ZarnScript::ClearExecutedScripts();
        the_listener.Clear();
    }

    fs::path root;
};

} // namespace realtimeprep_test
