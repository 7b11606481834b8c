#pragma once
// Where the two lasting presets lie, and which of them was used last.

#include "platform/zarnutil/wstr.h"

namespace realtimeprep {

// "<folder 49>/RealTimeExporter", made when it is missing.
WStr PresetFolder();
// The preset file of the glTF export ("gltfPreset.ini") or of the KVX export ("kvxPreset.ini").
WStr PresetFile(bool gltf);

// Whether the host configuration's "LastPresetUsed" names the glTF preset; anything else (no entry
// included) names the KVX preset.
bool LastPresetUsedIsGltf();
void SetLastPresetUsed(bool gltf);

} // namespace realtimeprep
