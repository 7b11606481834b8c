/*
 * Moves texture images between disk and memory: decoding to four-channel pixels, encoding to PNG
 * or JPEG, and copying or reading a file's bytes as they are. LoadTextureImage fills a
 * TextureImage either directly through Decode or through a DecodeCache, which hands out shared
 * pixel buffers. WriteTextureImage and CopyTextureFile report a system error through `writeError`
 * and remove a partly written target; other failures leave `writeError` untouched, and callers can
 * tell the two apart by that.
 */
#include "export/meshsink/materials/texture_image.h"

#include "export/meshsink/gltf_document.h"
#include "platform/qvx/api/io_util.h"
#include "platform/qvx/api/string_util.h"
#include "platform/zarnutil/image_file.h"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace QVX {

namespace fs = std::filesystem;

namespace {

// The header is read first: an image that claims more than the host decodes is refused unread.
DecodeCache::Decoded Decode(const fs::path& path) {
    DecodeCache::Decoded decoded;
    ZarnSDK::Util::ImageHeader header;
    auto pixels = std::make_shared<std::vector<uint8_t>>();
    if (!ZarnSDK::Util::DecodeImageRGBA(path.string(), header, *pixels, decoded.problem)) {
        decoded.problem = path.string() + " " + decoded.problem;
        return decoded;
    }
    // The pixels are attached only after a successful decode, so a null pointer is the sign of
    // failure that HasPixels tests.
    decoded.pixels = std::move(pixels);
    decoded.width = header.width;
    decoded.height = header.height;
    decoded.channels = header.channels;
    return decoded;
}

// Takes the encoder's output into the file; a short write marks the image as not written.
struct FileSink {
    std::FILE* file = nullptr;
    bool failed = false;
    int error = 0;
    // The encoder gets no result back from this callback, so a failure is latched here: later
    // chunks are skipped and the error of the first short write is kept.
    static void Write(void* context, void* data, int size) {
        auto* sink = static_cast<FileSink*>(context);
        if (!sink->failed && size > 0 &&
            std::fwrite(data, 1, std::size_t(size), sink->file) != std::size_t(size)) {
            sink->failed = true;
            sink->error = errno;
        }
    }
};

// Takes the error as a value because calls made after the failure, such as closing the file, may
// change errno.
void SetWriteError(std::string* writeError, int error) {
    if (writeError)
        *writeError = std::strerror(error);
}

} // namespace

// Goes by the name alone; the file's content is not looked at.
int32_t ImageKindOfPath(const UTF16String& path) {
    const UTF16String extension = StringUtil::ExtractExtension(path).ToLower();
    if (extension == u".png")
        return kImageKindPng;
    static const std::array<const char16_t*, 6> kJpegExtensions = {u".jpg", u".jpeg", u".jpe",
                                                                   u".jif", u".jfif", u".jfi"};
    for (const char16_t* jpeg : kJpegExtensions)
        if (extension == jpeg)
            return kImageKindJpeg;
    return kImageKindOther;
}

DecodeCache::Decoded DecodeCache::Load(const fs::path& path) {
    std::error_code ec;
    fs::path key = fs::weakly_canonical(path, ec);
    if (ec)
        key = path;
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const Entry& entry) { return entry.path == key; });
    if (found != m_entries.end()) {
        // The order of the entries is their order of use. A hit on A in A, B, C rotates them to B,
        // C, A, which puts the entry at the back for the return below.
        std::rotate(found, found + 1, m_entries.end());
        return m_entries.back().decoded;
    }
    Decoded decoded = Decode(path);
    // A file that did not decode counts as 0 bytes and is still stored, so its problem is answered
    // again without another attempt.
    const std::size_t size = decoded.pixels ? decoded.pixels->size() : 0;
    // An image larger than the whole budget is returned without being kept; making room for it
    // would empty the cache in vain.
    if (size > m_budget)
        return decoded;
    // With a budget of 100, entries of 40 and 50 and a new image of 30, 120 is too much; dropping
    // the 40 leaves 80, which fits. Images that share a dropped buffer keep it alive through their
    // own pointer.
    while (m_bytes + size > m_budget && !m_entries.empty()) {
        const auto& oldest = m_entries.front().decoded;
        m_bytes -= oldest.pixels ? oldest.pixels->size() : 0;
        m_entries.erase(m_entries.begin());
    }
    // `m_bytes` must stay the sum of the stored pixel sizes, since the eviction above relies on
    // it.
    m_bytes += size;
    m_entries.push_back({key, decoded});
    return decoded;
}

void LoadTextureImage(TextureImage& image, const fs::path& path, bool gamma22, bool colorSlot,
                      DecodeCache* cache) {
    const UTF16String widePath = UTF16String::FromUTF8(path.string());
    image.kind = ImageKindOfPath(widePath);
    image.gamma22 = gamma22;
    image.colorSlot = colorSlot;
    // The two flags are only recorded and convert nothing, so one cached buffer can serve an sRGB
    // and a linear reading of the same file.
    const DecodeCache::Decoded decoded = cache ? cache->Load(path) : Decode(path);
    image.width = decoded.width;
    image.height = decoded.height;
    image.channels = decoded.channels;
    image.pixels = decoded.pixels;
    image.problem = decoded.problem;
    image.sourcePath = widePath;
}

fs::path WriteTextureImage(const TextureImage& image, const UTF16String& targetPath, bool flipVertically,
                           std::string* writeError) {
    UTF16String written = SanitizeFilePath(targetPath);
    const int32_t kind = ImageKindOfPath(written);
    if (kind == kImageKindOther)
        written = StringUtil::ReplaceExtension(written, u".png");
    // Returns before the target is opened, so an existing file is not truncated, and without a
    // `writeError`, as no write was tried.
    if (!image.HasPixels() || image.width <= 0 || image.height <= 0)
        return {};
    const fs::path path(written.ToUTF8Std());
    FileSink sink;
    sink.file = std::fopen(path.string().c_str(), "wb");
    if (!sink.file) {
        SetWriteError(writeError, errno);
        return {};
    }
    // The flip is a global setting of stb_image_write, so it is reset after the encoding;
    // otherwise later writes would be flipped too. Calls must not overlap on different threads.
    stbi_flip_vertically_on_write(flipVertically ? 1 : 0);
    // Both encoders get four channels, of which JPEG drops the alpha. PNG also takes the row
    // stride in bytes: 256 pixels make 1024.
    const int encoded = kind == kImageKindJpeg
                            ? stbi_write_jpg_to_func(&FileSink::Write, &sink, image.width, image.height, 4,
                                                     image.pixels->data(), 100)
                            : stbi_write_png_to_func(&FileSink::Write, &sink, image.width, image.height, 4,
                                                     image.pixels->data(), image.width * 4);
    stbi_flip_vertically_on_write(0);
    // Buffered data may reach the disk only on closing, so a full disk can show up here first. An
    // error from an earlier write takes precedence.
    const bool closed = std::fclose(sink.file) == 0;
    if (!closed && !sink.failed)
        sink.error = errno;
    if (sink.failed || !closed)
        SetWriteError(writeError, sink.error);
    if (!encoded || sink.failed || !closed) {
        std::error_code ec;
        fs::remove(path, ec);
        return {};
    }
    return path;
}

bool CopyTextureFile(const fs::path& source, const fs::path& target, std::string* writeError) {
    TextureImage read;
    // The source is read completely before the target is opened, so an unreadable source leaves
    // the target untouched.
    if (!ReadImageFileBytes(read, source))
        return false;
    std::FILE* file = std::fopen(target.string().c_str(), "wb");
    if (!file) {
        SetWriteError(writeError, errno);
        return false;
    }
    const std::string& bytes = read.encodedBytes;
    int error = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        error = errno;
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    if (error == 0)
        return true;
    SetWriteError(writeError, error);
    std::error_code ec;
    fs::remove(target, ec);
    return false;
}

bool ReadImageFileBytes(TextureImage& image, const fs::path& path) {
    std::FILE* file = IOUtil::OpenFile(UTF16String::FromUTF8(path.string()), "rb");
    if (!file)
        return false;
    std::string bytes;
    bool complete = std::fseek(file, 0, SEEK_END) == 0;
    const long length = complete ? std::ftell(file) : -1;
    // A failed seek or ftell gives a length of -1 and stops here, before it could be used as a
    // size. An empty file has length 0 and counts as read.
    complete = length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (complete) {
        bytes.resize(std::size_t(length));
        complete = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    IOUtil::CloseFile(file);
    if (!complete)
        return false;
    // Assigned only after a complete read, which keeps the image unchanged on failure.
    image.encodedBytes = std::move(bytes);
    return true;
}

} // namespace QVX
