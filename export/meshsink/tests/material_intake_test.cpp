// Render styles to glTF materials: one conversion per style, the fallback material, and what a
// document that cannot be converted leaves behind.

#include "export/meshsink/consumer_impl.h"
#include "export/meshsink/tests/material_fixtures.h"
#include "platform/qvx/extension/materialx_document.h"
#include "platform/qvx/testing/simple_model.h"

#include <gtest/gtest.h>

using namespace meshsink_test;

namespace {

namespace fs = std::filesystem;

// A render style that specifies only what a test gives it. An empty optional is answered with
// kValueNotSpecified, so a style can lack its document, its colour or both.
class DocumentStyle : public Testing::SimpleStyle {
public:
    DocumentStyle(UTF8String id, std::optional<std::string> documentPath,
                  std::optional<std::array<double, 4>> colour)
        : SimpleStyle(std::move(id), u""), path(std::move(documentPath)), color(colour) {}

    IsValueSpecifiedEnum ExtensionDataByTypeId(const UTF8String& typeId,
                                               ExtensionDataContent& content) const override {
        // Any other kind of extension data counts as not specified too, even when there is a path.
        if (typeId != MaterialXDocumentExtensionId || !path)
            return kValueNotSpecified;
        content = MaterialXDocumentExtensionData::MaterialXDocument(UTF16String::FromUTF8(*path))
                      .AsExtensionDataContent();
        return kValueSpecified;
    }
    IsValueSpecifiedEnum DiffuseColor(QVX::Color& out) const override {
        if (!color)
            return kValueNotSpecified;
        // The numbers are passed on without a range check, which lets a test hand in colours
        // outside 0 to 1.
        out.SetFractionalRGBA((*color)[0], (*color)[1], (*color)[2], (*color)[3]);
        return kValueSpecified;
    }

    std::optional<std::string> path;
    std::optional<std::array<double, 4>> color;
};

// A consumer with its events and styles, fed directly without a model file. The order of the
// members matters: options must exist before impl is constructed with it, and events, which impl
// points to, is destroyed after it.
struct Intake {
    explicit Intake(const TempFolder& folder)
        : impl(UTF16String::FromUTF8((folder / "out.gltf").string()), options) {
        impl.events = &events;
    }
    // Records a new style and asks for its material at once. The default colour is the one the
    // fallback checks expect, so a test that passes no colour still has something to fall back to.
    int Material(const UTF8String& id, std::optional<std::string> document,
                 std::optional<std::array<double, 4>> colour = std::array<double, 4>{1, 0.5, 0, 1}) {
        // Styles are held by pointer so that their addresses stay the same when the vector grows.
        styles.push_back(std::make_unique<DocumentStyle>(id, std::move(document), colour));
        impl.RecordObject(styles.back().get(), false);
        return impl.MaterialIndexForStyle(id, record);
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> errors;
        for (std::size_t i = 0; i < events.EventCount(); ++i)
            if (const auto event = events.EventAt(i); event->EventType() == Event::kEventError)
                errors.push_back(event->Message().ToUTF8Std());
        return errors;
    }
    tinygltf::Model& model() { return impl.document.model; }

    GLTFConsumerOptions options;
    EventManager events;
    GLTFConsumerImpl impl;
    MeshRecord record;
    std::vector<std::unique_ptr<DocumentStyle>> styles;
};

TEST(MaterialIntake, EachStyleIsConvertedOnce) {
    TempFolder folder("intake_once");
    const fs::path document = folder / "M.mtlx";
    WriteText(document, MaterialDocument("M", "    <input name=\"base\" type=\"float\" value=\"0.5\" />\n"));
    Intake intake(folder);
    EXPECT_EQ(intake.Material("S", document.string()), 0);
    fs::remove(document); // answered from the cache from now on
    // With the file gone, converting again could not give material M, so the index must come from
    // the first call.
    EXPECT_EQ(intake.impl.MaterialIndexForStyle("S", intake.record), 0);
    EXPECT_EQ(intake.model().materials.size(), 1u);
    EXPECT_EQ(intake.model().materials[0].name, "M");
    EXPECT_TRUE(intake.Errors().empty());
    // A style that was never recorded has no material, not even a fallback.
    EXPECT_EQ(intake.impl.MaterialIndexForStyle("unknown", intake.record), -1);
}

TEST(MaterialIntake, StylesWithoutAUsableDocumentGetTheirColour) {
    TempFolder folder("intake_fallback");
    WriteImage(folder / "t.png", 2, 2, Fill(2, 2, {9, 9, 9, 255}));
    // Two inputs use the same texture node T, so a failing case has texture work to undo on both
    // the base colour and the emission.
    const std::string textured =
        "    <input name=\"base_color\" type=\"color3\" nodename=\"T\" />\n"
        "    <input name=\"emission_color\" type=\"color3\" value=\"1, 1, 1\" nodename=\"T\" />\n";
    // Absent and empty texts are different cases: nullopt gives the style no path at all, while an
    // empty string gives it a path to a file that is never written. A document without a
    // standard_surface falls back too, but reports no error.
    const struct {
        const char* name;
        std::optional<std::string> document; // the text of the file; none for no file
        bool error;
    } cases[] = {
        {"no document", std::nullopt, false},
        {"missing file", std::string(), true},
        {"malformed", std::string("<materialx version=\"1.38\"><surfacematerial"), true},
        {"no standard_surface", std::string("<materialx version=\"1.38\" />"), false},
        // Textures are written before the value of the wrong type comes up: taken back.
        {"wrong value type",
         MaterialDocument("M", textured + "    <input name=\"metalness\" type=\"float\" value=\"yes\" />\n",
                          TextureNode("image", "T", "color3", "t.png")),
         true},
        {"missing unit",
         MaterialDocument("M", textured,
                          TextureNode("krvl:bitmap", "T", "color3", "t.png", "",
                                      "<input name=\"realworld_scale\" type=\"vector2\" value=\"2, 2\" />")),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with an empty model, so its fallback has index 0. Only the folder is
        // shared, and the file names differ by case.
        Intake intake(folder);
        std::optional<std::string> path;
        if (c.document) {
            path = (folder / (std::string(c.name) + ".mtlx")).string();
            if (!c.document->empty())
                WriteText(*path, *c.document);
        }
        // The fallback is a normal result: even after an error the caller gets a valid index, not
        // -1.
        EXPECT_EQ(intake.Material("S", path), 0);
        ASSERT_EQ(intake.model().materials.size(), 1u);
        EXPECT_EQ(intake.model().materials[0].name, "fallback Material");
        EXPECT_EQ(intake.model().materials[0].pbrMetallicRoughness.baseColorFactor,
                  (std::vector<double>{1, 0.5, 0, 1}));
        EXPECT_EQ(intake.model().materials[0].pbrMetallicRoughness.metallicFactor, 0.0) << "not a metal";
        // Nothing of the abandoned conversion may stay: textures, images, samplers and images
        // still waiting to be written must all be gone, leaving the fallback as the only material.
        EXPECT_TRUE(intake.model().textures.empty());
        EXPECT_TRUE(intake.model().images.empty());
        EXPECT_TRUE(intake.model().samplers.empty());
        EXPECT_TRUE(intake.record.pendingImages.empty());
        const auto errors = intake.Errors();
        // One error per failed document, and it must name the file so that the user can find it.
        EXPECT_EQ(errors.size(), c.error ? 1u : 0u);
        if (c.error) {
            EXPECT_NE(errors[0].find(*path), std::string::npos) << errors[0];
        }
        const std::size_t events = intake.events.EventCount();
        EXPECT_EQ(intake.impl.MaterialIndexForStyle("S", intake.record), 0);
        EXPECT_EQ(intake.events.EventCount(), events); // cached: no second report
    }

    // Without a colour there is nothing to fall back to; each style its own fallback otherwise.
    Intake intake(folder);
    // The -1 adds no material, which is why B below gets index 0.
    EXPECT_EQ(intake.Material("A", std::nullopt, std::nullopt), -1);
    EXPECT_EQ(intake.Material("B", std::nullopt), 0);
    // B and C have the same colour and still get separate materials: fallbacks are kept by style,
    // not shared by colour.
    EXPECT_EQ(intake.Material("C", std::nullopt), 1);
    EXPECT_EQ(intake.model().materials.size(), 2u);
    // Colours beyond fractions of one are limited to them.
    EXPECT_EQ(intake.Material("D", std::nullopt, std::array<double, 4>{2, -1, 0.5, 1}), 2);
    // Red 2 is cut to 1 and green -1 raised to 0, while 0.5 and 1 pass unchanged.
    EXPECT_EQ(intake.model().materials[2].pbrMetallicRoughness.baseColorFactor,
              (std::vector<double>{1, 0, 0.5, 1}));
}

} // namespace
