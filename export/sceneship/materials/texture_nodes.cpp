#include "export/sceneship/materials/texture_nodes.h"

#include <MaterialXCore/Value.h>

#include <cmath>

namespace sceneship {

namespace {

std::string pairText(float a, float b) {
    return MaterialX::toValueString(a) + "," + MaterialX::toValueString(b);
}

} // namespace

const char* AddressModeName(bool tile, bool mirror) {
    if (tile)
        return "periodic";
    return mirror ? "mirror" : "clamp";
}

const char* TextureColorSpace(const WStr& lowerCaseName) {
    if (lowerCaseName.EndsWith(u"acescg.exr"))
        return "acescg";
    if (lowerCaseName.EndsWith(u".exr") || lowerCaseName.EndsWith(u".hdr") || lowerCaseName.EndsWith(u".tx"))
        return "raw";
    return "gamma22";
}

TexturePlacement ComputeTexturePlacement(float uOffset, float vOffset, float uTiling, float vTiling,
                                         float wAngle) {
    // The corner (0, 1) moved by -(centre + offset), scaled by the tiling, rotated about Z by the angle
    // (row vectors) and moved back by the centre.
    const float dx = -0.5f - uOffset;
    const float dy = 0.5f - vOffset;
    const float ex = dx * uTiling;
    const float ey = dy * vTiling;
    const float c = std::cos(wAngle);
    const float s = std::sin(wAngle);
    const float qx = ex * c - ey * s + 0.5f;
    const float qy = ex * s + ey * c + 0.5f;

    TexturePlacement placement;
    placement.uvOffset = pairText(-std::fmod(qx, 1.0f), -std::fmod(1.0f - qy, 1.0f));
    placement.uvScale = pairText(uTiling, vTiling);
    placement.rotationAngle = MaterialX::toValueString(wAngle * 57.29578f);
    placement.identity = uOffset == 0 && vOffset == 0 && uTiling == 1 && vTiling == 1 && wAngle == 0;
    return placement;
}

} // namespace sceneship
