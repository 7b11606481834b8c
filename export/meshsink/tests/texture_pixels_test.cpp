// Colour transforms, map merging, texture files and the glTF images, textures and samplers made
// of them.

#include "export/meshsink/materials/color_space.h"
#include "export/meshsink/materials/map_merging.h"
#include "export/meshsink/materials/texture_registry.h"
#include "export/meshsink/tests/material_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace meshsink_test;

namespace {

namespace fs = std::filesystem;

// Every pixel gets the same RGBA value. With both flags left false the bytes are taken as linear,
// so expected results can be worked out directly from them.
TextureImage Image(int width, int height, std::array<std::uint8_t, 4> rgba, bool gamma22 = false,
                   bool colorSlot = false) {
    TextureImage image;
    image.width = width;
    image.height = height;
    image.channels = 4;
    image.gamma22 = gamma22;
    image.colorSlot = colorSlot;
    image.pixels = std::make_shared<std::vector<std::uint8_t>>(Fill(width, height, rgba));
    return image;
}

// Needs four channels and a position inside the image, as nothing is checked here. In an image 2
// wide, pixel (1, 1) starts at byte 4 * (1 + 1 * 2) = 12.
std::array<std::uint8_t, 4> PixelAt(const TextureImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels->data() + 4 * (x + y * image.width);
    return {p[0], p[1], p[2], p[3]};
}

// Keeps the order of arrival, so a comparison checks the sequence and number of the events as well
// as their text.
std::vector<std::string> Messages(const EventManager& events) {
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < events.EventCount(); ++i)
        messages.push_back(events.EventAt(i)->Message().ToUTF8Std());
    return messages;
}

TEST(ColorSpace, EveryByteSurvivesTheRoundTrips) {
    for (int b = 0; b < 256; ++b) {
        const float v = ByteToWorking(std::uint8_t(b));
        EXPECT_EQ(WorkingToByte(v), b);
        // A tagged image is decoded on read and encoded on store, so this trip has to be exact for
        // each byte value, or merging would shift pixels it should leave alone.
        EXPECT_EQ(WorkingToByte(EncodeSrgb(DecodeSrgb(v))), b) << b;
    }
}

TEST(ColorSpace, TransferFunctionsAndByteLimits) {
    // Exact equality pins the threshold itself to the linear branch; the factor is 1 / 12.92. The
    // power branch is checked with a tolerance further down.
    EXPECT_EQ(DecodeSrgb(0.04045f), 0.04045f * 0.07739938f); // the threshold is linear
    EXPECT_EQ(EncodeSrgb(0.0031308f), 0.0031308f * 12.92f);
    EXPECT_NEAR(DecodeSrgb(0.5f), 0.21404f, 1e-5);
    EXPECT_NEAR(EncodeSrgb(0.21404f), 0.5f, 1e-5);
    EXPECT_EQ(WorkingToByte(1.0f), 255);
    EXPECT_EQ(WorkingToByte(1.5f), 255);
    EXPECT_EQ(WorkingToByte(-0.5f), 0);
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the cast.
    EXPECT_EQ(WorkingToByte(std::nanf("")), 0);
    // 0.5 * 255 is 127.5, which goes up to 128; truncation would give 127.
    EXPECT_EQ(WorkingToByte(0.5f), 128); // nearest, not truncated
}

TEST(ColorSpace, OnlyTaggedImagesOutsideTheColourSlotsAreDecoded) {
    const std::array<std::uint8_t, 4> pixel = {128, 64, 32, 100};
    const float half = DecodeSrgb(128 / 255.0f);
    // Of the four flag combinations only gamma22 without colorSlot decodes; a colour slot keeps
    // its bytes as they are, even when tagged.
    const struct {
        bool gamma22, colorSlot, decoded;
    } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}, {false, true, false}};
    for (const auto& c : cases) {
        const TextureImage image = Image(2, 1, pixel, c.gamma22, c.colorSlot);
        const PixelValue value = ReadPixelLinear(image, 1, 0);
        EXPECT_EQ(value[0], c.decoded ? half : 128 / 255.0f);
        EXPECT_EQ(value[3], 100 / 255.0f); // alpha never
    }
    const TextureImage image = Image(2, 1, pixel);
    // x = 2 is one past the right edge and -1 one before the left; both read as transparent black.
    EXPECT_EQ(ReadPixelLinear(image, 2, 0), (PixelValue{0, 0, 0, 0}));
    EXPECT_EQ(ReadPixelLinear(image, -1, 0), (PixelValue{0, 0, 0, 0}));
    // The target is tagged and not a colour slot, so storing encodes the colours.
    TextureImage target = Image(1, 1, {9, 9, 9, 9}, true);
    StorePixel(target, 1, 0, {1, 1, 1, 1}); // outside: nothing
    StorePixel(target, 0, 0, {half, 1, 0, 0.5f});
    // Red returns from its decoded value to 128. Alpha 0.5 is stored plain as 128; encoding it
    // like a colour would give 188.
    EXPECT_EQ(PixelAt(target, 0, 0), (std::array<std::uint8_t, 4>{128, 255, 0, 128}));
}

TEST(MapMerging, PixelFormulas) {
    const TextureImage none;
    const struct {
        const char* name;
        std::function<void(TextureImage&)> merge;
        std::array<std::uint8_t, 4> expected;
    } cases[] = {
        {"base_color alone",
         [&](TextureImage& r) {
             // The source alpha of 0 is dropped: without an opacity map the result is opaque.
             MergeBaseColorMaps(nullptr, none, Image(2, 2, {10, 20, 30, 0}, false, true), none, r);
         },
         {10, 20, 30, 255}},
        {"base alone",
         [&](TextureImage& r) {
             MergeBaseColorMaps(nullptr, Image(2, 2, {40, 50, 60, 7}, false, true), none, none, r);
         },
         {40, 50, 60, 255}},
        {"base times base_color, channel by channel",
         [&](TextureImage& r) {
             // Values multiply as fractions of 255: red 255 * 200 / 255 = 200, green 0, blue 128 *
             // 200 / 255 = 100.4, stored as 100.
             MergeBaseColorMaps(nullptr, Image(2, 2, {255, 0, 128, 255}, false, true),
                                Image(2, 2, {200, 200, 200, 255}, false, true), none, r);
         },
         {200, 0, 100, 255}},
        {"opacity alone",
         [&](TextureImage& r) {
             // Opacity is the mean of the three colour channels, (30 + 60 + 90) / 3 = 60, and goes
             // into alpha; the map's own alpha of 255 is not used. The missing colour maps count
             // as white.
             MergeBaseColorMaps(nullptr, none, none, Image(2, 2, {30, 60, 90, 255}), r);
         },
         {255, 255, 255, 60}},
        {"emission red only",
         [&](TextureImage& r) {
             // The first map is a weight read from red alone. With no colour map, 128 is spread
             // over the three colour channels, although green and blue are 0 in the source.
             MergeEmissionMaps(nullptr, Image(2, 2, {128, 0, 0, 255}), none, r);
         },
         {128, 128, 128, 255}},
        {"emission times colour",
         [&](TextureImage& r) {
             // Red 255 is a weight of 1, so the colour map comes through unchanged.
             MergeEmissionMaps(nullptr, Image(2, 2, {255, 0, 0, 255}), Image(2, 2, {0, 100, 200, 255}), r);
         },
         {0, 100, 200, 255}},
        {"metalness in blue, roughness in green",
         [&](TextureImage& r) {
             // glTF reads roughness from green and metalness from blue, so the first map's 64
             // lands in blue and the second map's 200 in green. Red is filled with 255.
             MergeMetallicRoughnessMaps(nullptr, Image(2, 2, {64, 64, 64, 255}),
                                        Image(2, 2, {200, 200, 200, 255}), r);
         },
         {255, 200, 64, 255}},
        {"sheen defaults",
         [&](TextureImage& r) {
             // The constant colour stands in for the missing colour map: red 128 times {1, 0.5, 0}
             // gives 128, 64, 0.
             MergeSheenMaps(nullptr, Image(2, 2, {128, 0, 0, 255}), none, 1, {1, 0.5f, 0}, r);
         },
         {128, 64, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextureImage result;
        c.merge(result);
        // Fatal, because PixelAt would otherwise dereference a null pixel buffer.
        ASSERT_TRUE(result.HasPixels());
        EXPECT_EQ(result.width, 2);
        // The last pixel of a 2 x 2 image, so a merge that stops after the first row or column is
        // noticed.
        EXPECT_EQ(PixelAt(result, 1, 1), c.expected);
    }
}

TEST(MapMerging, MismatchedMapsAreWarnedAboutOnceSizeFirst) {
    EventManager events;
    TextureImage result;
    // 512 x 256 against 256 x 512, one tagged and one not: the common area, linear.
    MergeMetallicRoughnessMaps(&events, Image(512, 256, {255, 255, 255, 255}, true),
                               Image(256, 512, {0, 0, 0, 255}), result);
    // The smaller extent wins on each axis: min(512, 256) by min(256, 512).
    EXPECT_EQ(result.width, 256);
    EXPECT_EQ(result.height, 256);
    // One untagged input is enough to make the result linear.
    EXPECT_FALSE(result.gamma22);
    EXPECT_EQ(Messages(events),
              (std::vector<std::string>{
                  "Warning: Different dimensions for maps connected with metalness and specular_roughness.",
                  "Warning: Different colorspace values for maps connected with metalness and "
                  "specular_roughness."}));
    EXPECT_EQ(events.EventAt(0)->EventSeverity(), Event::kSeverityWarning);

    // All tagged: decoded on read, encoded again on store; untouched bytes come back.
    TextureImage tagged;
    MergeEmissionMaps(nullptr, Image(1, 1, {77, 0, 0, 255}, true), TextureImage(), tagged);
    // The absent colour map does not count as an untagged one, so the result keeps the tag and no
    // mismatch arises.
    EXPECT_TRUE(tagged.gamma22);
    EXPECT_EQ(PixelAt(tagged, 0, 0), (std::array<std::uint8_t, 4>{77, 77, 77, 255}));

    TextureImage empty;
    // With both maps missing there is nothing to merge: the result stays without size, and the
    // event count remains at the two from the first merge.
    MergeSheenMaps(&events, TextureImage(), TextureImage(), 1, {1, 1, 1}, empty);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(events.EventCount(), 2u);
}

TEST(MapMerging, AverageGreyKeepsAlphaPlain) {
    TextureImage grey;
    AverageGreyImage(Image(2, 1, {30, 60, 90, 0}), grey);
    // The mean of 30, 60 and 90 goes into alpha too; the source alpha of 0 plays no part.
    EXPECT_EQ(PixelAt(grey, 1, 0), (std::array<std::uint8_t, 4>{60, 60, 60, 60}));
    TextureImage tagged;
    AverageGreyImage(Image(1, 1, {128, 128, 128, 0}, true), tagged);
    EXPECT_EQ(PixelAt(tagged, 0, 0)[0], 128); // decoded, averaged, encoded again
    // Alpha holds the linear mean without encoding, about 55 here, while the colour channels
    // return to 128.
    EXPECT_EQ(PixelAt(tagged, 0, 0)[3], WorkingToByte(DecodeSrgb(128 / 255.0f)));
}

// A large merge is spread over threads: every row must come out as the same row merged on its own.
TEST(MapMerging, LargeMapsMergeRowForRowAsSmallOnes) {
    constexpr int kWidth = 1024, kHeight = 3000;
    // rowOffset lets a one-row image reproduce row y of the large one, since y + rowOffset is the
    // same in both. For seed 7, row 750, x = 2 and c = 1 the value is (2 * 2 + 750 * 7) % 256 =
    // 134 either way.
    const auto pattern = [](int width, int height, int rowOffset, int seed, bool gamma22) {
        TextureImage image = Image(width, height, {0, 0, 0, 255}, gamma22);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    (*image.pixels)[4 * (std::size_t(y) * width + x) + c] =
                        std::uint8_t((x * (c + 1) + (y + rowOffset) * seed) % 256);
        return image;
    };
    // One map is tagged and the other is not, so the comparison covers both the decoding and the
    // plain read.
    const TextureImage metal = pattern(kWidth, kHeight, 0, 7, true),
                       rough = pattern(kWidth, kHeight, 0, 13, false);
    TextureImage merged, grey;
    MergeMetallicRoughnessMaps(nullptr, metal, rough, merged);
    AverageGreyImage(metal, grey);
    // First and last rows, plus rows next to the quarter marks of 3000 (750, 1500, 2250), where a
    // split into bands could skip or repeat one.
    for (const int y : {0, 1, 749, 750, 1499, 2250, kHeight - 1}) {
        TextureImage row, rowGrey;
        MergeMetallicRoughnessMaps(nullptr, pattern(kWidth, 1, y, 7, true), pattern(kWidth, 1, y, 13, false),
                                   row);
        AverageGreyImage(pattern(kWidth, 1, y, 7, true), rowGrey);
        // Every 37th column keeps the check quick: 28 samples per row, from 0 to 999.
        for (int x = 0; x < kWidth; x += 37) {
            ASSERT_EQ(PixelAt(merged, x, y), PixelAt(row, x, 0)) << x << ", " << y;
            ASSERT_EQ(PixelAt(grey, x, y), PixelAt(rowGrey, x, 0)) << x << ", " << y;
        }
    }
}

TEST(TextureImages, KindsByExtension) {
    // 1 is PNG, 0 is JPEG and -1 is neither. Case does not matter, and only the last extension
    // counts, so a.png.exr is no PNG.
    const std::pair<const char16_t*, int> cases[] = {
        {u"a.png", 1},  {u"a.PNG", 1}, {u"a.jpg", 0},  {u"a.JPEG", 0}, {u"a.jpe", 0},      {u"a.jif", 0},
        {u"a.jfif", 0}, {u"a.jfi", 0}, {u"a.tga", -1}, {u"a", -1},     {u"a.png.exr", -1},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(ImageKindOfPath(path), kind) << UTF16String(path).ToUTF8Std();
}

TEST(TextureImages, LoadWriteAndReadBack) {
    TempFolder folder("texture_images");
    const Pixels pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 9}; // 2 x 2
    WriteImage(folder / "source.png", 2, 2, pixels);

    DecodeCache cache;
    TextureImage image;
    LoadTextureImage(image, folder / "source.png", true, false, &cache);
    ASSERT_TRUE(image.HasPixels());
    EXPECT_EQ(image.kind, 1);
    EXPECT_TRUE(image.gamma22);
    EXPECT_EQ(image.channels, 4);
    TextureImage again;
    LoadTextureImage(again, folder / "source.png", false, true, &cache);
    // Compares the shared pointers, not the bytes: both images hold the same buffer, while the
    // flags belong to each image. Changing pixels through one would show in the other.
    EXPECT_EQ(again.pixels, image.pixels); // decoded once
    EXPECT_TRUE(again.colorSlot);

    // A blank and a kind of its own: sanitised, then written as PNG; flipped rows.
    const fs::path written =
        WriteTextureImage(image, UTF16String::FromUTF8((folder / "wood grain.tga").string()), true);
    // The blank is removed and the extension becomes .png, so callers have to use the returned
    // path rather than the one they passed.
    EXPECT_EQ(written, folder / "woodgrain.png");
    const Pixels flipped = ReadImage(written);
    // A row is 2 pixels * 4 bytes = 8 bytes, so the file's first 8 bytes must be the source's last
    // 8.
    EXPECT_EQ(Pixels(flipped.begin(), flipped.begin() + 8), Pixels(pixels.begin() + 8, pixels.end()));
    EXPECT_EQ(WriteTextureImage(image, UTF16String::FromUTF8((folder / "same.png").string()), false),
              folder / "same.png");
    EXPECT_EQ(ReadImage(folder / "same.png"), pixels);
    EXPECT_FALSE(
        WriteTextureImage(image, UTF16String::FromUTF8((folder / "x.jpeg").string()), false).empty());
    // JPEG is lossy and has no alpha, so only the size can be compared: 2 * 2 * 4 bytes.
    EXPECT_EQ(ReadImage(folder / "x.jpeg").size(), 16u);

    // Failures: a folder that is missing, a file that does not decode.
    EXPECT_TRUE(
        WriteTextureImage(image, UTF16String::FromUTF8((folder / "no" / "a.png").string()), false).empty());
    // An image without pixels cannot be written; failure is signalled by an empty path, as with
    // the missing folder.
    EXPECT_TRUE(
        WriteTextureImage(TextureImage(), UTF16String::FromUTF8((folder / "b.png").string()), false).empty());
    WriteText(folder / "broken.png", "not an image");
    TextureImage broken;
    LoadTextureImage(broken, folder / "broken.png", false, false);
    EXPECT_FALSE(broken.HasPixels());
    // The path is kept even when decoding fails, and the problem text names the file, so a caller
    // can still report which texture it was.
    EXPECT_EQ(broken.sourcePath, UTF16String::FromUTF8((folder / "broken.png").string()));
    EXPECT_NE(broken.problem.find((folder / "broken.png").string()), std::string::npos) << broken.problem;

    // A 54-byte BMP header claiming 2 x 8,454,146 pixels is refused unread, naming the file.
    std::string tall = "BM";
    // The fields are file size, reserved, pixel offset, header size, width and height. Their bytes
    // are copied as they lie in memory, which matches BMP on a little-endian machine.
    for (const std::uint32_t field : {54u, 0u, 54u, 40u, 2u, 8454146u})
        tall.append(reinterpret_cast<const char*>(&field), 4);
    // One plane and 24 bits per pixel. The explicit length is needed because the literal contains
    // zero bytes. The total is 2 + 24 + 4 + 24 = 54.
    tall += std::string("\x01\x00\x18\x00", 4) + std::string(24, '\0');
    WriteText(folder / "tall.bmp", tall);
    TextureImage refused;
    LoadTextureImage(refused, folder / "tall.bmp", false, false, &cache);
    EXPECT_FALSE(refused.HasPixels());
    EXPECT_NE(refused.problem.find("tall.bmp is an image of 2 x 8454146 pixels"), std::string::npos)
        << refused.problem;

    TextureImage bytes;
    // The bytes are taken as they are, without decoding, so even a broken image succeeds here.
    ASSERT_TRUE(ReadImageFileBytes(bytes, folder / "broken.png"));
    EXPECT_EQ(bytes.encodedBytes, "not an image");
    EXPECT_FALSE(ReadImageFileBytes(bytes, folder / "missing.png"));
    // A failed read leaves the earlier bytes in place, so the return value has to be checked.
    EXPECT_EQ(bytes.encodedBytes, "not an image");
}

TEST(TextureRegistry, SamplersByStrings) {
    // Strings are filter, wrap S and wrap T; the numbers are the codes glTF uses for them.
    // Matching is case-sensitive, so "Closest" and "Clamp" get the defaults, linear and repeat, as
    // do empty strings and "constant".
    const struct {
        SamplerStrings strings;
        int filter, wrapS, wrapT;
    } cases[] = {
        {{"closest", "clamp", "mirror"}, 9728, 33071, 33648},
        {{"", "", ""}, 9729, 10497, 10497},
        {{"linear", "periodic", "constant"}, 9729, 10497, 10497},
        {{"Closest", "Clamp", "MIRROR"}, 9729, 10497, 10497},
    };
    // Shared by the cases, so samplers pile up and the index in the texture's name grows: the
    // third case expects texture_source3_sampler2.
    tinygltf::Model model;
    for (const auto& c : cases) {
        tinygltf::Texture texture;
        texture.source = 3;
        CreateSampler(model, texture, c.strings);
        const tinygltf::Sampler& sampler = model.samplers.back();
        EXPECT_EQ(sampler.magFilter, c.filter);
        EXPECT_EQ(sampler.minFilter, c.filter);
        EXPECT_EQ(sampler.wrapS, c.wrapS);
        EXPECT_EQ(sampler.wrapT, c.wrapT);
        EXPECT_EQ(texture.name, "texture_source3_sampler" + std::to_string(model.samplers.size() - 1));
    }
}

TEST(TextureRegistry, ImagesByUriOrEmbeddedOncePerName) {
    GltfDocument text;
    MeshRecord record;
    const auto bytes = std::make_shared<const std::string>("PNG!");
    EXPECT_EQ(RegisterTexture(text, "a.png", nullptr, {}, record, false), 0);
    // The return value is the new texture's index. Repeating a name is not folded into the first
    // entry: image, sampler and texture are added again.
    EXPECT_EQ(RegisterTexture(text, "a.png", nullptr, {}, record, false), 1); // twice: two of each
    EXPECT_EQ(text.model.images.size(), 2u);
    EXPECT_EQ(text.model.samplers.size(), 2u);
    EXPECT_EQ(text.model.images[0].uri, "a.png");
    EXPECT_TRUE(text.model.images[0].name.empty());
    EXPECT_TRUE(text.model.images[0].mimeType.empty());
    EXPECT_EQ(text.model.textures[1].name, "texture_source1_sampler1");
    // An image referred to by URI has no bytes to embed, so nothing is queued.
    EXPECT_TRUE(record.pendingImages.empty());

    GltfDocument binary;
    RegisterTexture(binary, "a.jpeg", bytes, {}, record, true);
    // Registering only queues the bytes in the record; the image has a MIME type and a name but
    // gets its buffer view later, from EmbedPendingImages.
    ASSERT_EQ(record.pendingImages.size(), 1u);
    EXPECT_EQ(binary.model.images[0].mimeType, "image/jpeg");
    EXPECT_EQ(binary.model.images[0].name, "a.jpeg");
    EXPECT_TRUE(binary.model.images[0].uri.empty());
    EmbedPendingImages(binary, record.pendingImages);
    const int view = binary.model.images[0].bufferView;
    EXPECT_GE(view, 0);
    RegisterTexture(binary, "a.jpeg", bytes, {}, record, true); // placed already: no bytes again
    // Embedding has emptied the queue, and a name that already has a view adds nothing to it; the
    // second image points at the first one's view.
    EXPECT_TRUE(record.pendingImages.empty());
    EXPECT_EQ(binary.model.images[1].bufferView, view);
    EXPECT_EQ(binary.buffer.Size(), 8u);
}

} // namespace
