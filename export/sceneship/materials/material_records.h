#pragma once
// Material records of an export: classic values for both formats, with material documents for glTF
// and map records for IGES.

#include "export/records/shipped_records.h"
#include "platform/zarnutil/wstr.h"

#include <QString>

#include <functional>
#include <unordered_map>
#include <vector>

class Mtl;

namespace sceneship {

// What the material step takes from the export's gathering.
struct MaterialRecordContext {
    bool forGltf = false;
    // The gathering's unique material names (MaterialName of its object names): a record name for a
    // material name, made valid for a document when the flag is set.
    std::function<WStr(const WStr& name, bool forDocument)> materialName;
    // Host material to the name of its record; the step enters each material it builds.
    std::unordered_map<const Mtl*, WStr>* materialNames = nullptr;
    // The texture map records of an IGES export.
    FRW::TextureLibrary* textureMaps = nullptr;
    // Map channels of the mesh the material is exported with.
    std::vector<int> mapChannels;
};

// Fills the record for one material. A glTF material gets a document in the export's folder, which the
// record names even when its write met problems; those go to the host log as warnings. A null material
// leaves the record alone.
void BuildMaterialRecord(MaterialRecordContext& gathering, Mtl* material, FRW::ZarnMaterialData& record);

// Writes one document with the map channels of its mesh; true when it was written and is valid. The
// problems met are in the translation report.
bool WriteMaterialDocument(const QString& path, Mtl* material, const std::vector<int>& channels);

// The document write proper: translate into a new document, write it, validate it.
bool WriteDocumentFile(const QString& path, Mtl* material);

// Sets field to the name of the material's map in the slot (empty when none) and makes sure the map has
// a record; the first map of a name defines its record.
void ResolveTextureMap(int slot, Mtl* material, FRW::WString& field, FRW::TextureLibrary& maps);

} // namespace sceneship
