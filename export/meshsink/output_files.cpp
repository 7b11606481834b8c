/*
 * Collects an export's files in a private folder and swaps them into place with renames, undoing
 * the swaps if one fails. Stage and Scratch make the folder on first use through EnsureFolder and
 * hand out paths inside it for the caller to write to. Commit then moves an old file into that
 * same folder and the new one to its final path, keeping a list of moves for Undo. Undo has to run
 * before Discard, because Discard deletes the folder that holds the old files.
 */
#include "export/meshsink/output_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace QVX {

namespace fs = std::filesystem;

namespace {

// One file's move into place, and what undoes it.
struct Placement {
    fs::path finalPath, staged, previous;
    // Two flags, because a step can stop halfway: with movedAside true and placed false, Undo only
    // renames the old file back.
    bool movedAside = false, placed = false;
};

// Puts back what the moves so far replaced.
void Undo(std::vector<Placement>& done) {
    // Newest move first. Errors are ignored so that one step that cannot be undone does not keep
    // the others from being tried.
    for (auto step = done.rbegin(); step != done.rend(); ++step) {
        std::error_code ignored;
        if (step->placed)
            fs::remove(step->finalPath, ignored);
        if (step->movedAside)
            fs::rename(step->previous, step->finalPath, ignored);
    }
}

} // namespace

OutputFiles::~OutputFiles() {
    Discard();
}

std::string OutputFiles::StagingFolderName(const std::string& mainFileName, long processId) {
    // "scene.glb" and process 4711 give ".scene.glb.4711.partial".
    return "." + mainFileName + "." + std::to_string(processId) + ".partial";
}

bool OutputFiles::EnsureFolder(std::string& error) {
    if (!m_folder.empty())
        return true;
    if (m_mainFile.empty()) {
        error = "no output file was named";
        return false;
    }
    std::error_code ec;
    // A bare name such as "scene.glb" has an empty parent path; made absolute first, its parent is
    // the working folder.
    const fs::path target = fs::absolute(m_mainFile, ec).parent_path();
    const fs::path folder = target / StagingFolderName(m_mainFile.filename().string(), long(::getpid()));
    fs::remove_all(folder, ec); // left by an earlier process that had this number
    // mkdir fails if the folder still exists, so success means a new, empty one that only this
    // user can open.
    if (::mkdir(folder.c_str(), 0700) != 0) {
        // Saved at once, since building the message could change errno.
        const int reason = errno;
        if (reason == ENOENT)
            error = "the folder " + target.string() + " does not exist";
        else if (reason == ENOTDIR)
            error = target.string() + " is not a folder";
        else
            error = "cannot write into the folder " + target.string() + ": " + std::strerror(reason);
        return false;
    }
    m_folder = folder;
    return true;
}

fs::path OutputFiles::Stage(const fs::path& finalPath, std::string& error) {
    for (const auto& [placed, staged] : m_staged)
        if (placed == finalPath)
            return staged;
    if (!EnsureFolder(error))
        return {};
    fs::path staged = m_folder / finalPath.filename();
    // Files of one name from two folders keep apart here.
    const bool taken = std::any_of(m_staged.begin(), m_staged.end(),
                                   [&](const auto& entry) { return entry.second == staged; });
    // With one file staged, a second "a.bin" from another folder becomes "1_a.bin".
    if (taken)
        staged = m_folder / (std::to_string(m_staged.size()) + "_" + finalPath.filename().string());
    m_staged.emplace_back(finalPath, staged);
    return staged;
}

void OutputFiles::Unstage(const fs::path& finalPath) {
    const auto found = std::find_if(m_staged.begin(), m_staged.end(),
                                    [&](const auto& entry) { return entry.first == finalPath; });
    if (found == m_staged.end())
        return;
    std::error_code ignored;
    fs::remove(found->second, ignored);
    // Without its entry, Commit does not try to move a file that is gone.
    m_staged.erase(found);
}

fs::path OutputFiles::Scratch(const std::string& extension, std::string& error) {
    if (!EnsureFolder(error))
        return {};
    return m_folder / ("scratch_" + std::to_string(m_scratchCount++) + extension);
}

bool OutputFiles::Commit(std::string& error) {
    if (!m_failure.empty()) {
        // Copied before Discard, which clears m_failure.
        error = m_failure;
        Discard();
        return false;
    }
    std::vector<Placement> steps;
    for (const auto& [finalPath, staged] : m_staged)
        steps.push_back({finalPath, staged, {}});
    // Staged as scene.gltf, scene.bin, a.png, the moves run scene.bin, a.png, scene.gltf. Paths
    // compare as written, so the main file must be staged under the same spelling as m_mainFile.
    std::stable_partition(steps.begin(), steps.end(),
                          [&](const Placement& step) { return step.finalPath != m_mainFile; });

    std::vector<Placement> done;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Placement step = steps[i];
        std::error_code ec;
        const fs::file_status existing = fs::symlink_status(step.finalPath, ec);
        // A folder could be renamed aside like a file, and would then be deleted with the staging
        // folder, so it stops the commit. The status is that of a link itself, not of its target.
        if (fs::is_directory(existing)) {
            error = "cannot write " + step.finalPath.string() + ": a folder of that name is in the way";
            Undo(done);
            Discard();
            return false;
        }
        if (fs::exists(existing)) {
            // The new file keeps the old one's permissions.
            if (fs::is_regular_file(existing))
                fs::permissions(step.staged, existing.permissions(), ec);
            step.previous = m_folder / (".previous-" + std::to_string(i));
            fs::rename(step.finalPath, step.previous, ec);
            if (ec) {
                error = "cannot replace " + step.finalPath.string() + ": " + ec.message();
                Undo(done);
                Discard();
                return false;
            }
            step.movedAside = true;
        }
        fs::rename(step.staged, step.finalPath, ec);
        step.placed = !ec;
        // Recorded even when the rename failed, so that Undo also restores the old file of this
        // step.
        done.push_back(step);
        if (ec) {
            error = "cannot write " + step.finalPath.string() + ": " + ec.message();
            Undo(done);
            Discard();
            return false;
        }
    }
    m_staged.clear();
    Discard(); // the files moved aside go with the folder
    return true;
}

void OutputFiles::Discard() {
    m_staged.clear();
    m_failure.clear();
    if (m_folder.empty())
        return;
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
    // An empty m_folder lets a later Stage or Scratch make a new folder.
    m_folder.clear();
}

} // namespace QVX
