/*
 * Checks three small conversions from host map settings to the texts written into a document:
 * placement numbers, colour space names and address modes.
 */
#include "export/sceneship/materials/texture_nodes.h"

#include <gtest/gtest.h>

using namespace sceneship;

// The expected U offsets fit a scale about the middle of the tile with whole tiles dropped: a
// scale of 2 gives 0.5, a scale of 3 gives 1 and so 0, and an offset of 1.75 leaves 0.75. Texts
// are compared, so "-0" and "0" differ.
TEST(TexturePlacement, OffsetScaleAndRotationTexts) {
    struct Case {
        float uo, vo, us, vs, w;
        const char* offset;
        const char* scale;
        const char* rotation;
        bool identity;
    };
    const Case cases[] = {
        {0, 0, 1, 1, 0, "-0,-0", "1,1", "0", true},
        {0.25f, 0, 1, 1, 0, "0.25,-0", "1,1", "0", false},
        {0, 0, 2, 2, 0, "0.5,0.5", "2,2", "0", false},
        {0, 0.5f, 1, 1, 0, "-0,-0.5", "1,1", "0", false},
        {0, 0, 1, 1, 1.5707964f, nullptr, "1,1", "90", false},
        {0, 0, 3, 1, 0, "0,-0", "3,1", "0", false},
        {1.75f, 0, 1, 1, 0, "0.75,-0", "1,1", "0", false},
    };
    for (const Case& c : cases) {
        TexturePlacement p = ComputeTexturePlacement(c.uo, c.vo, c.us, c.vs, c.w);
        // A null offset marks the rotated case, where only the scale, angle and identity flag are
        // checked.
        if (c.offset) {
            EXPECT_EQ(p.uvOffset, c.offset)
                << c.uo << " " << c.vo << " " << c.us << " " << c.vs << " " << c.w;
        }
        EXPECT_EQ(p.uvScale, c.scale);
        EXPECT_EQ(p.rotationAngle, c.rotation);
        EXPECT_EQ(p.identity, c.identity);
    }
}

// Only the end of the name counts: "image.exr.png" is a PNG, and "acescg" before ".exr" wins over
// plain ".exr".
TEST(TexturePlacement, ColourSpaceBySuffix) {
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"c:/maps/wood.png", "gamma22"},
        {u"sky_acescg.exr", "acescg"},
        {u"height.exr", "raw"},
        {u"env.hdr", "raw"},
        {u"t.tx", "raw"},
        {u"image.exr.png", "gamma22"},
        {u"noext", "gamma22"},
        {u"acescg.exr", "acescg"},
        {u"x.jpg", "gamma22"},
    };
    for (auto [name, space] : cases)
        EXPECT_STREQ(TextureColorSpace(WStr(name)), space) << WStr(name).ToUTF8();
}

// The first flag is wrapping, and it wins over mirroring when both are set.
TEST(TexturePlacement, AddressModes) {
    EXPECT_STREQ(AddressModeName(true, true), "periodic");
    EXPECT_STREQ(AddressModeName(true, false), "periodic");
    EXPECT_STREQ(AddressModeName(false, true), "mirror");
    EXPECT_STREQ(AddressModeName(false, false), "clamp");
}
