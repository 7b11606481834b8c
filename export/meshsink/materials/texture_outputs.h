#pragma once
// What the texture export keeps for one glTF export: the decoded texture files and the image files
// written so far under the names they took.

#include "export/meshsink/materials/texture_image.h"

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace QVX {

class TextureOutputs {
public:
    TextureOutputs() = default;
    TextureOutputs(const TextureOutputs&) = delete;
    TextureOutputs& operator=(const TextureOutputs&) = delete;

    DecodeCache decodes;

    // An image file written for some content: the same content is not written again.
    struct Written {
        std::string fileName;
        std::shared_ptr<const std::string> bytes; // the encoded file, kept for a .glb
    };
    const Written* Find(const std::string& contentKey) const;
    void Remember(const std::string& contentKey, Written written);

    // The file name for new content in `folder`: `wanted`, or with "_1", "_2", ... before its
    // extension while another content of this export took the name (letter case aside) or the file
    // is one that this export reads textures from (no folder: the file is placed nowhere).
    std::string ClaimName(const std::string& wanted, const std::filesystem::path& folder);

    // Files read as texture sources; no image is ever written over one.
    void NoteSource(const std::filesystem::path& path);

private:
    bool IsSource(const std::filesystem::path& path) const;

    std::map<std::string, Written> m_written;
    std::set<std::string> m_takenNames; // lower case
    std::set<std::filesystem::path> m_sources;
};

} // namespace QVX
