#pragma once
// What the plug-in's tests run in: a Qt application, and per test a host root folder of its own whose
// program folder holds a converter (the test converter unless a test links another one in).

#include "export/records/shipped_scene.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/pathconfig.h"
#include "platform/zusage/analytics.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace sceneship_test {

namespace fs = std::filesystem;

inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "sceneship_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
}

inline fs::path TestConverter() {
    return fs::path(ZARN_BINARY_DIR) / "bin" / "sceneship_fake_converter";
}

inline std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The scene the test converter wrote back, decoded again.
inline FRW::ShippedScene ReadBack(const fs::path& file) {
    FRW::ShippedScene scene(u"written back");
    const std::string bytes = ReadText(file);
    for (size_t at = 0; at + 8 <= bytes.size();) {
        std::uint64_t size = 0;
        std::memcpy(&size, bytes.data() + at, 8);
        at += 8;
        if (size > bytes.size() - at)
            break;
        FRW::AcceptBlock(scene, {reinterpret_cast<const std::byte*>(bytes.data() + at), size}, nullptr);
        at += size;
    }
    return scene;
}

// Everything below one fresh root; the converter found in the program folder is `converter`.
class ExportHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() / (std::string("sceneship_") + info->test_suite_name() + "_" +
                                            info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "program" / "qvx_converter");
        fs::create_directories(root / "out");
        IPathConfigMgr* paths = IPathConfigMgr::GetPathConfigMgr();
        paths->SetRoot(WStr::FromUTF8(root.string()));
        paths->SetDir(APP_MAIN_DIR, WStr::FromUTF8((root / "program").string() + "/").data());
        UseConverter(TestConverter());
        ::unsetenv("SCENESHIP_FAKE_CONVERTER");
        Interface* core = GetCOREInterface();
        core->ResetScene();
        core->ClearProgressHistory();
        core->Log()->Clear();
        ZarnSDK::Analytics::SetDataCollectionActive(false);
        ZarnSDK::Analytics::ClearRecorded();
    }
    void TearDown() override {
        ::unsetenv("SCENESHIP_FAKE_CONVERTER");
        GetCOREInterface()->ResetScene();
        fs::remove_all(root);
    }

    // Links the program folder's converter to `program`; a missing program leaves no converter.
    void UseConverter(const fs::path& program) {
        const fs::path link = root / "program" / "qvx_converter" / "convhost";
        fs::remove(link);
        if (!program.empty())
            fs::create_symlink(program, link);
    }
    static void ConverterMode(const char* mode) { ::setenv("SCENESHIP_FAKE_CONVERTER", mode, 1); }

    // Files and folders left in the host's temporary folder.
    std::vector<fs::path> TemporaryLeftovers() const {
        std::vector<fs::path> left;
        if (fs::exists(root / "temp"))
            for (const auto& entry : fs::directory_iterator(root / "temp"))
                left.push_back(entry.path());
        return left;
    }
    // Whether the host log holds an error whose text contains `part`.
    static bool LoggedError(const std::string& part) {
        for (const auto& entry : GetCOREInterface()->Log()->Entries())
            if (entry.type == SYSLOG_ERROR && entry.text.ToUTF8().find(part) != std::string::npos)
                return true;
        return false;
    }
    // Every progress display started has been ended.
    static bool ProgressEnded() {
        int open = 0;
        for (const auto& event : GetCOREInterface()->ProgressHistory()) {
            if (event.kind == Interface::ProgressEvent::Kind::Start)
                ++open;
            else if (event.kind == Interface::ProgressEvent::Kind::End)
                --open;
        }
        return open == 0;
    }

    fs::path root;
};

} // namespace sceneship_test
