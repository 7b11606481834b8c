/*
 * Translates host materials into MaterialX documents and checks the nodes, inputs, values,
 * connections and copied images that result. A test makes a material, sets its parameters and
 * maps, and calls Write; it then finds nodes by name, and since map nodes are numbered as they are
 * made, those names also depend on the order of translation. Report gives the messages of the run,
 * and an empty one means that nothing was unsupported or invalid. Image creates the source
 * pictures, and the export document folder receives their copies.
 */
#include "host_fixtures.h"

#include "export/sceneship/materials/specular_alpha.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/scripted.h"

#include <MaterialXCore/Material.h>

#include <cmath>
#include <memory>

#include <stb_image.h>
#include <stb_image_write.h>

namespace mx = MaterialX;
using sceneship::TranslationState;

namespace {

// A map kind the translation does not know.
class CheckerMap : public Texmap {
public:
    Class_ID ClassID() override { return Class_ID(0x1234, 0x5678); }
};

// A scripted material of its own class, built on another material.
class ScriptedMaterial : public Mtl, public IScriptedPlugin {
public:
    // The material keeps a reference to its delegate, so the delegate lives at least as long as
    // this object. With answers set to false the object has a scripted class's id but does not
    // present itself as a scripted plugin.
    ScriptedMaterial(Class_ID id, Mtl* delegate, bool answers)
        : id_(id), delegate_(delegate), answers_(answers) {}
    Class_ID ClassID() override { return id_; }
    // The cast comes before the conversion to void*. The class has two bases, and a caller turns
    // the pointer back into an IScriptedPlugin, so returning plain this would give the address of
    // the wrong base. Other ids go to the material's own lookup.
    void* GetInterface(ULONG id) override {
        return id == I_SCRIPTEDPLUGIN && answers_ ? static_cast<IScriptedPlugin*>(this)
                                                  : Mtl::GetInterface(id);
    }
    using Mtl::GetInterface;
    ReferenceTarget* GetDelegate() override { return delegate_.get(); }

private:
    Class_ID id_;
    RefHolder<Mtl> delegate_;
    bool answers_;
};

// Lists the top-level elements in document order as "category:name", so comparing the list checks
// order and completeness as well as names.
std::vector<std::string> Names(const mx::DocumentPtr& doc) {
    std::vector<std::string> names;
    for (const mx::ElementPtr& child : doc->getChildren())
        names.push_back(child->getCategory() + ":" + child->getName());
    return names;
}

// These are the inputs of the glTF settings node when nothing optional is in use, in the order
// they are written. The first is a string and the rest are booleans, which the defaults test
// relies on when it starts its loop at index 1.
const std::vector<std::string> SETTINGS_INPUTS = {"alpha_mode",
                                                  "doubleSided",
                                                  "khr_materials_unlit",
                                                  "khr_texture_transform",
                                                  "khr_materials_clearcoat",
                                                  "khr_materials_transmission",
                                                  "khr_materials_volume",
                                                  "khr_materials_ior",
                                                  "khr_materials_sheen",
                                                  "khr_materials_specular"};

} // namespace

class Translation : public MaterialDocumentTest {
protected:
    // Writes a 2 x 2 picture of one white, one red, one green and one blue pixel and returns its
    // path. The bytes are PNG whatever the suffix says, so a name such as "height.exr" tests how
    // names are handled, not how that format is read. A name may contain a subfolder, which is
    // created first.
    QString Image(const QString& name) {
        const unsigned char px[12] = {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255};
        const QString file = images.file(name);
        QDir().mkpath(QFileInfo(file).path());
        stbi_write_png(file.toStdString().c_str(), 2, 2, 3, px, 6);
        return file;
    }
};

// Fixes the plain result that the other tests build on: a material node and its shader, without
// image nodes or the settings node that glTF materials get.
TEST_F(Translation, PhysicalMaterialWithoutMaps) {
    RefHolder<Mtl> m(MakeMaterial(u"physical", u"Wood"));
    mx::DocumentPtr doc = Write(m.get());
    EXPECT_EQ(doc->getVersionString(), "1.38");
    EXPECT_EQ(Names(doc),
              (std::vector<std::string>{"surfacematerial:Wood", "standard_surface:Wood_surface"}));
    mx::NodePtr mat = doc->getNode("Wood");
    EXPECT_EQ(mat->getType(), "material");
    EXPECT_EQ(InputNames(mat), std::vector<std::string>{"surfaceshader"});
    EXPECT_EQ(mat->getInput("surfaceshader")->getType(), "surfaceshader");
    // Follows the link from material to shader as a MaterialX reader would, rather than trusting
    // the names.
    EXPECT_EQ(mx::getShaderNodes(mat), std::vector<mx::NodePtr>{doc->getNode("Wood_surface")});

    mx::NodePtr shader = doc->getNode("Wood_surface");
    EXPECT_EQ(shader->getType(), "surfaceshader");
    // The shader has 26 inputs here. Inputs that exist only as connections, such as opacity,
    // normal and coat_normal, are absent because no map is set.
    EXPECT_EQ(InputNames(shader), (std::vector<std::string>{"base",
                                                            "base_color",
                                                            "diffuse_roughness",
                                                            "specular",
                                                            "specular_color",
                                                            "specular_roughness",
                                                            "specular_IOR",
                                                            "specular_anisotropy",
                                                            "specular_rotation",
                                                            "metalness",
                                                            "transmission",
                                                            "transmission_color",
                                                            "transmission_depth",
                                                            "thin_walled",
                                                            "subsurface",
                                                            "subsurface_color",
                                                            "subsurface_radius",
                                                            "subsurface_scale",
                                                            "emission",
                                                            "emission_color",
                                                            "coat",
                                                            "coat_color",
                                                            "coat_roughness",
                                                            "coat_IOR",
                                                            "coat_affect_color",
                                                            "coat_affect_roughness"}));
    // Values are compared as the text in the document, so the number formatting is checked too:
    // 1.52 must not come out with float noise.
    const std::pair<const char*, const char*> values[] = {{"base", "1"},
                                                          {"base_color", "0.5, 0.5, 0.5"},
                                                          {"specular_IOR", "1.52"},
                                                          {"thin_walled", "false"},
                                                          {"subsurface_radius", "1, 0.5, 0.25"},
                                                          {"coat_affect_color", "0.5"}};
    for (auto [input, value] : values)
        EXPECT_EQ(Value(shader, input), value) << input;
    EXPECT_EQ(shader->getInput("base_color")->getType(), "color3");
    EXPECT_TRUE(doc->validate());
    EXPECT_EQ(Report(), "");
}

// Covers the ways a map reaches the shader: directly as a colour or a number, through a
// displacement node, and as a bump or a normal map. The same bitmap is put on two rows to see how
// it is shared.
TEST_F(Translation, PhysicalMaterialWithMapsAndBumpChains) {
    RefHolder<Mtl> m(MakeMaterial(u"physical", u"Wood"));
    // The last two numbers are the tiling in U and V. They differ so that a swap would show in the
    // "uvtiling" text.
    BitmapTex* grain = MakeBitmap(Image("Wood.PNG"), u"Grain", 0, 0, 2, 3);
    SetMap(m.get(), u"base_color_map", grain);
    SetMap(m.get(), u"roughness_map", grain);
    SetMap(m.get(), u"displacement_map", MakeBitmap(Image("height.exr"), u"Height"));
    SetMap(m.get(), u"bump_map", MakeBitmap(Image("bump.png"), u"Bump"));
    // The spin multiplier is the strength of the normal-bump map and appears as the scale of its
    // normalmap node.
    Texmap* normalBump = CreateHostMap(u"normalBump");
    SetParam(normalBump, u"mult_spin", 0.5f);
    SetMap(normalBump, u"normal_map", MakeBitmap(Image("nrm.png"), u"Normals"));
    SetMap(m.get(), u"coat_bump_map", normalBump);

    mx::DocumentPtr doc = Write(m.get());
    // Numbers are given as nodes are made. Displacement comes first, so the height image is "Map";
    // the grain image is "Map2" for the colour and "Map3" for the roughness; the bump image is
    // "Map4" and the normal image "Map5".
    EXPECT_EQ(Names(doc),
              (std::vector<std::string>{"surfacematerial:Wood", "standard_surface:Wood_surface",
                                        "displacement:Wood_displacement", "tiledimage:Map", "tiledimage:Map2",
                                        "tiledimage:Map3", "tiledimage:Map4", "heighttonormal:node1",
                                        "normalmap:node2", "normalmap:NormalBump", "tiledimage:Map5"}));
    mx::NodePtr shader = doc->getNode("Wood_surface");
    mx::NodePtr map = doc->getNode("Map2");

    // The map that two rows of different types use has a node of each type: connections match them.
    EXPECT_EQ(map->getType(), "color3");
    EXPECT_EQ(InputNames(map), (std::vector<std::string>{"uvtiling", "file"}));
    EXPECT_EQ(Value(map, "uvtiling"), "2,3");
    EXPECT_EQ(Value(map, "file"), "Wood.PNG");
    EXPECT_EQ(map->getInput("file")->getColorSpace(), "gamma22");
    EXPECT_EQ(Connection(shader, "base_color"), "Map2");
    // The plain value stays on the input beside the connection, so a map does not replace the
    // parameter's own colour.
    EXPECT_EQ(Value(shader, "base_color"), "0.5, 0.5, 0.5");
    EXPECT_EQ(Connection(shader, "specular_roughness"), "Map3");
    EXPECT_EQ(doc->getNode("Map3")->getType(), "float");
    EXPECT_EQ(Value(doc->getNode("Map3"), "file"), "Wood.PNG");
    // A float texture holds data rather than colour, so no colour space is written and a reader
    // does not convert its numbers.
    EXPECT_FALSE(doc->getNode("Map3")->getInput("file")->hasColorSpace());

    // Displacement.
    mx::NodePtr mat = doc->getNode("Wood");
    // The displacement shader hangs on the material node beside the surface shader, not on the
    // surface shader itself.
    EXPECT_EQ(InputNames(mat), (std::vector<std::string>{"surfaceshader", "displacementshader"}));
    EXPECT_EQ(Connection(mat, "displacementshader"), "Wood_displacement");
    mx::NodePtr displacement = doc->getNode("Wood_displacement");
    EXPECT_EQ(displacement->getType(), "displacementshader");
    EXPECT_EQ(InputNames(displacement), (std::vector<std::string>{"displacement", "scale"}));
    EXPECT_EQ(Connection(displacement, "displacement"), "Map");
    EXPECT_EQ(Value(displacement, "scale"), "1");
    EXPECT_EQ(doc->getNode("Map")->getType(), "float");
    EXPECT_FALSE(doc->getNode("Map")->getInput("file")->hasColorSpace());

    // A bump map reaches "normal" as a height (a float texture) through a height conversion and a normal
    // map scaled by the amount.
    EXPECT_EQ(Connection(shader, "normal"), "node2");
    EXPECT_EQ(Connection(doc->getNode("node2"), "in"), "node1");
    // The test does not set the bump amount, so 0.3 is the default.
    EXPECT_EQ(Value(doc->getNode("node2"), "scale"), "0.3");
    EXPECT_EQ(doc->getNode("node1")->getInput("in")->getType(), "float");
    EXPECT_EQ(Connection(doc->getNode("node1"), "in"), "Map4");
    EXPECT_EQ(doc->getNode("Map4")->getType(), "float");
    EXPECT_EQ(Value(doc->getNode("Map4"), "file"), "bump.png");

    // The normal-bump map is a normal map already: no chain, its own scale.
    mx::NodePtr normalMap = doc->getNode("NormalBump");
    EXPECT_EQ(Connection(shader, "coat_normal"), "NormalBump");
    EXPECT_EQ(Value(normalMap, "scale"), "0.5");
    EXPECT_EQ(Connection(normalMap, "in"), "Map5");
    // The components of a normal are directions, so the input and the texture behind it are
    // vectors, not colours.
    EXPECT_EQ(normalMap->getInput("in")->getType(), "vector3");
    EXPECT_EQ(Value(doc->getNode("Map5"), "file"), "nrm.png");

    // The document names images without a path, so each must have been copied into the document's
    // folder.
    for (const char* copy : {"Wood.PNG", "height.exr", "bump.png", "nrm.png"})
        EXPECT_TRUE(QFileInfo::exists(DocumentFile(copy))) << copy;
    EXPECT_EQ(Report(), "");
}

// A glTF material has a shader like a physical one and adds a settings node for what a standard
// surface cannot say. A node definition declares that node's type and inputs so that the document
// still validates.
TEST_F(Translation, GltfMaterialWithDefaults) {
    RefHolder<Mtl> m(MakeMaterial(u"gltf", u"Glass"));
    mx::DocumentPtr doc = Write(m.get());
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"surfacematerial:Glass", "standard_surface:Glass_surface",
                                                    "nodedef:gltf20SettingsNodeDef",
                                                    "gltf20_render_settings:gltf20Settings"}));
    mx::NodePtr shader = doc->getNode("Glass_surface");
    // Much shorter than the physical list, as inputs of extensions that are switched off are not
    // written. The inputs "base" and "emission" come after those taken from the material's
    // parameters.
    EXPECT_EQ(InputNames(shader), (std::vector<std::string>{"base_color", "metalness", "specular_roughness",
                                                            "emission_color", "base", "emission"}));
    EXPECT_EQ(Value(shader, "base_color"), "1, 1, 1");
    EXPECT_EQ(Value(shader, "specular_roughness"), "0.5");
    EXPECT_EQ(Value(shader, "base"), "1");

    // The declaration is a definition: its type is that of its output.
    mx::NodeDefPtr declaration = doc->getNodeDef("gltf20SettingsNodeDef");
    ASSERT_TRUE(declaration);
    EXPECT_EQ(declaration->getType(), "gltf20_render_settings");
    EXPECT_FALSE(declaration->hasType());
    // The single output named "out" is what gives the definition its type, so there must be
    // exactly one.
    ASSERT_EQ(declaration->getOutputs().size(), 1u);
    EXPECT_EQ(declaration->getOutputs().front()->getName(), "out");
    EXPECT_FALSE(declaration->hasNodeString());
    EXPECT_EQ(InputNames(declaration), SETTINGS_INPUTS);
    // The definition only states which inputs exist and their types; values and connections belong
    // to the settings node.
    for (const mx::InputPtr& input : declaration->getInputs())
        EXPECT_FALSE(input->hasValue() || input->hasNodeName()) << input->getName();

    mx::NodePtr settings = doc->getNode("gltf20Settings");
    // The settings node can be found by its type alone, whatever its name.
    EXPECT_EQ(doc->getNodesOfType("gltf20_render_settings"), std::vector<mx::NodePtr>{settings});
    EXPECT_EQ(InputNames(settings), SETTINGS_INPUTS);
    EXPECT_EQ(Value(settings, "alpha_mode"), "OPAQUE");
    EXPECT_EQ(settings->getInput("alpha_mode")->getType(), "string");
    // Index 0 is "alpha_mode", a string checked just above; the others are flags that start as
    // false.
    for (size_t i = 1; i < SETTINGS_INPUTS.size(); ++i) {
        EXPECT_EQ(Value(settings, SETTINGS_INPUTS[i]), "false") << SETTINGS_INPUTS[i];
        EXPECT_EQ(settings->getInput(SETTINGS_INPUTS[i])->getType(), "boolean");
    }
    EXPECT_TRUE(doc->validate());
}

// Unlit wins over the extension switches: they are all turned on here, yet their flags come out
// false. Alpha handling and the double-sided flag do not belong to lighting and still take effect.
TEST_F(Translation, UnlitGltfMaterialIgnoresItsSwitches) {
    RefHolder<Mtl> m(MakeMaterial(u"gltf", u"Flat"));
    for (const MCHAR* name : {u"unlit", u"enableClearcoat", u"enableTransmission", u"enableVolume",
                              u"enableIndexOfRefraction", u"enableSheen", u"enableSpecular", u"doubleSided"})
        SetParam(m.get(), name, 1);
    SetParam(m.get(), u"alphaMode", 2);
    // Three maps are set but only the alpha map is used, so it gets the first name, "Map". The
    // occlusion and specular maps would show as extra inputs if they were not ignored.
    SetMap(m.get(), u"alphaMap", MakeBitmap(Image("alpha.png")));
    SetMap(m.get(), u"ambientOcclusionMap", MakeBitmap(Image("ao.png")));
    SetMap(m.get(), u"specularMap", MakeBitmap(Image("spec.png")));
    mx::DocumentPtr doc = Write(m.get());

    mx::NodePtr shader = doc->getNode("Flat_surface");
    EXPECT_EQ(InputNames(shader),
              (std::vector<std::string>{"base_color", "metalness", "specular_roughness", "opacity", "base"}));
    // Metalness 0 and roughness 1 are written whatever the material says, which leaves the surface
    // as matt as the shader allows.
    EXPECT_EQ(Value(shader, "metalness"), "0");
    EXPECT_EQ(Value(shader, "specular_roughness"), "1");
    EXPECT_EQ(Connection(shader, "opacity"), "Map");
    // Opacity exists only as a connection, unlike "base_color", which keeps a value beside its
    // map.
    EXPECT_FALSE(shader->getInput("opacity")->hasValue());

    mx::NodePtr settings = doc->getNode("gltf20Settings");
    // The cutoff is present because the mode is MASK. No occlusion inputs appear although an
    // occlusion map is set.
    EXPECT_EQ(InputNames(settings),
              (std::vector<std::string>{
                  "alpha_mode", "alpha_cutoff", "doubleSided", "khr_materials_unlit", "khr_texture_transform",
                  "khr_materials_clearcoat", "khr_materials_transmission", "khr_materials_volume",
                  "khr_materials_ior", "khr_materials_sheen", "khr_materials_specular"}));
    EXPECT_EQ(Value(settings, "alpha_mode"), "MASK");
    EXPECT_EQ(Value(settings, "alpha_cutoff"), "0.5");
    EXPECT_EQ(Value(settings, "doubleSided"), "true");
    EXPECT_EQ(Value(settings, "khr_materials_unlit"), "true");
    for (const char* ext : {"khr_materials_clearcoat", "khr_materials_transmission", "khr_materials_volume",
                            "khr_materials_ior", "khr_materials_sheen", "khr_materials_specular"})
        EXPECT_EQ(Value(settings, ext), "false") << ext;
}

// Modes 0 and 1 are opaque and ignore the alpha map. Mode 2 masks, mode 3 blends, and an unknown
// mode such as 4 is written as opaque but still connects the map. The cutoff belongs to masking
// alone, and mode 2 writes it even without a map.
TEST_F(Translation, AlphaModes) {
    struct Case {
        int mode;
        bool map;
        bool opacity;
        const char* text;
        bool cutoff;
    };
    const Case cases[] = {
        {0, true, false, "OPAQUE", false}, {1, true, false, "OPAQUE", false},
        {2, false, false, "MASK", true},   {2, true, true, "MASK", true},
        {3, true, true, "BLEND", false},   {4, true, true, "OPAQUE", false},
    };
    for (const Case& c : cases) {
        RefHolder<Mtl> m(MakeMaterial(u"gltf", u"A"));
        SetParam(m.get(), u"alphaMode", c.mode);
        SetParam(m.get(), u"alphaCutoff", 0.25f);
        if (c.map)
            SetMap(m.get(), u"alphaMap", MakeBitmap(Image("a.png")));
        mx::DocumentPtr doc = Write(m.get());
        // The lookup gives null when the input was not written, so the comparison tests presence,
        // not a value.
        EXPECT_EQ(doc->getNode("A_surface")->getInput("opacity") != nullptr, c.opacity) << c.mode;
        mx::NodePtr settings = doc->getNode("gltf20Settings");
        EXPECT_EQ(Value(settings, "alpha_mode"), c.text) << c.mode;
        EXPECT_EQ(settings->getInput("alpha_cutoff") != nullptr, c.cutoff) << c.mode;
        if (c.cutoff) {
            EXPECT_EQ(Value(settings, "alpha_cutoff"), "0.25");
            // An optional input must be in the definition as well, or the settings node would use
            // an input that its definition does not declare.
            EXPECT_TRUE(doc->getNodeDef("gltf20SettingsNodeDef")->getInput("alpha_cutoff"));
        }
    }
}

// Each extension adds its shader inputs and sets its flag in the settings only when its switch is
// on. The second part turns on five of them and leaves specular off, so that flag stays false.
TEST_F(Translation, GltfExtensionsFollowTheirSwitches) {
    // Volume without transmission: neither volume inputs nor thickness.
    {
        // The block gives this material and its document their own scope, so the full material
        // below starts from fresh objects.
        RefHolder<Mtl> m(MakeMaterial(u"gltf", u"V"));
        SetParam(m.get(), u"enableVolume", 1);
        mx::DocumentPtr doc = Write(m.get());
        mx::NodePtr shader = doc->getNode("V_surface");
        EXPECT_FALSE(shader->getInput("transmission_color"));
        EXPECT_FALSE(shader->getInput("transmission_depth"));
        EXPECT_EQ(Value(doc->getNode("gltf20Settings"), "khr_materials_volume"), "false");
        EXPECT_FALSE(doc->getNode("gltf20Settings")->getInput("thicknessFactor"));
    }
    RefHolder<Mtl> m(MakeMaterial(u"gltf", u"All"));
    for (const MCHAR* name : {u"enableClearcoat", u"enableTransmission", u"enableVolume",
                              u"enableIndexOfRefraction", u"enableSheen"})
        SetParam(m.get(), name, 1);
    SetParam(m.get(), u"volumeThickness", 0.125f);
    SetParam(m.get(), u"indexOfRefraction", 1.33f);
    SetParam(m.get(), u"sheenColor", Color(1, 0, 0));
    // Only the thickness map is moved; it comes after the flag is written.
    SetMap(m.get(), u"volumeThicknessMap", MakeBitmap(Image("thick.png"), u"Thick", 0.5f));
    SetMap(m.get(), u"clearcoatMap", MakeBitmap(Image("coat.png"), u"Coat"));
    // One occlusion map serves the metalness row and the occlusion setting, to show whether the
    // two uses are kept apart.
    BitmapTex* occlusionMap = MakeBitmap(Image("ao.png"), u"Occlusion");
    SetMap(m.get(), u"ambientOcclusionMap", occlusionMap);
    SetMap(m.get(), u"metalnessMap", occlusionMap);
    SetParam(m.get(), u"ambientOcclusion", 0.8f);
    // The coat bump map is a parameter of the physical material inside the glTF one, so it has to
    // be set on the delegate.
    SetMap(static_cast<GltfMtl*>(m.get())->Delegate(), u"coat_bump_map",
           MakeBitmap(Image("cb.png"), u"CoatBump"));
    mx::DocumentPtr doc = Write(m.get());

    mx::NodePtr shader = doc->getNode("All_surface");
    // The inputs of the extensions stand between the basic ones and the trailing "base" and
    // "emission", and "coat_normal" comes last because it is taken from the delegate.
    EXPECT_EQ(InputNames(shader),
              (std::vector<std::string>{"base_color", "metalness", "specular_roughness", "emission_color",
                                        "coat", "coat_roughness", "transmission", "transmission_color",
                                        "transmission_depth", "specular_IOR", "sheen_color",
                                        "sheen_roughness", "base", "emission", "sheen", "coat_normal"}));
    EXPECT_EQ(Value(shader, "specular_IOR"), "1.33");
    EXPECT_EQ(Value(shader, "sheen_color"), "1, 0, 0");
    EXPECT_EQ(Connection(shader, "metalness"), "Map");
    EXPECT_EQ(Connection(shader, "coat"), "Map2");
    // The maps of a glTF material become "krvl:bitmap" nodes, while those of a physical material
    // are "tiledimage" nodes.
    EXPECT_EQ(doc->getNode("Map2")->getCategory(), "krvl:bitmap");
    // The coat bump is an ordinary bitmap, so it passes through the height conversion "node1" to
    // the normal map "node2".
    EXPECT_EQ(Connection(shader, "coat_normal"), "node2");

    mx::NodePtr settings = doc->getNode("gltf20Settings");
    // The thickness and occlusion inputs appear beside the flags they belong to, and the list has
    // no "alpha_cutoff" because the mode is not MASK.
    EXPECT_EQ(InputNames(settings),
              (std::vector<std::string>{
                  "alpha_mode", "doubleSided", "khr_materials_unlit", "occlusionStrength", "occlusionTexture",
                  "khr_texture_transform", "khr_materials_clearcoat", "khr_materials_transmission",
                  "khr_materials_volume", "thicknessFactor", "thicknessTexture", "khr_materials_ior",
                  "khr_materials_sheen", "khr_materials_specular"}));
    EXPECT_EQ(Value(settings, "khr_texture_transform"), "false");
    EXPECT_EQ(Value(settings, "thicknessFactor"), "0.125");
    EXPECT_EQ(Value(settings, "occlusionStrength"), "0.8");
    // The settings' own textures are nodes of their own, even for a map the shader also uses.
    mx::NodePtr occlusion = doc->getNode(Connection(settings, "occlusionTexture"));
    ASSERT_TRUE(occlusion);
    // A node of its own keeps the settings' texture separate from the one connected to metalness,
    // though both name the same image.
    EXPECT_NE(occlusion, shader->getConnectedNode("metalness"));
    EXPECT_EQ(occlusion->getCategory(), "krvl:bitmap");
    EXPECT_EQ(occlusion->getType(), "float");
    EXPECT_EQ(Value(occlusion, "file"), "ao.png");
    // The definition declares the texture input without repeating the connection made on the
    // settings node.
    EXPECT_FALSE(doc->getNodeDef("gltf20SettingsNodeDef")->getInput("occlusionTexture")->hasNodeName());
    // Texture inputs are of their texture node's type, on both elements.
    EXPECT_EQ(settings->getInput("occlusionTexture")->getType(), "float");
    EXPECT_EQ(doc->getNodeDef("gltf20SettingsNodeDef")->getInput("thicknessTexture")->getType(), "float");
    mx::NodePtr thickness = doc->getNode(Connection(settings, "thicknessTexture"));
    ASSERT_TRUE(thickness);
    EXPECT_EQ(thickness->getCategory(), "krvl:bitmap");
    EXPECT_EQ(thickness->getType(), "float");
    // The settings' own textures are added behind the settings node, after its flags have been
    // written. That is why the moved thickness map does not turn "khr_texture_transform" on.
    EXPECT_GT(doc->getChildIndex(thickness->getName()), doc->getChildIndex("gltf20Settings"));
    for (const char* ext : {"khr_materials_clearcoat", "khr_materials_transmission", "khr_materials_volume",
                            "khr_materials_ior", "khr_materials_sheen"})
        EXPECT_EQ(Value(settings, ext), "true") << ext;
    EXPECT_TRUE(doc->validate());
}

// Runs one bitmap through different placements, tilings and UV channels and compares the texts
// written for it. The last column tells whether the settings must announce a texture transform,
// which the first and last rows, with an unchanged placement, do not.
TEST_F(Translation, BitmapNodesCarryPlacementAndChannel) {
    struct Case {
        float uo, vo, us, vs, angle;
        int tiling, channel;
        const char* offset;
        const char* scale;
        const char* rotation;
        const char* u;
        const char* v;
        const char* index;
        const char* transformUsed;
    };
    // An eighth of a full turn in radians, written as 45 degrees in the document.
    const float quarter = 0.7853982f;
    // In the third row U has both the wrap and the mirror flag and wrapping wins, while V has
    // neither and is clamped. Changing only the tiling or the channel, as in the last row, does
    // not count as a transform.
    const Case cases[] = {
        {0, 0, 1, 1, 0, U_WRAP | V_WRAP, 1, "-0,-0", "1,1", "0", "periodic", "periodic", "0", "false"},
        {0.25f, 0, 1, 1, 0, U_WRAP | V_WRAP, 2, "0.25,-0", "1,1", "0", "periodic", "periodic", "1", "true"},
        {0, 0, 2, 2, 0, U_WRAP | U_MIRROR, 7, "0.5,0.5", "2,2", "0", "periodic", "clamp", "0", "true"},
        {0, 0, 1, 1, quarter, U_MIRROR | V_MIRROR, 1, nullptr, "1,1", "45", "mirror", "mirror", "0", "true"},
        {0, 0, 1, 1, 0, 0, 2, "-0,-0", "1,1", "0", "clamp", "clamp", "1", "false"},
    };
    for (const Case& c : cases) {
        RefHolder<Mtl> m(MakeMaterial(u"gltf", u"P"));
        SetMap(m.get(), u"baseColorMap",
               MakeBitmap(Image("p.png"), u"P", c.uo, c.vo, c.us, c.vs, c.angle, c.tiling, c.channel));
        // The list names the UV channels that are exported, and the index is the position in it:
        // channel 2 is at position 1. Channel 7 is not in the list and falls back to 0.
        mx::DocumentPtr doc = Write(m.get(), {1, 2});
        mx::NodePtr map = doc->getNode("Map");
        ASSERT_TRUE(map);
        EXPECT_EQ(map->getCategory(), "krvl:bitmap");
        EXPECT_EQ(InputNames(map),
                  (std::vector<std::string>{"file", "uv_index", "uaddressmode", "vaddressmode", "uv_offset",
                                            "uv_scale", "rotation_angle"}));
        // With a rotation the offset depends on the turn as well, so the rotated case leaves it
        // out.
        if (c.offset) {
            EXPECT_EQ(Value(map, "uv_offset"), c.offset) << c.uo << "," << c.vo;
        }
        EXPECT_EQ(Value(map, "uv_scale"), c.scale);
        EXPECT_EQ(Value(map, "rotation_angle"), c.rotation);
        EXPECT_EQ(Value(map, "uaddressmode"), c.u);
        EXPECT_EQ(Value(map, "vaddressmode"), c.v);
        EXPECT_EQ(Value(map, "uv_index"), c.index);
        EXPECT_EQ(Value(doc->getNode("gltf20Settings"), "khr_texture_transform"), c.transformUsed);
        EXPECT_EQ(map->getInputValue("uv_offset")->getTypeString(), "vector2");
    }
    // Tiled images never count as a transform, whatever their placement.
    TranslationState().TextureTransformUsed = false;
    RefHolder<Mtl> physical(MakeMaterial(u"physical", u"T"));
    // Offset and scale both differ from the defaults, so this placement would count as a transform
    // on a glTF material.
    SetMap(physical.get(), u"base_color_map", MakeBitmap(Image("t.png"), u"T", 0.5f, 0.5f, 3, 3));
    Write(physical.get());
    EXPECT_FALSE(TranslationState().TextureTransformUsed);
}

// The suffix decides the colour space regardless of case, while the name of the copy keeps its
// case. Some names are changed on the way: "t.tx" is copied as "M_t.tx", and the inner dot of
// "image.exr.png" becomes an underscore.
TEST_F(Translation, ColourSpacesBySuffixAndCaseKept) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Wood.PNG", "gamma22", "Wood.PNG"}, {"Sky_ACEScg.EXR", "acescg", "Sky_ACEScg.EXR"},
        {"Height.exr", "raw", "Height.exr"}, {"env.HDR", "raw", "env.HDR"},
        {"t.tx", "raw", "M_t.tx"},           {"image.exr.png", "gamma22", "image_exr.png"},
    };
    for (auto [file, space, copy] : cases) {
        RefHolder<Mtl> m(MakeMaterial(u"gltf", u"C"));
        const QString source = Image(QString("cs/") + file);
        SetMap(m.get(), u"baseColorMap", MakeBitmap(source));
        // The same image is also used as a number, which gives a second node with the same file
        // name but without a colour space.
        SetMap(m.get(), u"metalnessMap", MakeBitmap(source));
        mx::DocumentPtr doc = Write(m.get());
        // The copy keeps the source's case: the document names a file that exists here.
        mx::InputPtr colour = doc->getNode("Map")->getInput("file");
        EXPECT_EQ(colour->getColorSpace(), space) << file;
        EXPECT_EQ(colour->getValueString(), copy);
        EXPECT_TRUE(QFileInfo::exists(DocumentFile(copy))) << file;
        mx::InputPtr scalar = doc->getNode("Map2")->getInput("file");
        EXPECT_FALSE(scalar->hasColorSpace()) << file;
        EXPECT_EQ(scalar->getValueString(), copy);
        // Each case gets a newly started folder, so names already used by an earlier case cannot
        // affect the next copy.
        sceneship::FinishExportDocumentFolder(false);
        sceneship::StartExportDocumentFolder(config.path());
    }
}

// The specular map is replaced by a PNG whose alpha is computed from its colours. Maps in other
// rows, including the specular colour, keep a plain copy of their image.
TEST_F(Translation, SpecularTextureGetsItsStrengthInAlpha) {
    RefHolder<Mtl> m(MakeMaterial(u"gltf", u"S"));
    SetParam(m.get(), u"enableSpecular", 1);
    const unsigned char px[12] = {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    const QString jpeg = images.file("spec.jpg");
    ASSERT_TRUE(stbi_write_jpg(jpeg.toStdString().c_str(), 2, 2, 3, px, 100));
    const QString shared = Image("shared.png");
    SetMap(m.get(), u"specularMap", MakeBitmap(jpeg, u"Spec"));
    // Two maps of one image share its copy; only the specular one gets the alpha image.
    SetMap(m.get(), u"baseColorMap", MakeBitmap(shared, u"Base"));
    SetMap(m.get(), u"specularColorMap", MakeBitmap(shared, u"SpecColour"));
    // The bytes are read before the translation, so the comparison at the end also holds if the
    // source itself had been changed.
    const QByteArray sharedBytes = images.read("shared.png");
    mx::DocumentPtr doc = Write(m.get());

    mx::NodePtr shader = doc->getNode("S_surface");
    mx::NodePtr spec = shader->getConnectedNode("specular");
    ASSERT_TRUE(spec);
    const std::string file = Value(spec, "file");
    // The document names the derived PNG, not the JPEG, although a copy of the JPEG is in the
    // folder as well.
    EXPECT_EQ(file, "spec.png");
    int w = 0, h = 0, n = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> out(
        stbi_load(DocumentFile(QString::fromStdString(file)).toStdString().c_str(), &w, &h, &n, 4),
        stbi_image_free);
    ASSERT_TRUE(out);
    // The colours are read from the output, so losses from the JPEG do not matter; only the
    // relation between colour and alpha is checked. A white pixel gives 255 * 32 / 32 = 255.
    for (int i = 0; i < w * h; ++i) {
        const stbi_uc* p = out.get() + 4 * i;
        EXPECT_EQ(p[3], (11 * p[0] + 16 * p[1] + 5 * p[2]) >> 5) << i;
    }
    EXPECT_TRUE(QFileInfo::exists(DocumentFile("spec.jpg")));
    EXPECT_EQ(Value(shader->getConnectedNode("base_color"), "file"), "shared.png");
    EXPECT_EQ(Value(shader->getConnectedNode("specular_color"), "file"), "shared.png");
    QFile copy(DocumentFile("shared.png"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // Equal bytes show that the shared image was copied as a file and not encoded again with a new
    // alpha.
    EXPECT_EQ(copy.readAll(), sharedBytes);
}

// A normal-bump map has its own multiplier, here 2, and the material has a bump amount, here 0.7.
// Different values make it clear which one ends up as the scale.
TEST_F(Translation, NormalBumpScale) {
    for (bool gltf : {true, false}) {
        RefHolder<Mtl> m(MakeMaterial(gltf ? u"gltf" : u"physical", u"N"));
        // The bump parameters are on the physical material in both runs; for glTF that is the
        // delegate.
        Mtl* physical = gltf ? static_cast<GltfMtl*>(m.get())->Delegate() : m.get();
        Texmap* normalBump = CreateHostMap(u"normalBump");
        SetParam(normalBump, u"mult_spin", 2.0f);
        BitmapTex* normals = MakeBitmap(Image("n.png"));
        SetMap(normalBump, u"normal_map", normals);
        SetMap(physical, u"bump_map", normalBump);
        SetParam(physical, u"bump_map_amt", 0.7f);
        // The normal map's sub-map is a colour texture first: the normal map gets a vector one of its own.
        SetMap(m.get(), gltf ? u"baseColorMap" : u"base_color_map", normals);
        mx::DocumentPtr doc = Write(m.get());
        mx::NodePtr shader = doc->getNode("N_surface");
        // One bitmap is a colour for the base and a vector for the normal, so it needs two nodes.
        // A shared one would have the wrong type for one of its connections.
        EXPECT_EQ(shader->getConnectedNode("base_color")->getType(), "color3");
        EXPECT_EQ(doc->getNode("NormalBump")->getConnectedNode("in")->getType(), "vector3");
        EXPECT_EQ(doc->getNode("NormalBump")->getInput("in")->getType(), "vector3");
        EXPECT_EQ(Connection(shader, "normal"), "NormalBump");
        // A glTF material's own bump amount wins; a physical material keeps the map's.
        EXPECT_EQ(Value(doc->getNode("NormalBump"), "scale"), gltf ? "0.7" : "2");
        // "node1" would be the height conversion, which a map that already holds normals must not
        // go through.
        EXPECT_FALSE(doc->getNode("node1"));
    }
}

// What counts is the interface the material answers to and the class of its delegate, not the
// class id alone. Materials that cannot be translated give an empty document rather than an error.
TEST_F(Translation, WhichMaterialsAreTranslated) {
    // A scripted material is translated as the physical material it is built on, under that one's name.
    Mtl* inner = MakeMaterial(u"physical", u"Inner");
    // The class id is made up, so the translation can only recognise this material through its
    // delegate.
    RefHolder<Mtl> scripted(new ScriptedMaterial(Class_ID(0x777, 1), inner, true));
    scripted->SetName(u"Outer");
    mx::DocumentPtr doc = Write(scripted.get());
    EXPECT_EQ(Names(doc),
              (std::vector<std::string>{"surfacematerial:Inner", "standard_surface:Inner_surface"}));
    // The same 26 inputs as for a physical material translated directly.
    EXPECT_EQ(InputNames(doc->getNode("Inner_surface")).size(), 26u);

    // A glTF-class material that does not answer as scripted, and other classes, give empty documents.
    RefHolder<Mtl> silent(new ScriptedMaterial(GLTF_MATERIAL_CLASS_ID, nullptr, false));
    silent->SetName(u"Silent");
    RefHolder<Mtl> standard(MakeMaterial(u"standard", u"Std"));
    for (Mtl* m : {silent.get(), standard.get()}) {
        mx::DocumentPtr empty = Write(m);
        EXPECT_TRUE(empty->getChildren().empty()) << m->GetName().ToUTF8();
        // An empty report shows that these materials are passed over silently, unlike maps that
        // are not supported.
        EXPECT_EQ(Report(), "");
    }
}

// The space and the hyphen both become underscores, and the shader's name is built from the
// cleaned name.
TEST_F(Translation, NamesBecomeValidDocumentNames) {
    RefHolder<Mtl> m(MakeMaterial(u"physical", u"my wood-1"));
    mx::DocumentPtr doc = Write(m.get());
    EXPECT_EQ(Names(doc),
              (std::vector<std::string>{"surfacematerial:my_wood_1", "standard_surface:my_wood_1_surface"}));
}

// The checker map is used in four places: two plain rows, the bump row and inside a normal-bump
// map. One line in the report must cover them all.
TEST_F(Translation, UnsupportedMapsAreReportedOnce) {
    RefHolder<Mtl> m(MakeMaterial(u"physical", u"U"));
    auto* checker = new CheckerMap;
    checker->SetName(u"Checker");
    SetMap(m.get(), u"base_color_map", checker);
    SetMap(m.get(), u"metalness_map", checker);
    SetMap(m.get(), u"bump_map", checker);
    Texmap* normalBump = CreateHostMap(u"normalBump");
    normalBump->SetName(u"NB");
    SetMap(normalBump, u"normal_map", checker);
    SetMap(m.get(), u"coat_bump_map", normalBump);
    mx::DocumentPtr doc = Write(m.get());

    EXPECT_EQ(Report(), "Unsupported node Checker\n");
    mx::NodePtr shader = doc->getNode("U_surface");
    // Without a usable map the row falls back on its own value and makes no connection.
    EXPECT_EQ(Value(shader, "base_color"), "0.5, 0.5, 0.5");
    EXPECT_FALSE(shader->getInput("base_color")->hasNodeName());
    EXPECT_FALSE(shader->getInput("metalness")->hasNodeName());
    // The bump row keeps its chain, with nothing at its start: inputs that would bind nothing are left out.
    EXPECT_EQ(Connection(shader, "normal"), "node2");
    EXPECT_FALSE(doc->getNode("node1")->getInput("in"));
    EXPECT_FALSE(doc->getNode("NormalBump")->getInput("in"));
    // The multiplier is not set here, so 1 is the default; the normal map node is kept even though
    // nothing feeds it.
    EXPECT_EQ(Value(doc->getNode("NormalBump"), "scale"), "1");
    // Rows that only connect are left out too.
    SetMap(m.get(), u"cutout_map", checker);
    // The same material is written again with one more map. The cutout row has no value of its
    // own, so without a usable map the opacity input disappears altogether.
    doc = Write(m.get());
    EXPECT_FALSE(doc->getNode("U_surface")->getInput("opacity"));
    EXPECT_TRUE(doc->validate());
}

// Unlike the other tests, this one expects the document to fail validation and checks that the
// report quotes the offending inputs.
TEST_F(Translation, ValuesThatAreNoNumbersMakeAnInvalidDocument) {
    RefHolder<Mtl> m(new TextWeightMaterial(u"Bad"));
    mx::DocumentPtr doc = Write(m.get(), {1}, false);
    // The material lacks every other parameter: those rows give inputs without value, which the
    // validation names as well.
    EXPECT_EQ(Report().rfind("Validation failed:\nInvalid value: <input name=\"base\" type=\"float\" "
                             "value=\"heavy\">\nNode input binds no value or connection: <input "
                             "name=\"base_color\" type=\"color3\">\n",
                             0),
              0u)
        << Report();
    EXPECT_FALSE(doc->validate());
}

// A scene file sets a material's parameters by their names in the class's blocks: every parameter the
// translation tables read is one of them, so every row can be reached from a scene file.
TEST(TranslationTables, EveryParameterTheyReadIsTheHostMaterials) {
    // These names are looked up on a plain physical material and also on the delegate of a glTF
    // material. A name added to a translation table belongs in this list too, or the test will not
    // cover it.
    const std::vector<const char16_t*> physical = {
        u"base_weight", u"base_weight_map", u"base_color", u"base_color_map", u"diff_roughness",
        u"diff_rough_map", u"reflectivity", u"reflectivity_map", u"refl_color", u"refl_color_map",
        u"roughness", u"roughness_map", u"trans_ior", u"trans_ior_map", u"anisotropy", u"anisotropy_map",
        u"anisoangle", u"aniso_angle_map", u"metalness", u"metalness_map", u"transparency",
        u"transparency_map", u"trans_color", u"trans_color_map", u"trans_depth", u"thin_walled",
        u"scattering", u"scattering_map", u"sss_color", u"sss_color_map", u"sss_scatter_color", u"sss_scale",
        u"sss_scale_map", u"emission", u"emission_map", u"emit_color", u"emit_color_map", u"cutout_map",
        u"coating", u"coat_map", u"coat_color", u"coat_color_map", u"coat_roughness", u"coat_rough_map",
        u"coat_ior", u"coat_affect_color", u"coat_affect_roughness", u"bump_map", u"bump_map_amt",
        u"coat_bump_map", u"clearcoat_bump_map_amt", u"displacement_map", u"displacement_map_amt",
        // read on a glTF material's delegate
        u"sheen"};
    // These belong to the glTF material itself and are not looked up on its delegate.
    const std::vector<const char16_t*> gltf = {u"baseColor",
                                               u"baseColorMap",
                                               u"metalness",
                                               u"metalnessMap",
                                               u"roughness",
                                               u"roughnessMap",
                                               u"emissionColor",
                                               u"emissionMap",
                                               u"alphaMode",
                                               u"alphaMap",
                                               u"alphaCutoff",
                                               u"doubleSided",
                                               u"ambientOcclusion",
                                               u"ambientOcclusionMap",
                                               u"unlit",
                                               u"enableClearcoat",
                                               u"clearcoat",
                                               u"clearcoatMap",
                                               u"clearcoatRoughness",
                                               u"clearcoatRoughnessMap",
                                               u"enableTransmission",
                                               u"transmission",
                                               u"transmissionMap",
                                               u"enableVolume",
                                               u"volumeColor",
                                               u"volumeDistance",
                                               u"volumeThickness",
                                               u"volumeThicknessMap",
                                               u"enableIndexOfRefraction",
                                               u"indexOfRefraction",
                                               u"enableSheen",
                                               u"sheenColor",
                                               u"sheenColorMap",
                                               u"sheenRoughness",
                                               u"sheenRoughnessMap",
                                               u"enableSpecular",
                                               u"specular",
                                               u"specularMap",
                                               u"specularColor",
                                               u"specularColorMap"};
    RefHolder<Mtl> physicalMaterial(CreateHostMaterial(u"physical"));
    RefHolder<Mtl> gltfMaterial(CreateHostMaterial(u"gltf"));
    // The interface arrives as an untyped pointer and the delegate as a general reference target,
    // so the second cast checks that it really is a material.
    auto* delegate = dynamic_cast<Mtl*>(
        static_cast<IScriptedPlugin*>(gltfMaterial->GetInterface(I_SCRIPTEDPLUGIN))->GetDelegate());
    ASSERT_TRUE(delegate);
    for (const char16_t* name : physical) {
        // The first member of the result is the parameter block, and it is null for an unknown
        // name. The check does not stop the loop, so one run names each missing parameter.
        EXPECT_TRUE(FindHostParameter(physicalMaterial.get(), name).first) << WStr(name).ToUTF8();
        EXPECT_TRUE(FindHostParameter(delegate, name).first) << WStr(name).ToUTF8();
    }
    for (const char16_t* name : gltf)
        EXPECT_TRUE(FindHostParameter(gltfMaterial.get(), name).first) << WStr(name).ToUTF8();
}
