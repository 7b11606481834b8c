/*
 * Turns host texture maps into MaterialX nodes. CachedTextureNode looks the map and output type up
 * in the shared state and calls CreateTextureNode on a miss, which declares the inputs and has
 * FillTextureNode set their values; a normal-bump map leads from there back to CachedTextureNode
 * for its sub-map. The fill steps fetch most inputs by name without a null check, so the names
 * declared and the names filled must stay in step. MaterialMapChannels has to be set before a
 * bitmap is filled, as "uv_index" is looked up in it.
 */
#include "export/sceneship/materials/texture_nodes.h"

#include "export/sceneship/materials/document_names.h"
#include "export/sceneship/materials/parameter_values.h"
#include "export/sceneship/materials/translation_state.h"
#include "platform/zassets/fileresolution.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zbitmaps/bitmap.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/mtl.h"

#include <MaterialXCore/Value.h>

#include <algorithm>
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
    // Tested before ".exr", which such a name also ends with; the other way round it would come
    // out as "raw".
    if (lowerCaseName.EndsWith(u"acescg.exr"))
        return "acescg";
    if (lowerCaseName.EndsWith(u".exr") || lowerCaseName.EndsWith(u".hdr") || lowerCaseName.EndsWith(u".tx"))
        return "raw";
    return "gamma22";
}

// For example, offsets 0, tilings 2 and angle 0 take the corner to (-0.5, 0.5), scale it to (-1,
// 1) and move it back to (-0.5, 1.5). Both negated remainders are then 0.5, so "uv_offset" is
// (0.5, 0.5).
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
    // fmod keeps the sign of its first argument, so whole tiles drop out and each part stays
    // strictly between -1 and 1. The v part is measured from 1 downwards, hence 1 - qy.
    placement.uvOffset = pairText(-std::fmod(qx, 1.0f), -std::fmod(1.0f - qy, 1.0f));
    placement.uvScale = pairText(uTiling, vTiling);
    // Radians to degrees: 1.5708 becomes about 90.
    placement.rotationAngle = MaterialX::toValueString(wAngle * 57.29578f);
    // Judged by the arguments, not by the texts: a u offset of 1 folds to an offset of 0 but still
    // counts as a placement.
    placement.identity = uOffset == 0 && vOffset == 0 && uTiling == 1 && vTiling == 1 && wAngle == 0;
    return placement;
}

namespace {

// Sets the file before it looks at the UV generator, so a bitmap with another kind of generator
// still names its image. Its placement inputs then stay without value, and CreateTextureNode drops
// them.
void FillBitmapNode(BitmapTex* bitmap, const MaterialX::NodePtr& node, const std::string& outputType,
                    int textureMode) {
    MaterialX::InputPtr file = node->getInput("file");
    if (!file)
        return;
    WStr name = bitmap->GetMapName();
    // The lookup works on a copy, so when it fails or gives an empty path the map's own name is
    // kept.
    WStr resolved = name;
    if (IFileResolutionManager::GetInstance()->GetFullFilePath(
            resolved, ZarnSDK::AssetManagement::kBitmapAsset, false) &&
        !resolved.isNull())
        name = resolved;
    if (outputType == "color3") {
        // The suffix test ignores case; the path itself keeps it, since letter case tells files apart.
        WStr lower = name;
        lower.toLower();
        file->setColorSpace(TextureColorSpace(lower));
    }
    std::string path = name.ToUTF8();
    CopyTextureToMaterialFolder(path);
    file->setValueString(path);

    auto* gen = dynamic_cast<StdUVGen*>(bitmap->GetTheUVGen());
    if (!gen)
        return;
    // This mode declares only "uvtiling" and "file"; fetching a placement input here would give
    // null, so offset, angle and wrapping are not written.
    if (textureMode == TILED_IMAGE_MODE) {
        node->getInput("uvtiling")->setValueString(pairText(gen->GetUScl(0), gen->GetVScl(0)));
        return;
    }
    const TexturePlacement placement = ComputeTexturePlacement(
        gen->GetUOffs(0), gen->GetVOffs(0), gen->GetUScl(0), gen->GetVScl(0), gen->GetWAng(0));
    MaterialTranslationState& state = TranslationState();
    // Set but not cleared here, so one placed bitmap marks the material whatever bitmaps come
    // after it.
    if (!placement.identity)
        state.TextureTransformUsed = true;
    node->getInput("uv_offset")->setValueString(placement.uvOffset);
    node->getInput("uv_scale")->setValueString(placement.uvScale);
    node->getInput("rotation_angle")->setValueString(placement.rotationAngle);
    const int tiling = gen->GetTextureTiling();
    node->getInput("uaddressmode")->setValueString(AddressModeName(tiling & U_WRAP, tiling & U_MIRROR));
    node->getInput("vaddressmode")->setValueString(AddressModeName(tiling & V_WRAP, tiling & V_MIRROR));
    // With channels {1, 3}, a generator on channel 3 gets index 1. A channel the mesh lacks falls
    // back to index 0.
    const std::vector<int>& channels = state.MaterialMapChannels;
    auto it = std::find(channels.begin(), channels.end(), gen->GetMapChannel());
    node->getInput("uv_index")
        ->setValueString(std::to_string(it == channels.end() ? 0 : it - channels.begin()));
}

void FillNormalBumpNode(Texmap* map, const MaterialX::NodePtr& node, const MaterialX::DocumentPtr& parent,
                        int textureMode) {
    IParamBlock2* block = map->GetParamBlock(0);
    const TimeValue now = GetCOREInterface()->GetTime();
    // Without a sub-map neither "scale" nor "in" is set, so both are taken out again and the node
    // stays without inputs.
    Texmap* normal = ParameterMap(block, u"normal_map", now);
    if (!normal)
        return;

    MaterialX::NodePtr texture = CachedTextureNode(normal, parent, "vector3", textureMode);
    node->getInput("scale")->setValueString(
        MaterialX::toValueString(ParameterFloat(block, u"mult_spin", 1.0f, now)));
    node->setConnectedNode("in", texture);
}

} // namespace

void ConnectInput(const MaterialX::NodePtr& node, const std::string& name, const std::string& type,
                  const MaterialX::NodePtr& texture) {
    if (texture)
        node->addInput(name, type)->setConnectedNode(texture);
}

MaterialX::NodePtr CachedTextureNode(Texmap* map, const MaterialX::DocumentPtr& parent,
                                     const std::string& outputType, int textureMode) {
    // The entry is made before the node, so that maps that refer to each other end.
    MaterialTranslationState& state = TranslationState();
    // Entries are ordered by map first and type second, so the smallest key of this map finds its
    // first entry, whatever the type. This has to be asked before try_emplace, which adds an entry
    // for the map itself.
    const auto first = state.TextureNodeCache.lower_bound({map, std::string()});
    const bool seen = first != state.TextureNodeCache.end() && first->first.first == map;
    auto [it, fresh] = state.TextureNodeCache.try_emplace({map, outputType}, nullptr);
    // A hit can be null: the map gave no node, or its node is still being made further up the call
    // chain. ConnectInput leaves the input out in both cases.
    if (!fresh)
        return it->second;
    MaterialX::NodePtr texture = CreateTextureNode(map, parent, outputType, textureMode);
    // A map first used as "color3" is reported then; a later use as "float" finds that entry, so
    // seen is true and no second line is written.
    if (!texture && !seen)
        state.TranslationReport += "Unsupported node " + map->GetName().ToUTF8() + "\n";
    state.TextureNodeCache[{map, outputType}] = texture;
    return texture;
}

// An unsupported map or mode returns before AddNamedNode is called, so no stray node is left in
// the document. A null map fails both kind tests and ends in the last branch.
MaterialX::NodePtr CreateTextureNode(Texmap* map, const MaterialX::DocumentPtr& parent,
                                     const std::string& outputType, int textureMode) {
    MaterialX::NodePtr node;
    if (dynamic_cast<BitmapTex*>(map)) {
        if (textureMode == TILED_IMAGE_MODE) {
            node = AddNamedNode(parent, "tiledimage", "Map", outputType);
            node->addInput("uvtiling", "vector2");
            node->addInput("file", "filename");
        } else if (textureMode == BITMAP_NODE_MODE) {
            node = AddNamedNode(parent, "krvl:bitmap", "Map", outputType);
            node->addInput("file", "filename");
            node->addInput("uv_index", "integer");
            node->addInput("uaddressmode", "string");
            node->addInput("vaddressmode", "string");
            node->addInput("uv_offset", "vector2");
            node->addInput("uv_scale", "vector2");
            node->addInput("rotation_angle", "float");
        } else {
            return nullptr;
        }
    } else if (map && map->ClassID() == GNORMAL_CLASS_ID) {
        node = AddNamedNode(parent, "normalmap", "NormalBump", "vector3");
        node->addInput("in", "vector3");
        node->addInput("scale", "float");
    } else {
        return nullptr;
    }
    // The inputs must be declared by now, as they are fetched by name. The clean-up loop can
    // remove inputs while it runs because getInputs returns a list of its own.
    FillTextureNode(map, node, parent, outputType, textureMode);
    // What stayed without value or connection (a generator without placement, a normal-bump map
    // without its sub-map) says nothing, and a node input must bind something.
    for (const MaterialX::InputPtr& input : node->getInputs())
        if (!input->hasValue() && !input->hasNodeName())
            node->removeInput(input->getName());
    return node;
}

// Tests the same two kinds as CreateTextureNode; a kind added there needs a branch here, or its
// inputs stay empty and are removed.
void FillTextureNode(Texmap* map, const MaterialX::NodePtr& node, const MaterialX::DocumentPtr& parent,
                     const std::string& outputType, int textureMode) {
    if (auto* bitmap = dynamic_cast<BitmapTex*>(map))
        FillBitmapNode(bitmap, node, outputType, textureMode);
    else if (map && map->ClassID() == GNORMAL_CLASS_ID)
        FillNormalBumpNode(map, node, parent, textureMode);
}

} // namespace sceneship
