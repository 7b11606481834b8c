/*
 * Checks how a texture path is cut into base name, resolution, map slot and material name, and how
 * the records are then grouped. AddTextureFile makes the first cut and ClassifyTextureFile the
 * second, while Rebuild classifies the stored records and fills Materials and Exceptions. The
 * expected names hold for the lists in DefaultRules.
 */
#include "materials/surfaceload/texture_sets.h"

#include <gtest/gtest.h>

namespace surfaceload {
namespace {

// Within a slot the first item that fits the end of the name wins, so the order of the items
// counts. The second exr does no harm, as the search stops at the first extension that fits.
ImporterRules DefaultRules() {
    ImporterRules r;
    r.extensions = SplitRuleList(QStringLiteral("exr\njpg\npng\nexr\ntga\ntif"));
    r.suffixes = SplitRuleList(QStringLiteral("_acescg\n_raw\n"));
    r.resolutions = SplitRuleList(QStringLiteral("1k\n2k\n3k\n4k\n6k\n8k\n10k\n12k\n16k"));
    r.slots[Ignored] = SplitRuleList(QStringLiteral("bump\npreview"));
    r.slots[Basecolor] = SplitRuleList(QStringLiteral("albedo\ndiffuse\nbasecolor\ncolor\ncol"));
    r.slots[Metalness] = SplitRuleList(QStringLiteral("metal\nmetalness\nmetallic\nmet"));
    r.slots[Roughness] = SplitRuleList(QStringLiteral("rgh\nrough\nroughness"));
    r.slots[Glossiness] = SplitRuleList(QStringLiteral("gloss\nglossiness"));
    r.slots[Normal] = SplitRuleList(QStringLiteral("normal\nnorm\nnrml\nnrm\nnormal-dx\nnm"));
    r.slots[AO] = SplitRuleList(QStringLiteral("ao\nambientocclusion"));
    r.slots[Opacity] = SplitRuleList(QStringLiteral("opacity\nopaque\nopac"));
    r.slots[Emission] = SplitRuleList(QStringLiteral("emit\nemission"));
    r.slots[Displacement] = SplitRuleList(QStringLiteral("displacement\ndisp\nheight"));
    return r;
}

struct Case {
    const char* path;
    const char* baseName;
    const char* resolution; // after classification
    // True when AddTextureFile cut the token off the end of the name. False when there is none, or
    // when it only came to the end after the slot word was removed.
    bool inName;
    MapSlot slot;
    const char* material;
};

TEST(TextureClassification, EdgeCasesOfParsingAndMatching) {
    // The first two rows meet in one material by different ways. "wood_Roughness_2K" loses 2K,
    // then Roughness, and gets "_2k" put back. "wood_2k_Roughness" loses only Roughness, and the
    // token is found in what is left. In "x_2k_4k" both tokens are cut and the last one cut, 2k,
    // counts. "helmet" shows that no separator is needed before a slot word, and the path with
    // backslashes that only "/" parts a folder from a file.
    const Case cases[] = {
        {"/t/wood_Roughness_2K.png", "wood_Roughness", "2k", true, Roughness, "wood_2k"},
        {"/t/wood_2k_Roughness.png", "wood_2k_Roughness", "2k", false, Roughness, "wood_2k"},
        {"/t/floor_12k_col.png", "floor_12k_col", "12k", false, Basecolor, "floor_12k"},
        {"/t/x_2k_4k.png", "x", "2k", true, Unknown, "x_2k"},
        {"/t/helmet.png", "helmet", "", false, Metalness, "hel"},
        {"/t/stone_col_acescg.exr", "stone_col", "", false, Basecolor, "stone"},
        {"/t/rock_normal-dx.tga", "rock_normal-dx", "", false, Normal, "rock"},
        {"/t/rock_bump.png", "rock_bump", "", false, Ignored, "rock"},
        {"/t/rock_spec.png", "rock_spec", "", false, Unknown, "rock_spec"},
        {"/t/SHOT.PNG", "SHOT", "", false, Unknown, "SHOT"},
        {"/t/_raw.png", "", "", false, Unknown, ""},
        {"C:\\t\\a_col.png", "C:\\t\\a_col", "", false, Basecolor, "C:\\t\\a"},
        {"/t/base color.png", "base color", "", false, Basecolor, "base"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TextureSetStore store;
        ASSERT_TRUE(store.AddTextureFile(QString::fromUtf8(c.path), DefaultRules()));
        // A copy, because ClassifyTextureFile writes into the record it is given.
        TextureRecord r = store.Records().begin()->second;
        EXPECT_EQ(r.baseName, QString::fromUtf8(c.baseName));
        EXPECT_EQ(r.resolutionInName, c.inName);
        // This call fills in the material name and may set the resolution, so the two checks after
        // it depend on it.
        EXPECT_EQ(store.ClassifyTextureFile(r, DefaultRules()), c.slot);
        EXPECT_EQ(r.materialName, QString::fromUtf8(c.material));
        EXPECT_EQ(r.resolution, QString::fromUtf8(c.resolution));
    }
    TextureSetStore store;
    EXPECT_FALSE(store.AddTextureFile(QStringLiteral("/t/photo.jpeg"), DefaultRules()));
    EXPECT_TRUE(store.Records().empty());
    // Both tokens of x_2k_4k enter the set.
    store.AddTextureFile(QStringLiteral("/t/x_2k_4k.png"), DefaultRules());
    EXPECT_EQ(store.Resolutions().size(), 2u);
}

TEST(TextureClassification, ResolutionTokensNeedANonDigitBefore) {
    EXPECT_TRUE(TextureSetStore::EndsWithToken(QStringLiteral("a_2K"), QStringLiteral("2k")));
    // The name ends in 12k, a different resolution, so the digit before 2k rules the match out.
    EXPECT_FALSE(TextureSetStore::EndsWithToken(QStringLiteral("a12k"), QStringLiteral("2k")));
    // A token as long as the whole text has no character before it to test.
    EXPECT_TRUE(TextureSetStore::EndsWithToken(QStringLiteral("2k"), QStringLiteral("2k")));
    // An Arabic-Indic digit counts as a digit.
    EXPECT_FALSE(TextureSetStore::EndsWithToken(QString::fromUtf8("a\u06612k"), QStringLiteral("2k")));
    EXPECT_TRUE(TextureSetStore::EndsWithToken(QStringLiteral("hd"), QStringLiteral("hd")));
}

TEST(TextureGrouping, MaterialsAreKeyedOnFolderAndNameApart) {
    TextureSetStore store;
    const ImporterRules rules = DefaultRules();
    // Joined without a separator, these two keys would both read "/t/abwood".
    store.AddTextureFile(QStringLiteral("/t/a/bwood_col.png"), rules);
    store.AddTextureFile(QStringLiteral("/t/ab/wood_col.png"), rules);
    store.AddTextureFile(QStringLiteral("/t/ab/wood_rough.png"), rules);
    store.AddTextureFile(QStringLiteral("/t/ab/wood_rough.png"), rules); // added twice: one record
    store.Rebuild(rules);
    ASSERT_EQ(store.Materials().size(), 2u);
    // Materials are ordered by folder first, so "/t/a" comes before "/t/ab".
    const auto& first = store.Materials().begin()->second;
    EXPECT_EQ(first.materialName, QStringLiteral("bwood"));
    EXPECT_EQ(first.textures.size(), 1u);
    EXPECT_EQ(std::next(store.Materials().begin())->second.textures.size(), 2u);
}

TEST(TextureGrouping, ResolutionFlagsFilterAndExceptionsCollect) {
    TextureSetStore store;
    const ImporterRules rules = DefaultRules();
    store.AddTextureFile(QStringLiteral("/t/wood_Roughness_2K.png"), rules);
    store.AddTextureFile(QStringLiteral("/t/wood_2k_Roughness.png"), rules);
    store.AddTextureFile(QStringLiteral("/t/wood_4k_col.png"), rules);
    store.AddTextureFile(QStringLiteral("/t/rock_bump.png"), rules);
    store.AddTextureFile(QStringLiteral("/t/rock_spec.png"), rules);
    store.Rebuild(rules);
    // The two materials are wood_2k and wood_4k. The rock files fit no usable slot and go to the
    // exceptions.
    ASSERT_EQ(store.Materials().size(), 2u);
    EXPECT_EQ(store.Materials().begin()->second.textures.size(), 2u); // both into wood_2k
    ASSERT_EQ(store.Exceptions().size(), 2u);
    // The groups are in name order, so "Ignored" comes before "Unknown".
    EXPECT_EQ(store.Exceptions().begin()->first, QStringLiteral("Ignored"));

    store.SetResolutionEnabled(QStringLiteral("2k"), false);
    // Switching a resolution off shows only after a rebuild, and the rebuild must keep the flag
    // although it meets the 2k files again.
    store.Rebuild(rules);
    ASSERT_EQ(store.Materials().size(), 1u);
    EXPECT_EQ(store.Materials().begin()->second.materialName, QStringLiteral("wood_4k"));
}

TEST(SlotLabels, LabelsAndTagsRoundTrip) {
    // The two leading spaces belong to the label, which is why the bare word at the end of this
    // test is not recognised.
    EXPECT_EQ(SlotLabel(Basecolor), QStringLiteral("  Basecolor"));
    EXPECT_EQ(SlotTag(Displacement), QStringLiteral("dis"));
    EXPECT_TRUE(SlotTag(Ignored).isEmpty());
    for (int s = 0; s < kSlotCount; ++s)
        EXPECT_EQ(SlotOfLabel(SlotLabel(s)), s);
    EXPECT_EQ(SlotOfLabel(QStringLiteral("Basecolor")), Unknown);
}

} // namespace
} // namespace surfaceload
