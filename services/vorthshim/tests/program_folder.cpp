/*
 * Gives each test a fresh program folder, points the host's main directory and the
 * KRVL_VORTH_SDK_STATE variable at it, and deletes it again at the end. State goes in through
 * state.json, and the recorded calls come back from state.json.calls beside it. Both settings are
 * global to the process, so the folder made last is the one in use.
 */
#include "services/vorthshim/tests/program_folder.h"

#include "platform/zarnutil/testing/stand_in_state.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/pathconfig.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace vorthshim_test {

namespace fs = std::filesystem;

ProgramFolder::ProgramFolder() {
    static int made = 0;
    // The process id separates test programs running side by side, the counter the folders within
    // one: process 812 starts with program_812_1.
    folder_ = fs::current_path() / ("program_" + std::to_string(::getpid()) + "_" + std::to_string(++made));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ::chmod(folder_.c_str(), 0755);
    IPathConfigMgr::GetPathConfigMgr()->SetDir(APP_MAIN_DIR, WStr::FromUTF8(folder_.string() + "/").data());
    ::setenv("KRVL_VORTH_SDK_STATE", (folder_ / "state.json").c_str(), 1);
    WriteState(nlohmann::json::object());
}

ProgramFolder::~ProgramFolder() {
    // With an error code the removal reports failure instead of throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void ProgramFolder::Install(const std::string& variant) {
    fs::copy_file(fs::path(KRVL_VORTH_BUILDS) / variant / "krvl_vorth_sdk.so", Library(),
                  fs::copy_options::overwrite_existing);
    ::chmod(Library().c_str(), 0755);
}

void ProgramFolder::WriteState(const nlohmann::json& state) {
    std::ofstream(folder_ / "state.json", std::ios::trunc) << state.dump();
}

std::vector<std::string> ProgramFolder::Calls() const {
    return zarn_testing::RecordedCalls(folder_ / "state.json");
}

void ProgramFolder::ClearCalls() {
    fs::remove(folder_ / "state.json.calls");
}

} // namespace vorthshim_test
