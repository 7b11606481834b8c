#pragma once
// Image files the host and its exporters decode (PNG, JPEG, BMP, TGA, GIF, PSD, HDR, PIC, PNM), read
// header first: a header may claim any size, and the decoder fills what the file lacks, so a 53-byte
// file can ask for seconds of decoding and gigabytes of pixels. An image is refused when a side is
// longer than kMaxImageSide pixels, or when it claims more pixels than a file of its format and length
// can hold (each format packs at most so many pixels into a byte, uncompressed formats one byte or a
// few bits per pixel).

#include <cstdint>
#include <string>
#include <vector>

namespace ZarnSDK::Util {

inline constexpr int kMaxImageSide = 16384;

struct ImageHeader {
    int width = 0, height = 0, channels = 0; // as the file declares them
};

// Reads and checks the header; false with the reason ("not an image ...", "... pixels, more than ...")
// when the file cannot be read, is no image or is refused.
bool ReadImageHeader(const std::string& file, ImageHeader& header, std::string& why);

// The image as RGBA rows, top to bottom, after the header check; false with the reason, and the
// pixels empty, when it is refused or does not decode.
bool DecodeImageRGBA(const std::string& file, ImageHeader& header, std::vector<std::uint8_t>& pixels,
                     std::string& why);

} // namespace ZarnSDK::Util
