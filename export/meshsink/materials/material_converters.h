#pragma once
// The converters that fill one glTF material from a standard_surface node, in the order the
// document conversion runs them: render settings, emission, normal map, transmission, base
// colour, metallic-roughness, clearcoat, sheen, specular, index of refraction and volume.

#include "export/meshsink/materials/material_context.h"

namespace QVX {

// Alpha mode and cut-off, occlusion, double-sidedness and the extensions the settings node asks
// for (unlit, ior, volume, specular); an alpha mode glTF does not know becomes "OPAQUE".
void ConvertRenderSettings(MaterialContext& context);

// Core metallic-roughness fields. Factors outside glTF's ranges are clamped with a warning; an
// emission stronger than 1 goes into "KHR_materials_emissive_strength".
void ConvertEmission(MaterialContext& context);
void ConvertNormalMap(MaterialContext& context);
void ConvertBaseColor(MaterialContext& context);
void ConvertMetallicRoughness(MaterialContext& context);

// Material extensions.
void ConvertTransmission(MaterialContext& context);
void ConvertClearcoat(MaterialContext& context);
void ConvertSheen(MaterialContext& context);
void ConvertSpecular(MaterialContext& context);
void ConvertIor(MaterialContext& context);
void ConvertVolume(MaterialContext& context);

} // namespace QVX
