#pragma once
// The solid bodies the export plug-in ships as temporary body files.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class IwBrep;

namespace Convhost {

// Whether the file is one of the sender's temporary body files: directly inside the export's
// temporary folder and named "QVX_interm_<number>.iwbrep". Only such files are deleted.
bool IsSenderTemporaryBodyFile(const std::filesystem::path& file, const std::filesystem::path& exportFolder);

// Reads the body file into a new body in the process's solid-modelling context and then deletes
// the file when it is the sender's temporary file (an empty export folder deletes nothing).
// Null, with the reason in `problem`, when the file does not hold a body.
std::shared_ptr<IwBrep> LoadShippedBodyFile(std::u16string_view path, std::u16string_view exportFolder,
                                            std::string& problem);

} // namespace Convhost
