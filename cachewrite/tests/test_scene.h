/*
 * Gives each test a clean host: an emptied scratch folder, a path root inside it, a cleared log,
 * reset prompts and an empty scene. Tests then feed it through files, since both the scene text
 * and the ini text are written to the folder first. A derived fixture that overrides SetUp must
 * call this one before it uses the folder or loads a scene.
 */
#pragma once
// What the exporter's tests share: a host of their own (its folders in a scratch folder), scenes
// from scene-description text, and the host log as text.

#include "platform/zarnhost/sceneloader.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/pathconfig.h"
#include "platform/zkernel/prompts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace cachewrite_test {

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite, test name and process id together keep test programs that run at the same time
        // out of each other's folders.
        dir_ =
            std::filesystem::temp_directory_path() / ("cachewrite_" + std::string(info->test_suite_name()) +
                                                      "_" + info->name() + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "host");
        IPathConfigMgr::GetPathConfigMgr()->SetRoot(WStr::FromUTF8((dir_ / "host").string()));
        GetCOREInterface()->Log()->Clear();
        ZarnSDK::PromptService::Get().Reset();
        LoadSceneText(R"({"nodes": []})");
    }
    void TearDown() override {
        // The scene goes first, while the folder it was loaded from still exists.
        GetCOREInterface()->ResetScene();
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path Dir() const { return dir_; }
    WStr IniPath() const { return WStr::FromUTF8((dir_ / "host" / "AlembicExport.ini").string()); }
    void WriteIni(const std::string& text) const {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before a following load reads it.
        std::ofstream(dir_ / "host" / "AlembicExport.ini", std::ios::trunc) << text;
    }
    void LoadSceneText(const std::string& json) {
        const auto file = dir_ / "scene.json";
        std::ofstream(file, std::ios::trunc) << json;
        std::string error;
        // A failed ASSERT returns from this helper only; the calling test carries on with its next
        // statement.
        ASSERT_TRUE(zarnhost::LoadScene(file, error)) << error;
    }
    static std::string LogText() {
        std::string out;
        for (const auto& e : GetCOREInterface()->Log()->Entries())
            out += e.title.ToUTF8() + ": " + e.text.ToUTF8() + "\n";
        return out;
    }

private:
    std::filesystem::path dir_;
};

} // namespace cachewrite_test
