// The six embedded effects build on the real device, with the techniques, states and blend factors
// the bloom draws with; the descriptor and entry points of the module.

#include "platform/zarnutil/exceptions.h"
#include "platform/zgpudriver/display_manager.h"
#include "platform/zgpudriver/hlsl_material.h"
#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/plugapi.h"
#include "viewport/glowpass/glowpass_module.h"
#include "viewport/glowpass/tests/bloom_fixture.h"

#include <GL/glew.h>

namespace bloomtest {
namespace {

using namespace ZarnSDK::Graphics;

// What one effect must contain. Names are compared by position, so their order counts as well.
// With both flags false, blending must be off.
struct Expected {
    // Resource number in the module, loaded with the type name SHADER.
    UINT id;
    std::vector<std::string> techniques;
    std::vector<std::string> textures;
    bool additive; // one/one on colour, zero/one on alpha
    bool over;     // one/source alpha, zero/source alpha
};

// At most one of the two blend flags is set in a row, since they demand different destination
// factors for the colour.
const Expected kEffects[] = {
    {168, {"WithoutDirtMap", "WithDirtMap"}, {"bloomTexture", "dirtTexture"}, true, false},
    {169, {"SampleTexture", "InitBlack"}, {"texturen2"}, false, false},
    {170, {"T0"}, {"texturen2"}, false, false},
    {171, {"T_3Samples", "T_5Samples", "T_7Samples", "T_9Samples"}, {"texturen2"}, false, false},
    {172, {"T_3Samples", "T_5Samples", "T_7Samples", "T_9Samples"}, {"texturen2"}, false, false},
    {173, {"SampleTexture"}, {"foregroundTexture"}, false, true},
};

TEST(BloomEffects, EveryTechniqueBuildsCleanWithTheListedStates) {
    SKIP_WITHOUT_DEVICE();
    for (const Expected& e : kEffects) {
        // Adds the effect's number to failure messages from this turn of the loop, which otherwise
        // would not tell which row failed.
        SCOPED_TRACE(e.id);
        HLSLMaterialHandle material;
        // Has to be an ASSERT: the effect is dereferenced next, and a failed load ends the test
        // with the load problem as its message.
        ASSERT_TRUE(material.InitializeWithResource(e.id, ZarnGraphics::GlowpassModule(), u"SHADER"))
            << material.LoadProblem();
        const EffectContainer& effect = *material.Effect();
        // The counts must agree before one index is used for both lists.
        ASSERT_EQ(material.TechniqueCount(), static_cast<int>(e.techniques.size()));
        for (int i = 0; i < material.TechniqueCount(); ++i) {
            EXPECT_EQ(effect.techniques[static_cast<size_t>(i)].name, e.techniques[static_cast<size_t>(i)]);
            // The log has to be empty, so a mere warning in it fails the test too.
            EXPECT_EQ(material.TechniqueLog(i), "") << e.techniques[static_cast<size_t>(i)];
            const BlendState& b = effect.techniques[static_cast<size_t>(i)].blend;
            EXPECT_EQ(b.enabled, e.additive || e.over);
            // Colour becomes source plus destination and the target keeps its alpha, the same sum
            // that the reference uses to gather levels and to add the bloom.
            if (e.additive) {
                EXPECT_EQ(b.colourSource, BlendFactor::One);
                EXPECT_EQ(b.colourDestination, BlendFactor::One);
                EXPECT_EQ(b.alphaSource, BlendFactor::Zero);
                EXPECT_EQ(b.alphaDestination, BlendFactor::One);
            }
            // Colour becomes source plus destination times source alpha, and alpha the product of
            // both alphas, as in the background composite of the reference.
            if (e.over) {
                EXPECT_EQ(b.colourSource, BlendFactor::One);
                EXPECT_EQ(b.colourDestination, BlendFactor::SrcAlpha);
                EXPECT_EQ(b.alphaSource, BlendFactor::Zero);
                EXPECT_EQ(b.alphaDestination, BlendFactor::SrcAlpha);
            }
            // Factors and operations are checked only where blending is on; for the other effects
            // the enabled flag alone is compared.
            if (b.enabled) {
                EXPECT_TRUE(b.colourOp == BlendOp::Add && b.alphaOp == BlendOp::Add);
            }
        }
        ASSERT_EQ(effect.textures.size(), e.textures.size());
        for (size_t i = 0; i < e.textures.size(); ++i) {
            EXPECT_EQ(effect.textures[i].name, e.textures[i]);
            EXPECT_EQ(effect.textures[i].addressU, kAddressMirror);
            EXPECT_EQ(effect.textures[i].addressV, kAddressMirror);
            // Every texture is filtered except the dirt, which is point sampled, as PointWrap does
            // in the reference.
            EXPECT_EQ(effect.textures[i].linear, e.textures[i] != "dirtTexture");
        }
        const RasterizerState& r = effect.rasterizer;
        EXPECT_TRUE(r.solidFill && r.cull == 0 && r.depthClip && !r.scissor && !r.multisample &&
                    !r.lineAntialias && r.depthBias == 0);
        // With depth test, depth write and stencil off, a pass neither depends on nor changes what
        // the depth buffer holds.
        EXPECT_TRUE(!effect.depthStencil.depthTest && !effect.depthStencil.depthWrite &&
                    !effect.depthStencil.stencil);
        // Guards the access to the first parameter below. The matrix is expected in first place,
        // not just somewhere in the list.
        ASSERT_FALSE(effect.parameters.empty());
        EXPECT_EQ(effect.parameters[0].name, "matWorldViewProj");
        EXPECT_EQ(effect.parameters[0].semantic, "WorldViewProjection");
    }
}

TEST(BloomEffects, ParameterDefaultsAndTypesAreAsDeclared) {
    SKIP_WITHOUT_DEVICE();
    HLSLMaterialHandle bright;
    ASSERT_TRUE(bright.InitializeWithResource(170, ZarnGraphics::GlowpassModule(), u"SHADER"));
    const auto& parameters = bright.Effect()->parameters;
    // Returns a copy of the parameter. The name must be one that the effect declares, because the
    // search result is dereferenced directly.
    auto find = [&](const char* name) {
        return *std::find_if(parameters.begin(), parameters.end(),
                             [&](const auto& p) { return p.name == name; });
    };
    EXPECT_EQ(find("gTintColor").type, EffectValueType::Float4);
    EXPECT_FLOAT_EQ(find("gThreshold").value[0], 0.7f);
    // A second component exists, so this is not a single float, which is why SetFloatParameter
    // must refuse it below.
    EXPECT_FLOAT_EQ(find("gThreshold").value[1], 0.01f);
    // Setting a value of another type or an unknown name changes nothing.
    EXPECT_FALSE(bright.SetFloatParameter(u"gThreshold", 1.0f));
    EXPECT_FALSE(bright.SetFloat4Parameter(u"gMissing", 0, 0, 0, 0));
    EXPECT_FALSE(bright.SetActiveTechniqueName(u"T1"));
    // The refused name must leave the earlier choice in place rather than clear it.
    EXPECT_EQ(bright.ActiveTechniqueName(), "T0");
    HLSLMaterialHandle blur;
    ASSERT_TRUE(blur.InitializeWithResource(171, ZarnGraphics::GlowpassModule(), u"SHADER"));
    // Reached by position, so a parameter inserted ahead of it in the effect would break this
    // check.
    EXPECT_FLOAT_EQ(blur.Effect()->parameters[1].value[0], 0.01f);
}

TEST(BloomEffects, TheQuadIsTwoTrianglesOverThreeStreams) {
    SKIP_WITHOUT_DEVICE();
    const auto quad = ZarnGraphics::MakeFullScreenQuad();
    EXPECT_EQ(quad->GetPrimitiveType(), 3);
    EXPECT_EQ(quad->GetPrimitiveCount(), 2);
    // Stops here on a wrong count, as the loop indexes three streams.
    ASSERT_EQ(quad->GetStreams().size(), 3u);
    const int codes[] = {2, 258, 514};
    for (int i = 0; i < 3; ++i) {
        const auto& stream = quad->GetStreams()[static_cast<size_t>(i)];
        EXPECT_EQ(stream.streamIndex, i);
        EXPECT_EQ(stream.elementCode, codes[i]);
        EXPECT_EQ(stream.buffer.GetCount(), 4);
        EXPECT_EQ(stream.buffer.GetStride(), 12);
    }
    // Two triangles take six corners from only four vertices, so the index buffer uses two of the
    // vertices twice.
    EXPECT_EQ(quad->GetIndexBuffer().GetCount(), 6);
}

TEST(BloomModule, DescriptorAndEntryPoints) {
    ClassDesc* desc = LibClassDesc(0);
    // Ends the test on null, since the descriptor is dereferenced from here on. Index 0 is the
    // only valid one: 1 must give null, in line with a class count of 1.
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(LibClassDesc(1), nullptr);
    EXPECT_EQ(LibNumberClasses(), 1);
    EXPECT_EQ(LibVersion(), 0x69784200u);
    ASSERT_NE(LibDescription(), nullptr);
    EXPECT_EQ(WStr(desc->ClassName()), WStr(u"glowpass"));
    EXPECT_EQ(WStr(desc->Category()), WStr(u"Fragment"));
    EXPECT_EQ(desc->SuperClassID(), 0x11B0u);
    EXPECT_EQ(desc->ClassID(), Class_ID(0x62132f8f, 0xc4a67046));
    EXPECT_TRUE(desc->IsPublic());
    try {
        desc->GetFPInterface(0);
        // Reached only if the call returns. An exception of another type is not caught here, and
        // the test framework reports it as a failure.
        FAIL() << "no interface to hand out";
    } catch (const ZarnSDK::Util::OutOfRangeException& e) {
        // The text is compared in full, so any rewording of the message fails here.
        EXPECT_STREQ(e.what(), "Invalid index passed into a Zarn SDK Tab::operator[]");
    }
}

} // namespace
} // namespace bloomtest
