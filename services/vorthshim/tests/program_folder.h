#pragma once
// A host program folder of the test's own (below its working folder: the system's temporary folder is
// writable by others, which the wrapper refuses), with the engine-management library's stand-in in it,
// driven by its state file.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace vorthshim_test {

class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path Library() const { return folder_ / "krvl_vorth_sdk.so"; }
    // Copies a build of the stand-in (krvl_vorth_sdk, krvl_vorth_sdk_short) into the folder.
    void Install(const std::string& variant = "krvl_vorth_sdk");
    void WriteState(const nlohmann::json& state);
    std::vector<std::string> Calls() const;
    void ClearCalls();

private:
    std::filesystem::path folder_;
};

} // namespace vorthshim_test
