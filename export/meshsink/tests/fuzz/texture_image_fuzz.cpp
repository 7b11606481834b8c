// Texture images as the exporter decodes them: any file decodes to the size its header declares, within
// the host's limits, or is refused with the file named; a second load of the file through the export's
// cache hands back the same pixels without decoding again.

#include "cmake/fuzz/fuzz_support.h"
#include "export/meshsink/materials/texture_image.h"
#include "platform/zarnutil/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = zarn_fuzz::Scratch() / "texture.png";
    zarn_fuzz::WriteFile(file, zarn_fuzz::Text(data, size));
    QVX::DecodeCache cache;
    QVX::TextureImage image;
    QVX::LoadTextureImage(image, file, false, false, &cache);
    if (!image.HasPixels()) {
        ZARN_FUZZ_CHECK(image.problem.rfind(file.string() + " ", 0) == 0,
                        "the problem names the file: " + image.problem);
        return 0;
    }
    const std::uint64_t pixels = std::uint64_t(image.width) * std::uint64_t(image.height);
    ZARN_FUZZ_CHECK(image.width > 0 && image.height > 0 && image.width <= ZarnSDK::Util::kMaxImageSide &&
                        image.height <= ZarnSDK::Util::kMaxImageSide,
                    "the sides within the limit");
    ZARN_FUZZ_CHECK(image.pixels->size() == pixels * 4, "four bytes for each pixel the header declares");
    ZARN_FUZZ_CHECK(pixels <= std::uint64_t(size) * 8 * 1032,
                    "no more pixels than a file of its length holds");
    QVX::TextureImage again;
    QVX::LoadTextureImage(again, file, true, true, &cache);
    ZARN_FUZZ_CHECK(again.pixels == image.pixels, "the cache hands back the pixels decoded once");
    return 0;
}
