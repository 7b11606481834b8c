#pragma once
// Wiring of texture files into host materials: which parameter of the Physical or the PBR material each
// map slot feeds.

#include "materials/surfaceload/texture_sets.h"

#include <QString>

class IParamBlock2;
class Mtl;

namespace surfaceload {

inline constexpr int kPhysicalMaterial = 0;
inline constexpr int kPbrMaterial = 1;

// A new host material of the kind, named; null when the host cannot make it. `block` receives the
// parameter block the maps go into (index 0 for Physical, 1 for PBR).
Mtl* CreateImporterMaterial(int kind, const QString& name, IParamBlock2*& block);
// One bitmap texture of the file, wired into the block by the slot.
void AssignMapToMaterial(IParamBlock2* block, bool pbrKind, const QString& path, MapSlot slot);

} // namespace surfaceload
