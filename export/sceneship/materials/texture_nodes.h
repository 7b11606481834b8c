#pragma once
// Texture nodes of material documents: image files, colour spaces and placement.

#include "platform/zarnutil/wstr.h"

#include <MaterialXCore/Document.h>

#include <string>

class Texmap;

namespace sceneship {

// Texture modes: how bitmap maps become nodes.
inline constexpr int TILED_IMAGE_MODE = 0; // "tiledimage"
inline constexpr int BITMAP_NODE_MODE = 1; // "krvl:bitmap"

// The node for a bitmap map (in the texture mode) or a normal-bump map, with its inputs filled (those
// left without value or connection are taken out again); null for any other map or mode.
MaterialX::NodePtr CreateTextureNode(Texmap* map, const MaterialX::DocumentPtr& parent,
                                     const std::string& outputType, int textureMode);

// The node of the map as a texture of the output type in the current document, made once through
// TextureNodeCache; a map that yields no node is reported once per document, whatever the types it is
// used for ("Unsupported node <name>").
MaterialX::NodePtr CachedTextureNode(Texmap* map, const MaterialX::DocumentPtr& parent,
                                     const std::string& outputType, int textureMode);

// Adds the input to the node, connected to the texture node; without one (a map of an unsupported kind)
// it is left out, since a node input binds a value or a connection.
void ConnectInput(const MaterialX::NodePtr& node, const std::string& name, const std::string& type,
                  const MaterialX::NodePtr& texture);

// Writes the values of a node that CreateTextureNode has just declared.
void FillTextureNode(Texmap* map, const MaterialX::NodePtr& node, const MaterialX::DocumentPtr& parent,
                     const std::string& outputType, int textureMode);

// "periodic" when tile is set, else "mirror" when mirror is set, else "clamp".
const char* AddressModeName(bool tile, bool mirror);

// Colour space of a colour texture by the end of its lower-cased file name: "acescg" for "acescg.exr",
// "raw" for other ".exr", ".hdr" and ".tx" files, "gamma22" for everything else.
const char* TextureColorSpace(const WStr& lowerCaseName);

// Texture-space placement of a bitmap: the value texts of "uv_offset", "uv_scale" and "rotation_angle".
struct TexturePlacement {
    std::string uvOffset;
    std::string uvScale;
    std::string rotationAngle;
    bool identity = true; // offset (0, 0), tiling (1, 1), angle 0
};

// Offsets and tilings as the host's UV generator states them, the W angle in radians. The offset is that
// of the UV (0, 1) corner moved about the centre (0.5, 0.5), folded into (-1, 1].
TexturePlacement ComputeTexturePlacement(float uOffset, float vOffset, float uTiling, float vTiling,
                                         float wAngle);

} // namespace sceneship
