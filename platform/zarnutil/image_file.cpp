#include "platform/zarnutil/image_file.h"

#include <stb_image.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace ZarnSDK::Util {
namespace {

// The most pixels a format can pack into one byte of its file, by the magic its file starts with;
// files without one are TGA, the one format the decoder takes that has none.
struct Format {
    const char* magic;
    std::size_t length;
    std::uint64_t pixelsPerByte;
};

constexpr Format kFormats[] = {
    {"\x89PNG", 4, 8 * 1032}, // deflate: 1032 bytes from one, eight 1-bit pixels a byte
    {"\xFF\xD8", 2, 512},     // at least a bit for each 8 x 8 block
    {"GIF8", 4, 4096},        // an LZW code stands for at most 4096 pixels
    {"BM", 2, 8},             // uncompressed, 1 bit a pixel at the least
    {"8BPS", 4, 64},          // PackBits: 128 bytes from 2
    {"#?RADIANCE", 10, 64},   // run lengths: 127 values from 2 bytes, four per pixel
    {"#?RGBE", 6, 64},
    {"\x53\x80\xF6\x34", 4, 16384}, // runs of up to 65535 pixels in a few bytes
    {"P5", 2, 1},                   // uncompressed, a byte a pixel at the least
    {"P6", 2, 1},
};
constexpr std::uint64_t kTgaPixelsPerByte = 64; // runs of 128 pixels from 2 bytes

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string Size(const ImageHeader& h) {
    return std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels";
}

bool Check(std::FILE* f, ImageHeader& header, std::string& why) {
    if (std::fseek(f, 0, SEEK_END) != 0) {
        why = "cannot be read";
        return false;
    }
    const long length = std::ftell(f);
    char head[16] = {};
    std::rewind(f);
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::rewind(f);
    if (length < 0) {
        why = "cannot be read";
        return false;
    }
    if (!stbi_info_from_file(f, &header.width, &header.height, &header.channels)) {
        why = std::string("is not an image the host reads (") + stbi_failure_reason() + ")";
        return false;
    }
    std::rewind(f);
    if (header.width <= 0 || header.height <= 0) {
        why = "is an image without pixels";
        return false;
    }
    if (header.width > kMaxImageSide || header.height > kMaxImageSide) {
        why = "is an image of " + Size(header) + ", more than " + std::to_string(kMaxImageSide) + " a side";
        return false;
    }
    std::uint64_t perByte = kTgaPixelsPerByte;
    for (const Format& format : kFormats)
        if (got >= format.length && std::memcmp(head, format.magic, format.length) == 0) {
            perByte = format.pixelsPerByte;
            break;
        }
    const std::uint64_t pixels = std::uint64_t(header.width) * std::uint64_t(header.height);
    if (pixels > std::uint64_t(length) * perByte) {
        why = "claims " + Size(header) + ", more than its " + std::to_string(length) + " bytes can hold";
        return false;
    }
    return true;
}

using File = std::unique_ptr<std::FILE, FileCloser>;

// The file opened and its header checked; null with the reason otherwise.
File OpenChecked(const std::string& file, ImageHeader& header, std::string& why) {
    header = {};
    File f(file.empty() ? nullptr : std::fopen(file.c_str(), "rb"));
    if (!f) {
        why = "cannot be opened";
        return nullptr;
    }
    return Check(f.get(), header, why) ? std::move(f) : nullptr;
}

} // namespace

bool ReadImageHeader(const std::string& file, ImageHeader& header, std::string& why) {
    return OpenChecked(file, header, why) != nullptr;
}

bool DecodeImageRGBA(const std::string& file, ImageHeader& header, std::vector<std::uint8_t>& pixels,
                     std::string& why) {
    pixels.clear();
    const File f = OpenChecked(file, header, why);
    if (!f)
        return false;
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load_from_file(f.get(), &w, &h, &channels, 4);
    if (!data) {
        why = std::string("does not decode (") + stbi_failure_reason() + ")";
        return false;
    }
    if (w != header.width || h != header.height) {
        stbi_image_free(data);
        why = "decodes to another size than its header declares";
        return false;
    }
    pixels.assign(data, data + std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(data);
    return true;
}

} // namespace ZarnSDK::Util
