#pragma once
// A texture image in memory as the material conversion hands it from step to step: RGBA8 pixels
// decoded from a texture file or made by a merge, and the flags that say how to read them.

#include "platform/qvx/api/utf_strings.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace QVX {

class DecodeCache;

struct TextureImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;   // as the file held them; the pixels always have four
    bool gamma22 = false;   // the pixels are sRGB-encoded
    bool colorSlot = false; // read for "base_color" or "base", or a merged base colour
    // width x height x 4 bytes, rows top to bottom; null when the file did not decode. Decoded
    // pixels may be shared with other images of the same file and are never written.
    std::shared_ptr<std::vector<uint8_t>> pixels;
    std::string problem;      // without pixels: the file and why it did not decode
    std::string encodedBytes; // the written file read back, for embedding
    int32_t kind = -1;        // of the file name: 1 PNG, 0 JPEG family, -1 other
    UTF16String sourcePath;   // where the pixels were read from

    bool HasPixels() const { return pixels != nullptr; }
};

inline constexpr int32_t kImageKindPng = 1;
inline constexpr int32_t kImageKindJpeg = 0;
inline constexpr int32_t kImageKindOther = -1;

// 1 for ".png", 0 for ".jpg", ".jpeg", ".jpe", ".jif", ".jfif" and ".jfi", -1 otherwise; the
// extension is compared in lower case.
int32_t ImageKindOfPath(const UTF16String& path);

// Decodes the file to four channels; no pixels when it does not open or decode, or when its header
// claims more than the host decodes (platform/zarnutil/image_file.h), and then the problem names the
// file and says why. The cache, when given, keeps decoded files, and the ones that did not decode, for
// later loads of the same file.
void LoadTextureImage(TextureImage& image, const std::filesystem::path& path, bool gamma22, bool colorSlot,
                      DecodeCache* cache = nullptr);

// Writes the pixels as PNG, or as JPEG of quality 100 for a JPEG-family name, to the target with
// its base name sanitised; any other extension becomes ".png". Answers the path written, empty
// when the image has no pixels or the file could not be written; `writeError`, when given, then has
// the system's reason when the file could not be written.
std::filesystem::path WriteTextureImage(const TextureImage& image, const UTF16String& targetPath,
                                        bool flipVertically, std::string* writeError = nullptr);

// Copies the texture file's bytes to `target`; false when the source cannot be read, or, with the
// reason in `writeError`, when the target cannot be written.
bool CopyTextureFile(const std::filesystem::path& source, const std::filesystem::path& target,
                     std::string* writeError);

// Reads the whole file into the image's encoded bytes; false, and the image unchanged, when it
// cannot be read.
bool ReadImageFileBytes(TextureImage& image, const std::filesystem::path& path);

// Decoded texture files of one export, so that a map shared by many materials is decoded once.
// Keeps at most `budgetBytes` of pixels; the least recently used files go first.
class DecodeCache {
public:
    explicit DecodeCache(std::size_t budgetBytes = std::size_t(1) << 30) : m_budget(budgetBytes) {}

    struct Decoded {
        int32_t width = 0, height = 0, channels = 0;
        std::shared_ptr<std::vector<uint8_t>> pixels; // null when the file did not decode
        std::string problem;                          // and then why
    };
    Decoded Load(const std::filesystem::path& path);

private:
    struct Entry {
        std::filesystem::path path;
        Decoded decoded;
    };
    std::vector<Entry> m_entries; // most recently used last
    std::size_t m_budget;
    std::size_t m_bytes = 0;
};

} // namespace QVX
