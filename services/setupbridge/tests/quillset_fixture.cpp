#include "services/setupbridge/tests/quillset_fixture.h"

#include "platform/win/services/winreg.h"
#include "platform/zarnutil/testing/stand_in_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace setupbridge_test {

namespace fs = std::filesystem;

ProgramFiles::ProgramFiles() {
    static int made = 0;
    root_ = fs::current_path() / ("programs_" + std::to_string(::getpid()) + "_" + std::to_string(++made));
    fs::remove_all(root_);
    fs::create_directories(SetupFolder());
    // Modes are set outright because the umask may have left a write bit for group or others. The
    // walk climbs from the setup folder and ends with root_ itself.
    for (fs::path p = SetupFolder(); p != root_.parent_path(); p = p.parent_path())
        ::chmod(p.c_str(), 0755);
    fs::create_directories(root_ / "registry");
    ZarnSDK::Win::SetRegistryFolder(root_ / "registry");
    WriteRegistry();
    ::setenv("QUILLSET_STATE", (root_ / "state.json").c_str(), 1);
    WriteState(nlohmann::json::object());
}

ProgramFiles::~ProgramFiles() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    fs::remove_all(root_, ignored);
}

void ProgramFiles::Install(const std::string& variant) {
    fs::copy_file(fs::path(QUILLSET_BUILDS) / variant / "Quillset.so", Library(),
                  fs::copy_options::overwrite_existing);
    ::chmod(Library().c_str(), 0755);
}

void ProgramFiles::WriteState(const nlohmann::json& state) {
    std::ofstream(root_ / "state.json", std::ios::trunc) << state.dump();
}

std::vector<std::string> ProgramFiles::Calls() const {
    return zarn_testing::RecordedCalls(root_ / "state.json");
}

void ProgramFiles::WriteRegistry(const nlohmann::json& software) {
    nlohmann::json keys = software;
    keys["Microsoft"]["keys"]["Windows"]["keys"]["CurrentVersion"]["values"]["ProgramFilesDir"] =
        root_.string();
    const fs::path hive = root_ / "registry/HKEY_LOCAL_MACHINE.json";
    std::ofstream(hive, std::ios::trunc) << nlohmann::json{{"keys", {{"SOFTWARE", {{"keys", keys}}}}}}.dump();
    // The registry notices edits by their time and size; make sure the stamp moves.
    fs::last_write_time(hive, fs::last_write_time(hive) + std::chrono::seconds(++edits_));
}

} // namespace setupbridge_test
