#pragma once
// The viewport's effect container: one text holding an effect's parameters, textures with their
// samplers, render states, techniques and GLSL 330 sources. Line by line:
//
//   effect NAME
//   parameter float|float2|float3|float4|float4x4 NAME [VALUES...] [semantic SEMANTIC]
//   texture NAME filter linear|point address wrap|clamp|mirror|border wrap|clamp|mirror|border
//   rasterizer fill solid|wireframe cull none|front|back depthclip on|off scissor on|off
//              multisample on|off lineaa on|off depthbias N
//   depthstencil depthtest on|off depthwrite on|off stencil on|off
//   technique NAME vertex BLOCK pixel BLOCK [blend SRC DST OP SRCALPHA DSTALPHA OPALPHA]
//   glsl BLOCK            (source lines up to a line "end"; a block "common" precedes every stage)
//
// Blank lines and lines starting with "//" outside blocks are skipped. Parameters and textures become
// uniforms that the driver declares; the blocks do not declare them again.

#include "platform/zgpudriver/zgpudriver_export.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ZarnSDK::Graphics {

enum class EffectValueType { Float, Float2, Float3, Float4, Float4x4 };
enum class BlendFactor { Zero, One, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha };
enum class BlendOp { Add, Subtract, ReverseSubtract, Min, Max };

struct EffectParameter {
    std::string name;
    EffectValueType type = EffectValueType::Float;
    std::array<float, 16> value{};
    std::string semantic;
};

struct EffectTexture {
    std::string name;
    bool linear = true;
    int addressU = 0; // AddressMode
    int addressV = 0;
};

struct RasterizerState {
    bool solidFill = true;
    int cull = 0; // 0 none, 1 front, 2 back
    bool depthClip = true;
    bool scissor = false;
    bool multisample = false;
    bool lineAntialias = false;
    int depthBias = 0;
};

struct DepthStencilState {
    bool depthTest = true;
    bool depthWrite = true;
    bool stencil = false;
};

struct BlendState {
    bool enabled = false;
    BlendFactor colourSource = BlendFactor::One, colourDestination = BlendFactor::Zero;
    BlendOp colourOp = BlendOp::Add;
    BlendFactor alphaSource = BlendFactor::One, alphaDestination = BlendFactor::Zero;
    BlendOp alphaOp = BlendOp::Add;
};

struct EffectTechnique {
    std::string name;
    std::string vertexBlock;
    std::string pixelBlock;
    BlendState blend;
};

struct EffectContainer {
    std::string name;
    std::vector<EffectParameter> parameters;
    std::vector<EffectTexture> textures;
    RasterizerState rasterizer;
    DepthStencilState depthStencil;
    std::vector<EffectTechnique> techniques;
    std::map<std::string, std::string> blocks;
};

// False with "line N: problem" for anything malformed: unknown keywords or values, a missing block,
// a duplicate name, an unterminated block, non-finite values, no technique.
ZGPUDRIVER_EXPORT bool ParseEffectContainer(std::string_view text, EffectContainer& effect,
                                            std::string& error);

ZGPUDRIVER_EXPORT int ValueCount(EffectValueType type);

} // namespace ZarnSDK::Graphics
