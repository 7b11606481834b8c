/*
 * Feeds hand-built image files to DecodeImageRGBA and ReadImageHeader to check that a header's
 * claimed size is held against the file's length and a side limit. Bmp and PngHeader build bytes
 * whose claims need not match their length, and the fixture's Write stores them and hands back the
 * path. A refused file must give a reason and no pixels, while an image at the limit still
 * decodes.
 */
#include "platform/zarnutil/image_file.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace ZarnSDK::Util;
namespace fs = std::filesystem;

namespace {

// Appends the value as it lies in memory, so on a little-endian machine the fields come out in the
// byte order BMP uses.
template <class T>
void Put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// An uncompressed 24-bit BMP header of that size followed by `pixelBytes` bytes.
std::string Bmp(std::int32_t width, std::int32_t height, std::size_t pixelBytes) {
    std::string b = "BM";
    Put(b, std::uint32_t(54 + pixelBytes));
    Put(b, std::uint32_t(0));
    // Pixel data starts at byte 54, after a 14-byte file header and a 40-byte info header.
    Put(b, std::uint32_t(54));
    Put(b, std::uint32_t(40));
    Put(b, width);
    Put(b, height);
    Put(b, std::uint16_t(1));
    Put(b, std::uint16_t(24));
    for (int i = 0; i < 6; ++i)
        Put(b, std::uint32_t(0));
    return b + std::string(pixelBytes, '\x40');
}

// A PNG signature and header chunk claiming that size, and nothing more.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
    std::string p = "\x89PNG\r\n\x1a\n";
    // PNG numbers are big-endian, so the highest byte goes first: 13 becomes 00 00 00 0D.
    const auto big = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            p.push_back(char(v >> shift));
    };
    big(13);
    p += "IHDR";
    big(width);
    big(height);
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    p += std::string("\x08\x06\x00\x00\x00", 5);
    // These four checksum bytes bring the total to 8 + 4 + 4 + 13 + 4 = 33, the count the
    // claim.png case expects.
    big(0);
    return p;
}

struct ImageFiles : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("zarn_images_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const char* name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
};

} // namespace

TEST_F(ImageFiles, HeadersClaimingMoreThanTheFileOrTheLimitAreRefusedBeforeDecoding) {
    // A 24-bit row is padded to a multiple of four bytes, so the 2 x 2 image needs 2 x 8 = 16
    // bytes of pixels.
    const struct {
        const char* name;
        std::string bytes;
        const char* why; // empty: the image decodes
    } cases[] = {
        {"small.bmp", Bmp(2, 2, 16), ""},
        // The 53-byte file of 2 x 8,454,146 pixels, and its header of 54.
        {"tall.bmp", Bmp(2, 8454146, 0).substr(0, 53), "more than 16384 a side"},
        {"tall54.bmp", Bmp(2, 8454146, 0), "more than 16384 a side"},
        {"wide.bmp", Bmp(4096, 131000, 0), "more than 16384 a side"},
        {"short.bmp", Bmp(16384, 16384, 100), "more than its 154 bytes can hold"},
        {"claim.png", PngHeader(16000, 16000), "more than its 33 bytes can hold"},
        {"none.png", PngHeader(0, 5), "not an image"},
        {"text.png", "not an image at all", "not an image"},
        {"empty.png", "", "not an image"},
    };
    for (const auto& c : cases) {
        const std::string file = Write(c.name, c.bytes);
        ImageHeader header;
        // Starts with one byte, so the check for empty pixels after a refusal proves that the call
        // cleared them.
        std::vector<std::uint8_t> pixels{1};
        std::string why;
        const bool decoded = DecodeImageRGBA(file, header, pixels, why);
        EXPECT_EQ(decoded, *c.why == 0) << c.name << ": " << why;
        if (decoded) {
            EXPECT_EQ(pixels.size(), std::size_t(header.width) * std::size_t(header.height) * 4) << c.name;
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
            EXPECT_TRUE(pixels.empty()) << c.name;
            EXPECT_FALSE(ReadImageHeader(file, header, why)) << c.name;
        }
    }
    ImageHeader header;
    std::string why;
    EXPECT_FALSE(ReadImageHeader((dir / "missing.png").string(), header, why));
    EXPECT_EQ(why, "cannot be opened");
}

TEST_F(ImageFiles, ImagesUpToTheLimitDecodeWithTheirPixels) {
    // A 1-bit-like PNG of the full side compresses far below a byte a pixel and still decodes.
    const int side = kMaxImageSide;
    std::vector<std::uint8_t> gray(std::size_t(side) * 4, 200);
    const std::string file = (dir / "wide.png").string();
    ASSERT_TRUE(stbi_write_png(file.c_str(), side, 4, 1, gray.data(), side));
    ImageHeader header;
    std::vector<std::uint8_t> pixels;
    std::string why;
    ASSERT_TRUE(DecodeImageRGBA(file, header, pixels, why)) << why;
    EXPECT_EQ(header.width, side);
    EXPECT_EQ(header.height, 4);
    EXPECT_EQ(header.channels, 1);
    ASSERT_EQ(pixels.size(), std::size_t(side) * 4 * 4);
    EXPECT_EQ(pixels[0], 200);
    // A gray source has no alpha, so the fourth byte of the pixel must be filled in as opaque.
    EXPECT_EQ(pixels[3], 255);
}
