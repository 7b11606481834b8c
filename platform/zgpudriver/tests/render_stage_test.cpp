// Textures, targets and one stage draw on the real device: sizes and formats it refuses, pixels kept
// top row first, and a texture's own sampler overriding the effect's.

#include "platform/zgpudriver/display_manager.h"
#include "platform/zgpudriver/render_stage.h"
#include "platform/zreducer/simple_render_geometry.h"
#include "platform/zresources/module_resources.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace ZarnSDK::Graphics;

// Only the address is used: it goes to ModuleResourceSet, whose Module() the material is then
// loaded from.
const int kAnchor = 0;

// Copies "source" sampled at uv shifted by gShift, point filtered, mirror addressing.
const char* kShiftEffect = R"(effect shift
parameter float4x4 matWorldViewProj semantic WorldViewProjection
parameter float gShift 0
texture source filter point address mirror mirror
depthstencil depthtest off depthwrite off stencil off
technique T vertex vs pixel ps
glsl vs
in vec3 inPosition;
in vec3 inTexCoord;
out vec2 uv;
void main() { gl_Position = matWorldViewProj * vec4(inPosition, 1.0); uv = inTexCoord.xy; }
end
glsl ps
in vec2 uv;
out vec4 colour;
void main() { colour = texture(source, uv + vec2(gShift, 0.0)); }
end
)";

bool Ready() {
    return GetIDisplayManager()->EnsureDevice();
}

// Two triangles that fill clip space from -1 to 1. The vertices run top left, top right, bottom
// left, bottom right, and v is 0 along the top edge to match images stored top row first.
std::shared_ptr<SimpleRenderGeometry> Quad() {
    const float positions[] = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0};
    const float uvs[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    const unsigned short indices[] = {0, 2, 1, 2, 3, 1};
    auto quad = std::make_shared<SimpleRenderGeometry>();
    quad->SetPrimitiveCount(2);
    VertexBufferHandle p, t;
    // 12 bytes are three 4-byte floats. The texture coordinates carry an unused third value
    // because the stage reads three floats from every stream.
    EXPECT_TRUE(p.Initialize(12, 4, positions));
    EXPECT_TRUE(t.Initialize(12, 4, uvs));
    quad->AddVertexBuffer(0, VertexStreamCode(kVertexFieldPosition, kVertexFieldFloat3), p);
    quad->AddVertexBuffer(2, VertexStreamCode(kVertexFieldTexture, kVertexFieldFloat3), t);
    IndexBufferHandle i;
    EXPECT_TRUE(i.Initialize(6, indices));
    quad->SetIndexBuffer(i);
    return quad;
}

TEST(Textures, RefusedSizesFormatsAndFiles) {
    if (!Ready())
        GTEST_SKIP() << "no OpenGL 3.3";
    TextureHandle texture;
    EXPECT_FALSE(
        texture.Initialize(kTextureType2D, 0, 4, 0, 0, 1, kR8G8B8A8_UNORM, kResourceUsageRenderTarget));
    // 1 << 20 is 1,048,576 rows, meant to lie above the device's size limit.
    EXPECT_FALSE(
        texture.Initialize(kTextureType2D, 4, 1 << 20, 0, 0, 1, kR8G8B8A8_UNORM, kResourceUsageRenderTarget));
    EXPECT_FALSE(
        texture.Initialize(kTextureType2D, 4, 4, 0, 0, 1, kUnknownFormat, kResourceUsageRenderTarget));
    EXPECT_FALSE(texture.Initialize(1, 4, 4, 0, 0, 1, kR8G8B8A8_UNORM, kResourceUsageRenderTarget));
    // None of the refused calls may leave a half-made texture behind.
    EXPECT_FALSE(texture.IsValid());
    EXPECT_FALSE(texture.GetSubTarget(0).IsValid());
    ASSERT_TRUE(
        texture.Initialize(kTextureType2D, 3, 5, 0, 0, 1, kR16G16B16A16_FLOAT, kResourceUsageRenderTarget));
    EXPECT_EQ(texture.GetWidth(), 3);
    EXPECT_EQ(texture.GetFormat(), kR16G16B16A16_FLOAT);
    EXPECT_TRUE(texture.GetSubTarget(0).IsValid());
    // The texture has one drawable surface, at index 0.
    EXPECT_FALSE(texture.GetSubTarget(1).IsValid());
    EXPECT_FALSE(texture.Initialize(u"/nonexistent/dirt.png"));
    EXPECT_NE(TextureHandle::LastLoadProblem().find("cannot be opened"), std::string::npos);
    EXPECT_FALSE(texture.Initialize(u""));
}

TEST(RenderStage, DrawsUprightAndTheTexturesSamplerOverridesTheEffects) {
    if (!Ready())
        GTEST_SKIP() << "no OpenGL 3.3";
    const ZarnSDK::ModuleResourceSet resources(&kAnchor, u"SHADER", {{1, kShiftEffect}});
    HLSLMaterialHandle material;
    ASSERT_TRUE(material.InitializeWithResource(1, resources.Module(), u"SHADER")) << material.LoadProblem();
    EXPECT_EQ(material.TechniqueLog(0), "");
    HLSLMaterialHandle missing;
    EXPECT_FALSE(missing.InitializeWithResource(2, resources.Module(), u"SHADER"));
    EXPECT_NE(missing.LoadProblem().find("not in the module"), std::string::npos);

    // A 4 by 2 source: value = column / 4 in red, row in green.
    TextureHandle source;
    // Quarters and small whole numbers are exact in 32-bit floats, so the pixels can be compared
    // with EXPECT_EQ.
    ASSERT_TRUE(
        source.Initialize(kTextureType2D, 4, 2, 0, 0, 1, kR32G32B32A32_FLOAT, kResourceUsageRenderTarget));
    std::vector<float> pixels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            pixels.insert(pixels.end(), {x / 4.0f, static_cast<float>(y), 0, 1});
    ASSERT_TRUE(WriteRasterPixels(source, pixels));
    TargetHandle target;
    // The same size as the source, so without a shift each pixel centre falls on a texel centre.
    ASSERT_TRUE(target.Initialize(4, 2, kR32G32B32A32_FLOAT));

    GeometryRenderItemHandle item;
    ASSERT_TRUE(item.Initialize(Quad()));
    // Must equal the stage's group set below, or Run would skip the item and still succeed.
    item.SetVisibilityGroup(1);
    RenderNodeHandle node;
    node.Initialize();
    node.AddRenderItem(item);
    RenderWorldHandle world;
    world.Initialize();
    world.AddNode(node);
    // Needed before Run: the stage reads the updated list, which is empty until now.
    world.UpdateNodes();
    CustomRenderStageHandle stage;
    stage.Initialize();
    stage.SetCamera(ICamera::Create());
    stage.SetRenderWorld(world);
    stage.SetVisibilityGroup(1);
    stage.SetRenderTarget(target);
    stage.SetViewport(0, 0, 4, 2);
    stage.SetOverrideMaterial(material);
    // Set after the stage received the material; the stage shares it, so the change still reaches
    // the draw.
    ASSERT_TRUE(material.SetTextureParameter(u"source", source));

    // Draws with the given shift and returns the top row's red values times 4, which turns them
    // back into source column numbers. The quad covers the whole target, so no clear is needed
    // between draws.
    auto redColumns = [&](float shift) {
        EXPECT_TRUE(material.SetFloatParameter(u"gShift", shift));
        EXPECT_TRUE(stage.Run());
        std::vector<float> out;
        EXPECT_TRUE(ReadRasterPixels(target, out));
        EXPECT_EQ(out[1], 0.0f) << "top row first";
        // A row is 4 pixels of 4 floats, so index 17 is the green of the second row's first pixel.
        EXPECT_EQ(out[4 * 4 + 1], 1.0f);
        std::vector<float> red;
        for (int x = 0; x < 4; ++x)
            red.push_back(out[static_cast<size_t>(x) * 4] * 4);
        return red;
    };
    // Pixel centres sample u = 0.125, 0.375, 0.625 and 0.875, which are columns 0 to 3. A shift of
    // 0.5 moves them to 0.625, 0.875, 1.125 and 1.375; mirroring folds the last two back to 0.875
    // and 0.625, giving 2, 3, 3, 2.
    EXPECT_EQ(redColumns(0.0f), (std::vector<float>{0, 1, 2, 3}));
    // Two columns to the right: the effect's mirror addressing folds at the edge...
    EXPECT_EQ(redColumns(0.5f), (std::vector<float>{2, 3, 3, 2}));
    // ...and the texture's own wrap addressing, when it overrides the effect's, repeats.
    source.GetClientTexture()->SetAddressModeU(kAddressWrap);
    // The address mode replaces the effect's only with this flag on. The material sees the change
    // without setting the texture again.
    source.GetClientTexture()->SetOverrideSamplerState(true);
    // Wrapping takes 1.125 and 1.375 to 0.125 and 0.375, which are columns 0 and 1.
    EXPECT_EQ(redColumns(0.5f), (std::vector<float>{2, 3, 0, 1}));
    // Nothing drawn without a material or a target.
    CustomRenderStageHandle empty;
    // Initialized, so the refusal comes from the missing handles and not from an empty stage.
    empty.Initialize();
    EXPECT_FALSE(empty.Run());
}

} // namespace
