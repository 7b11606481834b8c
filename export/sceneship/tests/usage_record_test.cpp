/*
 * Exercises the usage record of one export in two halves: the tallying of materials, texture maps
 * and modifiers from nodes, and the payloads that reach the analytics recorder. The tallying tests
 * build host objects, attach them to nodes and pass these through AddNodeUsage, then compare the
 * record's multisets and flags. The sending test fills a record by hand, so its expected payloads
 * do not depend on the scene walk. Results are read back from Analytics::Recorded(), which must
 * start empty for the payload count to hold.
 */
#include "export/sceneship/tests/export_host.h"
#include "export/sceneship/usage_record.h"
#include "platform/zarnhost/channel_adapters.h"
#include "platform/zarnhost/hostmaterials.h"
#include "platform/zbitmaps/bitmap.h"
#include "platform/zkernel/inode.h"
#include "platform/ztrimesh/triobject.h"

using namespace sceneship;
using namespace sceneship_test;
using ZarnSDK::Analytics;

namespace {

// Carries a chosen class id and leaves geometry alone, because the record recognises modifiers by
// ClassID() and by nothing else.
class TaggedModifier : public Modifier {
public:
    explicit TaggedModifier(Class_ID id) : id_(id) {}
    Class_ID ClassID() override { return id_; }
    void ModifyObject(TimeValue, ModContext&, ObjectState*, INode*) override {}

private:
    Class_ID id_;
};

class UsageRecord : public ExportHostTest {
protected:
    // The default object is created anew on each call, since default arguments are evaluated per
    // call, so nodes made without an explicit object do not share one.
    INode* Node(Mtl* material = nullptr, Object* object = CreateNewTriObject()) {
        INode* node = GetCOREInterface()->CreateObjectNode(object);
        node->SetMtl(material);
        return node;
    }
    // A multiset makes the order of the expected names irrelevant but keeps their repetitions
    // significant.
    static std::multiset<WStr> Names(std::initializer_list<const MCHAR*> names) {
        std::multiset<WStr> set;
        for (const MCHAR* n : names)
            set.insert(WStr(n));
        return set;
    }
};

TEST_F(UsageRecord, MaterialsAreTalliedOncePerObjectByClass) {
    Mtl* shared = CreateHostMaterial(u"standard");
    Mtl* other = CreateHostMaterial(u"standard");
    auto* multi = static_cast<MultiMtl*>(CreateHostMaterial(u"multi"));
    auto* second = static_cast<MultiMtl*>(CreateHostMaterial(u"multi"));
    Mtl* physical = CreateHostMaterial(u"physical");
    // Slot 1 is never filled, so the tally has to get past a gap between slots 0 and 2.
    multi->SetNumSubs(3);
    multi->SetSubMtl(0, shared);
    multi->SetSubMtl(2, physical);
    second->SetNumSubs(1);
    second->SetSubMtl(0, physical); // already met through the first multi-material
    Mtl* shell = CreateHostMaterial(u"shell");
    Mtl* original = CreateHostMaterial(u"standard");
    // Only sub-material 0 of a shell counts: original adds a Standard, while the physical material
    // in slot 1 must not appear.
    shell->SetSubMtl(0, original);
    shell->SetSubMtl(1, CreateHostMaterial(u"physical"));
    // With no first sub-material to stand for it, this shell adds no entry, not even its own
    // class.
    Mtl* emptyShell = CreateHostMaterial(u"shell");

    ExportUsageRecord record;
    // The casts give the braced list a single element type, without which the range cannot be
    // deduced.
    for (Mtl* m :
         {shared, shared, other, static_cast<Mtl*>(multi), static_cast<Mtl*>(second), shell, emptyShell})
        AddNodeUsage(record, Node(m));
    AddNodeUsage(record, Node()); // no material: nothing to tally
    // Three Standard entries come from shared, other and original; shared is met three times
    // (twice on nodes, once inside multi) but counted once. Physical is likewise counted once for
    // its two multi-materials.
    EXPECT_EQ(record.materialClassNames, Names({u"Standard", u"Standard", u"Standard", u"Multi/Sub-Object",
                                                u"Multi/Sub-Object", u"Physical Material"}));
    EXPECT_TRUE(record.textureClassNames.empty());
    EXPECT_TRUE(record.textureSizes.empty());
}

TEST_F(UsageRecord, BitmapMapsGiveTheirSizesOnce) {
    Mtl* a = CreateHostMaterial(u"standard");
    Mtl* b = CreateHostMaterial(u"standard");
    BitmapTex* checker = NewDefaultBitmapTex();
    checker->SetMapName(
        WStr::FromUTF8(std::string(ZARN_SOURCE_DIR) + "/examples/textures/checker.png").data());
    // The path names no image, so this map has a class to tally but no bitmap to measure.
    BitmapTex* missing = NewDefaultBitmapTex();
    missing->SetMapName(u"/no/such/image.png");
    a->SetSubTexmap(ID_DI, checker);
    a->SetSubTexmap(ID_BU, missing);
    b->SetSubTexmap(ID_DI, checker);
    ExportUsageRecord record;
    AddNodeUsage(record, Node(a));
    AddNodeUsage(record, Node(b));
    // Two entries stand for two map objects, checker and missing; the second use of checker
    // through material b adds none.
    EXPECT_EQ(record.textureClassNames, Names({u"Bitmap", u"Bitmap"}));
    EXPECT_EQ(record.textureSizes, Names({u"8x8"}));
}

TEST_F(UsageRecord, AnimationAndSkinAndMorpherModifiersAreNoticed) {
    ExportUsageRecord record;
    // A plain node goes first, so the flags checked later can only have been raised by the second
    // node.
    AddNodeUsage(record, Node());
    EXPECT_FALSE(record.hasAnimation || record.hasSkinModifier || record.hasMorpherModifier);

    // Two derived objects are stacked, with skin second in the upper one and morpher in the lower
    // one, so finding both takes a walk along the modifiers and down the object references.
    IDerivedObject* upper = CreateDerivedObject(CreateDerivedObject(CreateNewTriObject()));
    upper->AddModifier(new TaggedModifier(Class_ID(1, 1)));
    upper->AddModifier(new TaggedModifier(kSkinModifierClassId));
    static_cast<IDerivedObject*>(upper->GetObjRef())
        ->AddModifier(new TaggedModifier(kMorpherModifierClassId));
    INode* animated = Node(nullptr, upper);
    // The keys at 0 and 100 differ in position, which is what makes the node count as animated.
    animated->SetLocalKey(0, PRS());
    PRS moved;
    moved.pos = Point3(1, 0, 0);
    animated->SetLocalKey(100, moved);
    AddNodeUsage(record, animated);
    EXPECT_TRUE(record.hasAnimation);
    EXPECT_TRUE(record.hasSkinModifier);
    EXPECT_TRUE(record.hasMorpherModifier);
}

TEST_F(UsageRecord, SendsTheSummaryAndOnePayloadPerDistinctEntry) {
    ZarnSDK::Analytics::SetDataCollectionActive(true);
    ExportUsageRecord record;
    const WStr id = record.exportId;
    record.nodeCount = 4;
    record.meshCount = 2;
    // A negative count shows that the number is sent as signed text, without clamping.
    record.totalFaceCount = -3;
    record.hasAnimation = true;
    record.materialClassNames = Names({u"Standard", u"Multi/Sub-Object", u"Standard"});
    record.textureClassNames = Names({u"Bitmap"});
    record.textureSizes = Names({u"8x8", u"16x4", u"8x8"});
    MarkConverterStart(record);
    SendUsage(record);

    const auto& sent = Analytics::Recorded();
    // One summary, two material classes, one texture class and two sizes make 1 + 2 + 1 + 2 = 6.
    // The assertion stops the test here on a mismatch, before the indexing below could run past
    // the end.
    ASSERT_EQ(sent.size(), 6u);
    const std::vector<WStr> keys = {u"EXPORT_ID",        u"HAS_ANIMATION",     u"TOTAL_TIME",
                                    u"QVX_PROCESS_TIME", u"NODE_COUNT",        u"MESH_COUNT",
                                    u"TOTAL_FACE_COUNT", u"HAS_SKIN_MODIFIER", u"HAS_MORPHER_MODIFIER"};
    EXPECT_EQ(sent[0].categories, (std::vector<WStr>{u"GLTF", u"EXPORT"}));
    ASSERT_EQ(sent[0].pairs.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(sent[0].pairs[i].first, keys[i]);
    EXPECT_EQ(sent[0].pairs[0].second, id);
    EXPECT_EQ(sent[0].pairs[1].second, WStr(u"True"));
    // The actual durations vary from run to run, but the record was created before the converter
    // was marked as started, so the total cannot be the shorter one.
    EXPECT_GE(std::stoll(sent[0].pairs[2].second.ToUTF8()), std::stoll(sent[0].pairs[3].second.ToUTF8()));
    EXPECT_EQ(sent[0].pairs[4].second, WStr(u"4"));
    EXPECT_EQ(sent[0].pairs[5].second, WStr(u"2"));
    EXPECT_EQ(sent[0].pairs[6].second, WStr(u"-3"));
    EXPECT_EQ(sent[0].pairs[7].second, WStr(u"False"));
    EXPECT_EQ(sent[0].pairs[8].second, WStr(u"False"));

    using Pairs = std::vector<Analytics::KeyValue>;
    // Expected tallies in sending order: materials, textures, sizes, and ascending text within a
    // category. Sizes compare as text, so 16x4 comes before 8x8.
    const struct {
        const MCHAR* category;
        Pairs pairs;
    } tallies[] = {
        {u"MATERIAL", {{u"EXPORT_ID", id}, {u"NAME", u"Multi/Sub-Object"}, {u"COUNT", u"1"}}},
        {u"MATERIAL", {{u"EXPORT_ID", id}, {u"NAME", u"Standard"}, {u"COUNT", u"2"}}},
        {u"TEXTURE", {{u"EXPORT_ID", id}, {u"NAME", u"Bitmap"}, {u"COUNT", u"1"}}},
        {u"TEXTURE_SIZES", {{u"EXPORT_ID", id}, {u"SIZE", u"16x4"}, {u"COUNT", u"1"}}},
        {u"TEXTURE_SIZES", {{u"EXPORT_ID", id}, {u"SIZE", u"8x8"}, {u"COUNT", u"2"}}},
    };
    for (size_t i = 0; i < std::size(tallies); ++i) {
        // Offset by one because sent[0] is the summary.
        EXPECT_EQ(sent[i + 1].categories, (std::vector<WStr>{u"GLTF", u"EXPORT", tallies[i].category})) << i;
        EXPECT_EQ(sent[i + 1].pairs, tallies[i].pairs) << i;
    }
}

TEST(UsageRecordId, IsALowerCaseUuidWithoutBraces) {
    const std::string id = ExportUsageRecord().exportId.ToUTF8();
    // 32 hexadecimal digits in groups of 8, 4, 4, 4 and 12, plus four hyphens, which fall at
    // indices 8, 13, 18 and 23.
    ASSERT_EQ(id.size(), 36u);
    for (size_t i = 0; i < id.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(id[i], '-');
        else
            EXPECT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f')) << id;
    }
    EXPECT_NE(ExportUsageRecord().exportId, ExportUsageRecord().exportId);
}

} // namespace

namespace {

TEST_F(UsageRecord, AChannelAdapterIsTalliedAsTheMapItWraps) {
    Mtl* material = CreateHostMaterial(u"standard");
    BitmapTex* checker = NewDefaultBitmapTex();
    checker->SetMapName(WStr::FromUTF8(std::string(ZARN_SOURCE_DIR) + "/examples/textures/checker.png").data());
    auto* adapter = new TexmapChannelAdapter;
    // Parameter 0 of block 0 is where AddTextureMapUsage looks for the wrapped map; if storing it
    // failed, the checks below would mean nothing.
    ASSERT_TRUE(adapter->GetParamBlock(0)->SetValue(0, 0, static_cast<Texmap*>(checker)));
    material->SetSubTexmap(ID_DI, adapter);
    ExportUsageRecord record;
    AddNodeUsage(record, Node(material));
    // The adapter's own class must not show up beside the bitmap's.
    EXPECT_EQ(record.textureClassNames, Names({u"Bitmap"}));
    EXPECT_EQ(record.textureSizes, Names({u"8x8"}));
}

} // namespace
