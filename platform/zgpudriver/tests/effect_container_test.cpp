// The effect container: what it reads, and the clear errors for what it cannot.

#include "platform/zgpudriver/effect_container.h"
#include "platform/zgpudriver/raster_handles.h"

#include <gtest/gtest.h>

namespace {

using namespace ZarnSDK::Graphics;

// The techniques name the blocks "vs" and "ps" before these appear, so block names can only be
// checked once the whole text is read.
const char* kEffect = R"(// a comment
effect sample
parameter float4x4 matWorldViewProj semantic WorldViewProjection
parameter float3 gThreshold 0.7 0.01 0
texture source filter point address wrap mirror
rasterizer fill solid cull none depthclip on scissor off multisample off lineaa off depthbias 0
depthstencil depthtest off depthwrite off stencil off
technique Add vertex vs pixel ps blend one srcalpha add zero srcalpha add
technique Plain vertex vs pixel ps
glsl vs
void main() {}
end
glsl ps
void main() {}
end
)";

TEST(EffectContainer, ReadsDeclarationsStatesAndBlocks) {
    EffectContainer effect;
    std::string error;
    ASSERT_TRUE(ParseEffectContainer(kEffect, effect, error)) << error;
    EXPECT_EQ(effect.name, "sample");
    // ASSERT rather than EXPECT, because the lines below index into the vector.
    ASSERT_EQ(effect.parameters.size(), 2u);
    EXPECT_EQ(effect.parameters[0].semantic, "WorldViewProjection");
    // The text gives this matrix no values. Index 5 is row 1, column 1 of a 4 by 4 matrix, on the
    // diagonal in either storage order.
    EXPECT_EQ(effect.parameters[0].value[5], 1.0f); // identity by default
    EXPECT_FLOAT_EQ(effect.parameters[1].value[1], 0.01f);
    ASSERT_EQ(effect.textures.size(), 1u);
    EXPECT_FALSE(effect.textures[0].linear);
    // The first address word is for U and the second for V.
    EXPECT_EQ(effect.textures[0].addressU, kAddressWrap);
    EXPECT_EQ(effect.textures[0].addressV, kAddressMirror);
    EXPECT_FALSE(effect.depthStencil.depthTest);
    EXPECT_FALSE(effect.depthStencil.depthWrite);
    ASSERT_EQ(effect.techniques.size(), 2u);
    const BlendState& blend = effect.techniques[0].blend;
    EXPECT_TRUE(blend.enabled);
    // The blend words are source, destination and operation for colour, then the same for alpha:
    // "one srcalpha add zero srcalpha add".
    EXPECT_EQ(blend.colourDestination, BlendFactor::SrcAlpha);
    EXPECT_EQ(blend.alphaSource, BlendFactor::Zero);
    EXPECT_FALSE(effect.techniques[1].blend.enabled);
    // A block keeps the newline of each line but not its "glsl" and "end" lines.
    EXPECT_EQ(effect.blocks.at("vs"), "void main() {}\n");
}

// Each case pairs a text with a fragment its error must contain. Most of the texts also lack a
// technique, so a fault in a line has to be reported ahead of that. Lines count from 1: an
// unclosed block is reported at its opening line, a repeated one at its second opening. The last
// text is complete except that a parameter and a texture share the name "a", which shows that the
// two kinds use one set of names.
TEST(EffectContainer, MalformedTextsAnswerWithTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "no technique"},
        {"effect a\nbogus line\n", "line 2: unknown keyword \"bogus\""},
        {"parameter float3 g 1 2\n", "line 1: parameter \"g\" needs 3 values"},
        {"parameter float g nan\n", "line 1: \"nan\" is not a finite number"},
        {"parameter double g\n", "unknown parameter type"},
        {"texture t filter cubic address wrap wrap\n", "unknown filter"},
        {"texture t filter point address spiral wrap\n", "unknown address mode"},
        {"rasterizer cull sideways\n", "bad value \"sideways\" for cull"},
        {"depthstencil depthtest\n", "come in pairs"},
        {"technique T vertex vs pixel ps blend one one add\n", "a technique reads"},
        {"technique T vertex vs pixel ps\n", "names the missing block \"vs\""},
        {"glsl vs\nvoid main() {}\n", "line 1: block \"vs\" has no \"end\""},
        {"glsl vs\nend\nglsl vs\nend\n", "line 3: block \"vs\" given twice"},
        {"parameter float a\ntexture a filter point address wrap wrap\nglsl v\nend\ntechnique T vertex v "
         "pixel v\n",
         "\"a\" declared twice"},
    };
    for (const auto& [text, problem] : cases) {
        // Fresh objects for each case, so an earlier error cannot satisfy a later check.
        EffectContainer effect;
        std::string error;
        EXPECT_FALSE(ParseEffectContainer(text, effect, error)) << text;
        EXPECT_NE(error.find(problem), std::string::npos) << text << " gave: " << error;
    }
}

} // namespace
