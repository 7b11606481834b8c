#pragma once
// A host root of the test's own (settings, registry, folders) with the machine's registry beside it,
// and the environment variables the manager reads, cleared; files to seed the ini section and the
// administrator's policy.

#include "platform/win/services/certstore.h"
#include "platform/win/services/winreg.h"
#include "platform/zkernel/pathconfig.h"
#include "platform/zsettings/configmanager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace scriptguard_test {

// What a shell command prints on its standard output.
inline std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

class GuardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() / ("scriptguard_" + std::to_string(::getpid()) + "_" +
                                                         info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "settings");
        IPathConfigMgr::GetPathConfigMgr()->SetRoot(WStr::FromUTF8(dir_.string()));
        ZarnSDK::Win::SetMachineRegistryFolder(MachineRegistry());
        ZarnSDK::Win::SetTrustStoreFolder(dir_ / "machine/trust");
        ConfigManager::GetInstance().setIniFile(WStr::FromUTF8(Ini().string()));
        for (const char* name : {"KRVL_ZARN_SAFE_SCENE", "KRVL_APPLICATION_PLUGINS"})
            ::unsetenv(name);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    const std::filesystem::path& Dir() const { return dir_; }
    std::filesystem::path Ini() const { return dir_ / "settings/zarnhost.ini"; }
    std::filesystem::path MachineRegistry() const { return dir_ / "machine/registry"; }
    void WriteIni(const std::string& text) const { std::ofstream(Ini()) << text; }
    std::string ReadIni() const {
        std::ifstream in(Ini());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The policy key's values, in the registry file's form (a number is a REG_DWORD, a text a REG_SZ).
    void WritePolicy(const nlohmann::json& values) const {
        nlohmann::json key = {{"values", values}};
        for (const char* name : {"SAFESCENE", "Variables", "Zarn", "Krvl", "SOFTWARE"})
            key = {{"keys", {{name, key}}}};
        std::filesystem::create_directories(MachineRegistry());
        std::ofstream(MachineRegistry() / "HKEY_LOCAL_MACHINE.json") << key.dump();
    }

private:
    std::filesystem::path dir_;
};

} // namespace scriptguard_test
