/*
 * Keeps the names and contents of the images one export has written, and the files it reads, so
 * that neither is overwritten by a new image. ClaimName knows only the sources noted so far, so
 * NoteSource has to come before it.
 */
#include "export/meshsink/materials/texture_outputs.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace QVX {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
    // The character is taken as unsigned because std::tolower is undefined for negative values
    // other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

fs::path Canonical(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? path : canonical;
}

} // namespace

const TextureOutputs::Written* TextureOutputs::Find(const std::string& contentKey) const {
    const auto found = m_written.find(contentKey);
    return found == m_written.end() ? nullptr : &found->second;
}

void TextureOutputs::Remember(const std::string& contentKey, Written written) {
    m_takenNames.insert(Lower(written.fileName));
    m_written.insert_or_assign(contentKey, std::move(written));
}

std::string TextureOutputs::ClaimName(const std::string& wanted, const fs::path& folder) {
    const fs::path name(wanted);
    const std::string stem = name.stem().string();
    const std::string extension = name.extension().string();
    std::string candidate = wanted;
    // With "wood.png" and "wood_1.png" taken, "Wood.png" becomes "Wood_2.png".
    for (int n = 1; m_takenNames.count(Lower(candidate)) || (!folder.empty() && IsSource(folder / candidate));
         ++n)
        candidate = stem + "_" + std::to_string(n) + extension;
    // The name is reserved at once, before its file exists, so the next claim cannot get it.
    m_takenNames.insert(Lower(candidate));
    return candidate;
}

void TextureOutputs::NoteSource(const fs::path& path) {
    m_sources.insert(Canonical(path));
}

bool TextureOutputs::IsSource(const fs::path& path) const {
    return m_sources.count(Canonical(path)) != 0;
}

} // namespace QVX
