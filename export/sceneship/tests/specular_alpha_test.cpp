/*
 * Checks the step that writes a specular image again as a PNG whose alpha channel is computed from
 * its colours. Tests make source images in a ScratchFolder, call WriteSpecularAlphaImage and load
 * the result back to compare its pixels. The function returns the bare name of the new file, or an
 * empty string when nothing was written, so tests look at both that name and the folder's
 * contents.
 */
#include "scratch_folder.h"

#include "export/sceneship/materials/specular_alpha.h"
#include "platform/zarnutil/testing/file_size_limit.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

using namespace sceneship;

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

// Asks for four channels whatever the file holds, so pixels are four bytes apart. If the file
// cannot be read, rgba stays empty.
Image load(const QString& path) {
    Image image;
    int channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> data(
        stbi_load(path.toStdString().c_str(), &image.width, &image.height, &channels, 4), stbi_image_free);
    if (data)
        image.rgba.assign(data.get(), data.get() + 4 * image.width * image.height);
    return image;
}

// White, red, green, blue, then a ramp.
std::vector<unsigned char> testPixels(int width, int height, int components) {
    std::vector<unsigned char> px;
    for (int i = 0; i < width * height; ++i) {
        const unsigned char fixed[4][3] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        // From pixel 4 on, each channel follows its own ramp: pixel 4 is 148, 239 and 330 - 256 =
        // 74.
        for (int c = 0; c < 3; ++c)
            px.push_back(i < 4 ? fixed[i][c] : static_cast<unsigned char>((i * 37 + c * 91) % 256));
        // The source alpha of 10 differs from the alphas expected for the four fixed colours, so
        // an alpha that was merely copied would show.
        if (components == 4)
            px.push_back(10);
    }
    return px;
}

// Works from the colours in the output itself, so it also holds after lossy JPEG compression of
// the source. The weights 11, 16 and 5 add up to 32, and the shift by 5 divides by 32.
void expectAlphaFromColour(const Image& image) {
    ASSERT_FALSE(image.rgba.empty());
    for (size_t p = 0; p < image.rgba.size(); p += 4) {
        const unsigned r = image.rgba[p], g = image.rgba[p + 1], b = image.rgba[p + 2];
        ASSERT_EQ(image.rgba[p + 3], (11 * r + 16 * g + 5 * b) >> 5) << "pixel " << p / 4;
    }
}

} // namespace

// The division rounds down: pure red gives 11 * 255 = 2805, and 2805 / 32 = 87.6 becomes 87. White
// gives exactly 255, so full strength is not lost.
TEST(SpecularAlpha, Formula) {
    EXPECT_EQ(SpecularAlpha(255, 255, 255), 255);
    EXPECT_EQ(SpecularAlpha(255, 0, 0), 87);
    EXPECT_EQ(SpecularAlpha(0, 255, 0), 127);
    EXPECT_EQ(SpecularAlpha(0, 0, 255), 39);
    EXPECT_EQ(SpecularAlpha(0, 0, 0), 0);
}

// JPEG has no alpha channel, so the result needs another format; it keeps the base name and size.
TEST(SpecularAlpha, JpegBecomesPngBesideIt) {
    ScratchFolder folder;
    const std::vector<unsigned char> px = testPixels(16, 8, 3);
    ASSERT_TRUE(stbi_write_jpg(folder.file("spec.jpg").toStdString().c_str(), 16, 8, 3, px.data(), 95));
    EXPECT_EQ(WriteSpecularAlphaImage(folder.file("spec.jpg"), folder.path()), "spec.png");
    const Image out = load(folder.file("spec.png"));
    EXPECT_EQ(out.width, 16);
    EXPECT_EQ(out.height, 8);
    expectAlphaFromColour(out);
}

// The source is in the target folder and "spec_1.png" is taken too, so the name counts on to
// "spec_2.png". Both existing files must keep their bytes.
TEST(SpecularAlpha, NeverWritesOverAnExistingImage) {
    ScratchFolder folder;
    const std::vector<unsigned char> px = testPixels(4, 1, 4);
    ASSERT_TRUE(stbi_write_png(folder.file("spec.png").toStdString().c_str(), 4, 1, 4, px.data(), 16));
    const QByteArray original = folder.read("spec.png");
    folder.write("spec_1.png", "someone else's image");

    EXPECT_EQ(WriteSpecularAlphaImage(folder.file("spec.png"), folder.path()), "spec_2.png");
    EXPECT_EQ(folder.read("spec.png"), original);
    EXPECT_EQ(folder.read("spec_1.png"), "someone else's image");
    const Image out = load(folder.file("spec_2.png"));
    expectAlphaFromColour(out);
    // Sixteen bytes are the four fixed pixels: the colours are kept and the source alpha of 10 is
    // replaced.
    EXPECT_EQ((std::vector<unsigned char>(out.rgba.begin(), out.rgba.begin() + 16)),
              (std::vector<unsigned char>{255, 255, 255, 255, 255, 0, 0, 87, 0, 255, 0, 127, 0, 0, 255, 39}));
}

// A file that does not decode and a file that does not exist give the same empty name, and neither
// leaves an output behind.
TEST(SpecularAlpha, UnreadableImageWritesNothing) {
    ScratchFolder folder;
    folder.write("broken.jpg", "not an image");
    EXPECT_EQ(WriteSpecularAlphaImage(folder.file("broken.jpg"), folder.path()), "");
    EXPECT_EQ(WriteSpecularAlphaImage(folder.file("missing.png"), folder.path()), "");
    EXPECT_EQ(folder.entries(), QStringList{"broken.jpg"});
}

// With no file of that name in the target folder the name stays the same, and nothing is added
// beside the source.
TEST(SpecularAlpha, SourceElsewhereGetsItsPngInTheFolder) {
    ScratchFolder source("src"), folder("doc");
    const std::vector<unsigned char> px = testPixels(4, 2, 3);
    ASSERT_TRUE(stbi_write_png(source.file("s.png").toStdString().c_str(), 4, 2, 3, px.data(), 12));
    EXPECT_EQ(WriteSpecularAlphaImage(source.file("s.png"), folder.path()), "s.png");
    expectAlphaFromColour(load(folder.file("s.png")));
    EXPECT_EQ(source.entries(), QStringList{"s.png"});
}

TEST(SpecularAlpha, ImageCutShortByAFileSizeLimitIsNotKept) {
    ScratchFolder source("src"), folder("doc");
    std::vector<unsigned char> px(256 * 256 * 3);
    // Noise hardly compresses, so the PNG stays near 256 * 256 * 3 = 196608 bytes, far above the
    // 4096 limit. The fixed seed makes each run use the same image.
    std::mt19937 noise(7);
    for (unsigned char& c : px)
        c = static_cast<unsigned char>(noise());
    ASSERT_TRUE(stbi_write_png(source.file("s.png").toStdString().c_str(), 256, 256, 3, px.data(), 768));
    // The source is written before the limit applies, as it would not fit either. The lambda turns
    // the outcome into an exit code: 0 when the empty name reports the failure, 1 when a name
    // comes back.
    const int code = zarn_testing::ExitCodeUnderFileSizeLimit(
        4096, [&] { return WriteSpecularAlphaImage(source.file("s.png"), folder.path()).isEmpty() ? 0 : 1; });
    EXPECT_EQ(code, 0) << "a cut-short image was reported as written";
    EXPECT_EQ(folder.entries(), QStringList{});
}
