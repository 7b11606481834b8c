#pragma once
// Exports through real processes, as a user runs them: the stand-in host program with the plug-in
// module, a scene file and a folder of its own per test.

#include "export/sceneship/tests/export_host.h"
#include "export/sceneship/tests/host_process.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace sceneship_test {

const std::string kHost = ZARN_BINARY_DIR "/bin/zarnhost";
const std::string kPlugins = ZARN_PLUGIN_DIR;
const std::string kExampleScene = ZARN_SOURCE_DIR "/examples/scene.json";
const std::string kSolidsScene = ZARN_SOURCE_DIR "/examples/solids.json";

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               (std::string("sceneship_e2e_") + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "out");
        ::setenv("ZARN_HOST_ROOT", (root / "host").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ZARN_HOST_ROOT");
        ::unsetenv("SCENESHIP_FAKE_CONVERTER");
        fs::remove_all(root);
    }

    // The host over the scene with more arguments; `prefix` runs it through another program.
    ProgramRun Host(const std::string& scene, std::vector<std::string> more, const std::string& host = kHost,
                    const std::string& folder = {}, std::vector<std::string> prefix = {}) {
        std::vector<std::string> args = std::move(prefix);
        for (const std::string& arg :
             {host, std::string("--plugins"), kPlugins, std::string("--scene"), scene})
            args.push_back(arg);
        args.insert(args.end(), more.begin(), more.end());
        return RunProgram(args, folder);
    }
    // Nothing of the exports is left in the host's temporary and export folders.
    bool NothingLeftBehind() const {
        for (const fs::path& folder : {root / "host" / "temp", root / "host" / "export"})
            if (fs::exists(folder) && !fs::is_empty(folder))
                return false;
        return true;
    }
    void ExpectValid(const fs::path& file) const {
        const ValidatorVerdict verdict = Validate(file);
        EXPECT_EQ(verdict.errors, 0) << file << "\n" << verdict.messages;
        EXPECT_EQ(verdict.warnings, 0) << file << "\n" << verdict.messages;
    }
    // A copy of the host program in a program folder of its own, with `converter` as its converter (none
    // when empty): the host finds its converter beside itself.
    std::string HostWithConverter(const fs::path& converter) const {
        const fs::path program = root / "program";
        fs::create_directories(program / "qvx_converter");
        fs::copy_file(kHost, program / "zarnhost", fs::copy_options::overwrite_existing);
        if (!converter.empty())
            fs::create_symlink(converter, program / "qvx_converter" / "convhost");
        return (program / "zarnhost").string();
    }
    // The same with the converter run by a shell script whose `lines` come first, as a converter is
    // run in a constrained environment; the script then becomes the converter (exec).
    std::string HostWithWrappedConverter(const std::string& lines) const {
        const std::string host = HostWithConverter({});
        const fs::path script = root / "program" / "qvx_converter" / "convhost";
        std::ofstream(script) << "#!/bin/sh\n" << lines << "\nexec " ZARN_BINARY_DIR "/bin/convhost \"$@\"\n";
        fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        return host;
    }

    fs::path root;
};

} // namespace sceneship_test
