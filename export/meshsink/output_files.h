#pragma once
// The files of one export, written where the user finds them only when all of them are complete:
// every output is written into a staging folder of this process's own beside the main file and moved
// into place by Commit. A failed or abandoned export leaves the files that were there byte for byte.
//
// The staging folder is ".<main file name>.<process id>.partial" in the main file's folder, so the
// program that started this one can remove it when this process dies before it could.

#include "export/meshsink/meshsink_export.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace QVX {

class MESHSINK_API OutputFiles {
public:
    OutputFiles() = default;
    explicit OutputFiles(std::filesystem::path mainFile) : m_mainFile(std::move(mainFile)) {}
    // Removes whatever was not committed.
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // The file that is moved into place last, after its side files.
    void SetMainFile(const std::filesystem::path& mainFile) { m_mainFile = mainFile; }
    const std::filesystem::path& MainFile() const { return m_mainFile; }

    // Where to write what goes to `finalPath`, a file in the main file's folder; asked again for the
    // same file, the same place. Empty, with the reason in `error`, when the staging folder cannot be
    // made.
    std::filesystem::path Stage(const std::filesystem::path& finalPath, std::string& error);
    // Forgets a file whose writing failed, and removes what was written of it.
    void Unstage(const std::filesystem::path& finalPath);
    // A path in the staging folder for a file that is read back and never placed; a new one each call,
    // with the extension given (its dot included).
    std::filesystem::path Scratch(const std::string& extension, std::string& error);

    // Marks the export as failed, with the reason, when one of its files could not be written: Commit
    // then places nothing. The first reason stays.
    void Fail(const std::string& error) {
        if (m_failure.empty())
            m_failure = error;
    }

    // Moves every staged file into place, side files first and the main file last. On failure the
    // files that were there before are put back, the new ones removed, and `error` says why.
    bool Commit(std::string& error);
    // Removes the staging folder and everything staged.
    void Discard();

    // The staging folder's name for a main file of that name written by that process.
    static std::string StagingFolderName(const std::string& mainFileName, long processId);

private:
    bool EnsureFolder(std::string& error);

    std::filesystem::path m_mainFile;
    std::filesystem::path m_folder;                                                // made on first use
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> m_staged; // final, staged
    unsigned m_scratchCount = 0;
    std::string m_failure;
};

} // namespace QVX
