// Render styles from material records and textures from texture-map records.

#include "export/modelfeed/producer_services.h"
#include "export/modelfeed/tests/scene_fixture.h"
#include "export/modelfeed/zarn_style.h"
#include "export/modelfeed/zarn_texture.h"
#include "platform/qvx/api/events.h"
#include "platform/qvx/extension/materialx_document.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>

namespace {

using namespace QVX;
using modelfeed_test::SceneRecords;

FRW::ZarnMaterialData NothingGiven() {
    SceneRecords records;
    // The record is copied into a local value, because the one in the list goes away with the
    // local SceneRecords on return.
    FRW::ZarnMaterialData material = records.AddMaterial(u"M", u"Label");
    return material;
}

using Rgb = std::array<double, 3>;

// Turns "not specified" into nullopt, so that one comparison covers both whether a colour is given
// and what it is. The query is a pointer to an interface member, which lets each row of a table
// name the question it asks.
std::optional<Rgb> ColorOf(const ZarnStyle& style,
                           IsValueSpecifiedEnum (IRenderStyle::*query)(QVX::Color&) const) {
    QVX::Color color;
    if ((style.*query)(color) != kValueSpecified)
        return std::nullopt;
    return Rgb{color.FractionRed(), color.FractionGreen(), color.FractionBlue()};
}

std::optional<double> ValueOf(const ZarnStyle& style,
                              IsValueSpecifiedEnum (IRenderStyle::*query)(double&) const) {
    // No case expects -42, so finding it unchanged shows that a query which gives no value also
    // leaves the caller's variable alone.
    double value = -42;
    if ((style.*query)(value) != kValueSpecified) {
        EXPECT_EQ(value, -42) << "written although not given";
        return std::nullopt;
    }
    return value;
}

TEST(RenderStyle, TakesWhatTheRecordGives) {
    // Each case changes a record that gives nothing and then asks for one colour and one number.
    // Where the change concerns only one of them, the other must still be not specified.
    struct Case {
        const char* name;
        std::function<void(FRW::ZarnMaterialData&)> change;
        IsValueSpecifiedEnum (IRenderStyle::*color)(QVX::Color&) const;
        std::optional<Rgb> colorExpected;
        IsValueSpecifiedEnum (IRenderStyle::*value)(double&) const;
        std::optional<double> valueExpected;
    };
    // Shininess is divided by 1000, so 500 becomes 0.5. Opacity is 1 minus transparency, so 0.25
    // becomes 0.75, but only for a transparency from 0 to 1: 1.5 and -0.1 would give -0.5 and 1.1,
    // and are answered as not specified instead.
    const Case cases[] = {
        {"a colour with one component 0 is given as it is",
         [](auto& m) {
             // One component that is not negative is enough for the colour to count as given, and
             // the negative ones are then handed out unchanged.
             m.diffuseColor = {-1, -1, 0, 0};
         },
         &IRenderStyle::DiffuseColor, Rgb{-1, -1, 0}, &IRenderStyle::Shininess, std::nullopt},
        {"an all-negative colour is not given",
         [](auto& m) {
             m.diffuseColor = {-1, -1, -1, 0};
         },
         &IRenderStyle::DiffuseColor, std::nullopt, &IRenderStyle::Shininess, std::nullopt},
        {"ambient",
         [](auto& m) {
             m.ambientColor = {0.25f, 0.5f, 1, 0};
         },
         &IRenderStyle::AmbientColor, Rgb{0.25, 0.5, 1}, &IRenderStyle::EmissiveFactor, std::nullopt},
        {"specular",
         [](auto& m) {
             // Components above 1 are not clamped: the 2 comes back as 2.
             m.specularColor = {2, 0, 0, 0};
         },
         &IRenderStyle::SpecularColor, Rgb{2, 0, 0}, &IRenderStyle::EmissiveFactor, std::nullopt},
        {"emissive colour and amount",
         [](auto& m) {
             // This one array answers two queries: its first three components are the emissive
             // colour and its fourth is the emissive factor.
             m.selfIllumColor = {0, 0.5f, 0, 0.75f};
         },
         &IRenderStyle::EmissiveColor, Rgb{0, 0.5, 0}, &IRenderStyle::EmissiveFactor, 0.75},
        {"shininess 500 is 0.5", [](auto& m) { m.shininess = 500; }, &IRenderStyle::DiffuseColor,
         std::nullopt, &IRenderStyle::Shininess, 0.5},
        {"transparency 0.25 is opacity 0.75", [](auto& m) { m.transparency = 0.25f; },
         &IRenderStyle::DiffuseColor, std::nullopt, &IRenderStyle::Opacity, 0.75},
        {"transparency 0 is opaque", [](auto& m) { m.transparency = 0; }, &IRenderStyle::DiffuseColor,
         std::nullopt, &IRenderStyle::Opacity, 1.0},
        {"transparency 1.5 gives no opacity", [](auto& m) { m.transparency = 1.5f; },
         &IRenderStyle::DiffuseColor, std::nullopt, &IRenderStyle::Opacity, std::nullopt},
        {"transparency -0.1 gives no opacity", [](auto& m) { m.transparency = -0.1f; },
         &IRenderStyle::DiffuseColor, std::nullopt, &IRenderStyle::Opacity, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FRW::ZarnMaterialData material = NothingGiven();
        c.change(material);
        // The style is given a pointer to the record, so the record is changed first and declared
        // before the style, which it therefore outlives.
        const ZarnStyle style("Material_M", &material);
        // The comparison is exact. The expected numbers, such as 0.25 and 0.75, have exact values
        // in float and double, so the conversion between the two does not disturb it.
        EXPECT_EQ(ColorOf(style, c.color), c.colorExpected);
        EXPECT_EQ(ValueOf(style, c.value), c.valueExpected);
    }
}

TEST(RenderStyle, HandsOutItsMaterialDocumentUnderItsIdOnly) {
    struct Case {
        const char* name;
        const char16_t *label, *document;
        const char* typeId;
        bool given;
    };
    // Two things decide the answer: the type id must be the MaterialX one and the record must have
    // a document path. The label plays no part, so an empty one still gives the document.
    const Case cases[] = {
        {"label and document", u"Label", u"/docs/m.mtlx", "5FD42F44-59AB-44E4-8958-897DA776F255", true},
        {"empty label", u"", u"/docs/m.mtlx", "5FD42F44-59AB-44E4-8958-897DA776F255", true},
        {"no document", u"Label", u"", "5FD42F44-59AB-44E4-8958-897DA776F255", false},
        {"another type id", u"Label", u"/docs/m.mtlx", "another", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FRW::ZarnMaterialData material = NothingGiven();
        material.descriptiveName = c.label;
        material.materialDocumentPath = c.document;
        const ZarnStyle style("Material_M", &material);
        // Starts with a type id of its own, so that a refused request can be seen to leave the
        // content as it was.
        ExtensionDataContent content(UTF8String("untouched"), "");
        EXPECT_EQ(style.ExtensionDataByTypeId(UTF8String(c.typeId), content) == kValueSpecified, c.given);
        if (c.given)
            EXPECT_EQ(MaterialXDocumentExtensionData::MaterialXDocument(content).DocumentName(),
                      UTF16String(c.document));
        else
            EXPECT_EQ(content.TypeId(), UTF8String("untouched"));
    }
    // The id has two sources, the constant and the document class. They must agree, or a consumer
    // that asks with one would miss data stored under the other.
    EXPECT_EQ(MaterialXDocumentExtensionId, MaterialXDocumentExtensionData::MaterialXDocument::TypeId());
}

TEST(StyleCollector, MakesAStyleOncePerNameWithTheTexturesOfTheFirstRequest) {
    SceneRecords records;
    FRW::ZarnMaterialData& material = records.AddMaterial(u"M", u"Label");
    material.diffuseMap = u"Wood";
    // Stone is missing from the first request and present in the second. The style exists by then,
    // so the second call only returns its id and binds nothing more.
    material.ambientMap = u"Stone";
    // The empty name has an entry in the first request's table, yet the specular texture must stay
    // not specified: an empty map name means no map and must not be looked up.
    material.specularLevelMap = u"";
    material.selfIllumMap = u"Glow";
    material.bumpMap = u"Glow"; // map channels the style does not bind
    material.opacityMap = u"Glow";
    auto producer = records.MakeProducer();
    ZarnStyleCollector& styles = producer->StyleCollector();

    const TextureIdsByName first{{u"Wood", "Texture_Wood"}, {u"Glow", "Texture_Glow"}, {u"", "Texture_"}};
    EXPECT_EQ(styles.CollectStyle(&material, first), UTF8String("Material_M"));
    EXPECT_EQ(styles.CollectStyle(&material, {{u"Stone", "Texture_Stone"}}), UTF8String("Material_M"));
    EXPECT_EQ(styles.Ids(), IdSet{"Material_M"});
    // Two requests for the same name leave one object in the producer's collection.
    EXPECT_EQ(producer->ObjCollector().Size(), 1u);

    // A collected style can be loaded at once, without BeginProcess having run. The cast to a
    // reference throws if the object is of another kind.
    const auto& style = dynamic_cast<const IRenderStyle&>(*producer->Load("Material_M"));
    EXPECT_EQ(style.Label(), UTF16String(u"Label"));
    UTF8String id;
    EXPECT_EQ(style.DiffuseTexture(id), kValueSpecified);
    EXPECT_EQ(id, UTF8String("Texture_Wood"));
    EXPECT_EQ(style.EmissiveTexture(id), kValueSpecified);
    EXPECT_EQ(id, UTF8String("Texture_Glow"));
    // The queries above have written to id, so it is set again before the ones that must leave it
    // alone.
    id = "untouched";
    EXPECT_EQ(style.AmbientTexture(id), kValueNotSpecified) << "bound by the second request only";
    EXPECT_EQ(style.SpecularTexture(id), kValueNotSpecified);
    EXPECT_EQ(style.BumpMap(id), kValueNotSpecified);
    EXPECT_EQ(id, UTF8String("untouched"));
}

TEST(TextureCollector, MakesATextureOncePerNameAndNoneWithoutAName) {
    SceneRecords records;
    // The id comes from the record's name and the label from the image path, without folder and
    // extension: Wood gives Texture_Wood, and the path gives Oak Grain. Backslashes count as
    // separators, and the upper-case PNG is still recognised as format 4.
    FRW::QVXTextureMapData& named = records.AddTexture(u"Wood", u"C:\\maps\\Oak Grain.PNG");
    FRW::QVXTextureMapData& unnamed = records.AddTexture(u"", u"/maps/x.png");
    auto producer = records.MakeProducer();
    ZarnTextureCollector& textures = producer->TextureCollector();
    // A record without a name gives an empty id and adds no object, even though it has an image
    // path. The collection size of 1 below confirms it.
    EXPECT_EQ(textures.CollectTexture(&unnamed), UTF8String());
    EXPECT_EQ(textures.CollectTexture(&named), UTF8String("Texture_Wood"));
    EXPECT_EQ(textures.CollectTexture(&named), UTF8String("Texture_Wood"));
    EXPECT_EQ(textures.Ids(), IdSet{"Texture_Wood"});
    EXPECT_EQ(producer->ObjCollector().Size(), 1u);

    const auto& texture = dynamic_cast<const IMaterialTexture&>(*producer->Load("Texture_Wood"));
    EXPECT_EQ(texture.Label(), UTF16String(u"Oak Grain"));
    unsigned int value = 0;
    EXPECT_EQ(texture.ImageFormat(value), kValueSpecified);
    EXPECT_EQ(value, 4u);
    EXPECT_EQ(texture.TextureSourceType(value), kValueSpecified);
    EXPECT_EQ(value, 0u);
}

// The texture is given a pointer to the map, so the map must outlive it. A producer is passed only
// by the test that asks for the image path, because a missing image is reported through it.
ZarnTexture Texture(const FRW::QVXTextureMapData& map, ModelFeed* producer = nullptr) {
    return ZarnTexture("Texture_T", UTF16String(map.imagePath), &map, producer);
}

TEST(Texture, AnswersFormatWrapAndPlacementFromTheRecord) {
    struct FormatCase {
        const char16_t* path;
        std::optional<unsigned int> format;
    };
    // The format follows from the extension alone, in upper or lower case, and jpg and jpeg share
    // the number 3. An unknown extension, no extension and an empty path all give no format.
    const FormatCase formats[] = {
        {u"/a/b.rgb", 1},
        {u"/a/b.RGBA", 2},
        {u"/a/b.jpg", 3},
        {u"/a/b.JPEG", 3},
        {u"/a/b.tiff", 5},
        {u"/a/b.tga", 10},
        {u"/a/b.exr", 12},
        {u"/a/b.iff", 13},
        {u"/a/b.webp", std::nullopt},
        {u"/a/noextension", std::nullopt},
        {u"", std::nullopt},
    };
    for (const FormatCase& c : formats) {
        FRW::QVXTextureMapData map;
        map.imagePath = c.path;
        unsigned int format = 0;
        const ZarnTexture texture = Texture(map);
        EXPECT_EQ(texture.ImageFormat(format) == kValueSpecified ? std::optional(format) : std::nullopt,
                  c.format)
            << UTF16String(c.path).ToUTF8Std();
    }

    struct WrapCase {
        std::uint32_t code;
        std::optional<unsigned int> mode;
    };
    // The record's wrap codes are not the numbers handed out: 0 stays 0, 1 becomes 2 and 2 becomes
    // 3. A code beyond those is not specified rather than replaced by a default.
    for (const WrapCase& c : {WrapCase{0, 0}, WrapCase{1, 2}, WrapCase{2, 3}, WrapCase{3, std::nullopt}}) {
        FRW::QVXTextureMapData map;
        map.wrapU = c.code;
        map.wrapV = c.code;
        // 99 is not an expected mode, so a query that claims success without writing a value fails
        // the comparison.
        unsigned int u = 99, v = 99;
        const ZarnTexture texture = Texture(map);
        EXPECT_EQ(texture.WrapModeU(u) == kValueSpecified ? std::optional(u) : std::nullopt, c.mode)
            << c.code;
        EXPECT_EQ(texture.WrapModeV(v) == kValueSpecified ? std::optional(v) : std::nullopt, c.mode)
            << c.code;
    }

    FRW::QVXTextureMapData map; // scale values are carried even when not flagged
    double u = 0, v = 0;
    EXPECT_EQ(Texture(map).TextureScale(u, v), kValueNotSpecified);
    EXPECT_EQ(Texture(map).TextureOffset(u, v), kValueNotSpecified);
    EXPECT_EQ(Texture(map).TextureRotation(u), kValueNotSpecified);
    unsigned int source = 0;
    // An empty image path gives source type 2, where the texture with a path in the collector test
    // gives 0.
    EXPECT_EQ(Texture(map).TextureSourceType(source), kValueSpecified);
    EXPECT_EQ(source, 2u) << "no image";
    // Each flag opens the query for its own values; until it is set, the query answers not
    // specified.
    map.hasOffset = map.hasTiling = map.hasRotation = 1;
    map.offsetU = 0.5;
    map.offsetV = -0.25;
    map.tilingU = 2;
    map.tilingV = 3;
    map.rotation = 45;
    EXPECT_EQ(Texture(map).TextureOffset(u, v), kValueSpecified);
    EXPECT_EQ(std::pair(u, v), std::pair(0.5, -0.25));
    EXPECT_EQ(Texture(map).TextureScale(u, v), kValueSpecified);
    EXPECT_EQ(std::pair(u, v), std::pair(2.0, 3.0));
    EXPECT_EQ(Texture(map).TextureRotation(u), kValueSpecified);
    EXPECT_EQ(u, 45.0);
}

TEST(Texture, AMissingImageIsReportedOnEveryAsk) {
    const std::string existing = std::string(ZARN_BINARY_DIR) + "/modelfeed_texture_test.png";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is looked for. Its content is no real image: the path is handed out because the file exists.
    std::ofstream(existing) << "png";
    SceneRecords records;
    auto producer = records.MakeProducer();
    EventManager events;
    // The producer learns of the event manager here. BuiltModel passes null in its place, so this
    // test starts and ends the process itself.
    producer->BeginProcess({}, nullptr, &events, nullptr);

    FRW::QVXTextureMapData map;
    map.imagePath = FRW::WString(existing.begin(), existing.end());
    UTF16String path;
    EXPECT_EQ(Texture(map, producer.get()).ImageFilePath(path), kValueSpecified);
    EXPECT_EQ(path, UTF16String(map.imagePath));
    EXPECT_EQ(events.EventCount(), 0u);

    map.imagePath = u"/no/such/image.png";
    // One texture object is asked twice, and the two events show that it does not remember having
    // reported the missing image.
    const ZarnTexture missing = Texture(map, producer.get());
    EXPECT_EQ(missing.ImageFilePath(path), kValueNotSpecified);
    EXPECT_EQ(missing.ImageFilePath(path), kValueNotSpecified);
    ASSERT_EQ(events.EventCount(), 2u);
    const auto event = events.EventAt(1);
    const auto* error = dynamic_cast<const ExceptionEvent*>(event.get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->EventType(), Event::kEventError);
    EXPECT_STREQ(error->GetException().what(), "Texture referencing image doesn't exist.");
    EXPECT_EQ(error->GetException().Reporter(), kRoleProducer);

    map.imagePath = u"";
    EXPECT_EQ(Texture(map, producer.get()).ImageFilePath(path), kValueNotSpecified);
    EXPECT_EQ(events.EventCount(), 2u) << "no image is not a missing image";
    // Ends the process while the event manager is still alive; being declared after the producer,
    // it is destroyed first.
    producer->EndProcess();
    std::remove(existing.c_str());
}

} // namespace
