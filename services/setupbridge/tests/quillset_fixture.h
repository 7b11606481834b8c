#pragma once
// A program-files folder of the test's own (below its working folder: the system's temporary folder is
// writable by others, which the bridge refuses), named in the registry, with the installer service's
// stand-in installed in it and driven by its state file.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace setupbridge_test {

class ProgramFiles {
public:
    ProgramFiles();
    ~ProgramFiles();
    ProgramFiles(const ProgramFiles&) = delete;
    ProgramFiles& operator=(const ProgramFiles&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path SetupFolder() const { return root_ / "Korvell/KvTharn/V1/Setup"; }
    std::filesystem::path Library() const { return SetupFolder() / "Quillset.so"; }
    // Copies a build of the stand-in (Quillset, Quillset_without_initialize, ...) into its folder.
    void Install(const std::string& variant = "Quillset");
    void WriteState(const nlohmann::json& state);
    // The calls the stand-in recorded, one per line.
    std::vector<std::string> Calls() const;
    // The registry's HKEY_LOCAL_MACHINE: the program-files folder, and `software` below "SOFTWARE".
    void WriteRegistry(const nlohmann::json& software = nlohmann::json::object());

private:
    std::filesystem::path root_;
    int edits_ = 0;
};

} // namespace setupbridge_test
