#include "platform/zbitmaps/bitmap.h"

#include "platform/zassets/fileresolution.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hostlog.h"
#include "platform/zkernel/shadecontext.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

TEST(BitmapTex, ReadsTheImageSizeAndKeepsItsPlacement) {
    IFileResolutionManager::GetInstance()->SetSceneFolder(u"" ZARN_TEST_DATA);
    BitmapTex* map = NewDefaultBitmapTex();
    map->SetName(u"Wood");
    map->SetMapName(u"red3x2.png"); // relative: found beside the scene
    Bitmap* bm = map->GetBitmap(0);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->Width(), 3);
    EXPECT_EQ(bm->Height(), 2);
    EXPECT_EQ(map->GetBitmap(0), bm); // loaded once

    StdUVGen* uv = map->GetUVGen();
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(map->GetTheUVGen(), uv);
    EXPECT_EQ(uv->GetTextureTiling(), U_WRAP | V_WRAP);
    uv->SetUScl(2.0f, 0);
    uv->SetTextureTiling(V_MIRROR);

    auto* copy = static_cast<BitmapTex*>(map->Clone());
    EXPECT_EQ(WStr(copy->GetMapName()), WStr(u"red3x2.png"));
    EXPECT_EQ(copy->GetUVGen()->GetUScl(0), 2.0f);
    EXPECT_NE(copy->GetUVGen(), uv);
    EXPECT_EQ(copy->GetFullName(false), WStr(u"Wood ( Bitmap )"));
    copy->DeleteMe();

    // The good image is loaded at this point, so a null result also shows that a new name drops
    // the earlier bitmap.
    for (const MCHAR* bad : {u"truncated.png", u"missing.png", u""}) {
        map->SetMapName(bad);
        EXPECT_EQ(map->GetBitmap(0), nullptr) << WStr(bad).ToUTF8();
    }
    BitmapInfo info(u"red3x2.png");
    info.SetRequestedColorSpace(u"Raw", 2);
    map->SetBitmapInfo(info);
    ASSERT_NE(map->GetBitmap(0), nullptr);
    EXPECT_EQ(map->GetBitmapInfo().GetRequestedColorSpace(), WStr(u"Raw"));
    map->DeleteMe();
    // The manager is shared by the whole process, so the folder is cleared for the tests that
    // follow.
    IFileResolutionManager::GetInstance()->SetSceneFolder(WStr());
}

namespace {

// A shade context at one UVW on every channel.
class AtUVW : public ShadeContext {
public:
    Point3 UVW(int channel) override {
        channels.push_back(channel);
        return uvw;
    }
    Point3 uvw;
    std::vector<int> channels;
};

} // namespace

TEST(BitmapTex, SamplesThePixelUnderItsPlacedCoordinates) {
    // 2 x 2: top row black, white; bottom row red, grey.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "zbitmaps_quad.png";
    // Four bytes a pixel, top row first; the stride of 8 passed below is one row of two pixels.
    const unsigned char pixels[] = {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 128, 128, 128, 255};
    ASSERT_NE(stbi_write_png(file.c_str(), 2, 2, 4, pixels, 8), 0);
    BitmapTex* map = NewDefaultBitmapTex();
    map->SetMapName(WStr::FromUTF8(file.string()).data());
    StdUVGen& gen = *map->GetUVGen();
    AtUVW sc;
    auto mono = [&](float u, float v) {
        sc.uvw = Point3(u, v, 0);
        return map->EvalMono(sc);
    };
    // v runs upwards while rows run down: v = 0.75 gives y = int(0.25 * 2) = 0, the top row, and u
    // = 0.25 gives x = 0, the black pixel.
    EXPECT_FLOAT_EQ(mono(0.25f, 0.75f), 0.0f);
    EXPECT_FLOAT_EQ(mono(0.75f, 0.75f), 1.0f);
    // Mono is the mean of the three colours, so pure red gives a third.
    EXPECT_FLOAT_EQ(mono(0.25f, 0.25f), 1.0f / 3.0f);
    EXPECT_NEAR(mono(0.75f, 0.25f), 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(map->EvalColor(sc).a, 1.0f);
    EXPECT_EQ(sc.channels.back(), 1); // the generator's channel

    const struct {
        int tiling;
        float uOffset, uTiling, u, mono;
    } placed[] = {
        {U_WRAP | V_WRAP, 0, 1, 1.75f, 1},   // wrapped round to the white column
        {V_WRAP, 0, 1, 1.75f, 0},            // outside an image that does not wrap: nothing
        {U_MIRROR | V_WRAP, 0, 1, 1.25f, 1}, // mirrored back onto the white column
        {U_WRAP | V_WRAP, 0, 1, 1.25f, 0},
        {U_WRAP | V_WRAP, 0.5f, 1, 0.25f, 1}, // offset by half the image
        {U_WRAP | V_WRAP, 0, 2, 0.4f, 0},     // tiled twice about the centre
        {U_WRAP | V_WRAP, 0, 2, 0.6f, 1},
    };
    // Worked from the table: an offset of 0.5 takes u = 0.25 to -0.25, which wraps to 0.75, the
    // white column. Tiled twice, u = 0.4 becomes (0.4 - 0.5) * 2 + 0.5 = 0.3, still black, and 0.6
    // becomes 0.7, white.
    for (const auto& c : placed) {
        gen.SetTextureTiling(c.tiling);
        gen.SetUOffs(c.uOffset, 0);
        gen.SetUScl(c.uTiling, 0);
        EXPECT_FLOAT_EQ(mono(c.u, 0.75f), c.mono)
            << c.tiling << " " << c.uOffset << " " << c.uTiling << " " << c.u;
    }
    map->SetMapName(u"missing.png");
    EXPECT_EQ(map->EvalMono(sc), 0.0f);
    map->DeleteMe();
    std::filesystem::remove(file);
}

// A header claiming more than the host decodes is refused before any pixel is read, and the host log
// names the file.
TEST(BitmapTex, ImagesBeyondTheLimitAreRefusedWithAWarning) {
    std::string tall = "BM";
    // The last two fields are the width and height that the expected warning repeats.
    for (const std::uint32_t field : {54u, 0u, 54u, 40u, 2u, 8454146u})
        tall.append(reinterpret_cast<const char*>(&field), 4);
    // The explicit length keeps the zero bytes inside the literal. The text comes to 2 + 24 + 4 +
    // 24 = 54 bytes, a header with no pixels after it.
    tall += std::string("\x01\x00\x18\x00", 4) + std::string(24, '\0');
    const auto file =
        std::filesystem::temp_directory_path() / ("zbitmaps_tall_" + std::to_string(::getpid()) + ".bmp");
    std::ofstream(file, std::ios::binary) << tall;
    // Emptied first, so that the single entry expected below can come only from this load.
    GetCOREInterface()->Log()->Clear();
    BitmapTex* map = NewDefaultBitmapTex();
    map->SetMapName(WStr::FromUTF8(file.string()).data());
    EXPECT_EQ(map->GetBitmap(0), nullptr);
    const auto& entries = GetCOREInterface()->Log()->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, DWORD(SYSLOG_WARN));
    EXPECT_NE(entries[0].text.ToUTF8().find(file.string() + " is an image of 2 x 8454146 pixels"),
              std::string::npos)
        << entries[0].text.ToUTF8();
    map->DeleteMe();
    std::filesystem::remove(file);
}
