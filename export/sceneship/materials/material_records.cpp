/*
 * Fills the record of one host material: its name, its classic colours and values, and then either
 * a MaterialX document or texture map records. BuildMaterialRecord chooses between the two; the
 * document way runs through BuildDocument, WriteMaterialDocument and WriteDocumentFile, which
 * translates into a new document and saves it. Map channels travel to the translation, and
 * problems travel back, through the shared TranslationState. The channels must therefore be set
 * before the write, and the report read straight after it.
 */
#include "export/sceneship/materials/material_records.h"

#include "export/sceneship/materials/document_file.h"
#include "export/sceneship/materials/document_folder.h"
#include "export/sceneship/materials/material_translation.h"
#include "export/sceneship/materials/translation_state.h"
#include "platform/zassets/fileresolution.h"
#include "platform/zbitmaps/bitmap.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/mtl.h"

#include <MaterialXCore/Util.h>

namespace sceneship {

namespace {

// Gives the material its name back however the document step ends.
class NameRestorer {
public:
    // The name passed in is the one to put back at the end of the scope, not the one the material
    // carries meanwhile.
    NameRestorer(Mtl* material, WStr name) : material_(material), name_(std::move(name)) {}
    ~NameRestorer() { material_->SetName(name_); }
    NameRestorer(const NameRestorer&) = delete;
    NameRestorer& operator=(const NameRestorer&) = delete;

private:
    Mtl* material_;
    WStr name_;
};

void LogDocumentProblem(const WStr& material, const std::string& problem) {
    GetCOREInterface()->Log()->LogEntry(SYSLOG_WARN, 0, u"glTF export", u"Material %s: %hs", material.data(),
                                        problem.c_str());
}

// Leaves the fourth component as it was; FillClassicValues uses that of selfIllumColor for the
// self-illumination amount.
void SetColor(std::array<float, 4>& field, const Color& c) {
    field[0] = c.r;
    field[1] = c.g;
    field[2] = c.b;
}

void BuildDocument(const MaterialRecordContext& gathering, Mtl* material, const WStr& hostName,
                   const WStr& name, FRW::ZarnMaterialData& record) {
    const QString folder = ExportDocumentFolder();
    const std::string fileName = name.ToUTF8();
    // The record name names the file: it must stay inside the folder.
    if (folder.isEmpty() || fileName.empty() || !MaterialX::isValidName(fileName)) {
        LogDocumentProblem(name, "no material document could be written");
        return;
    }
    // Folder and file name are joined without a separator, so the folder text has to end in one:
    // "out/" and "Steel" give "out/Steel.mtlx".
    const QString path = folder + QString::fromStdString(fileName) + QLatin1String(".mtlx");
    {
        // The translation names its elements after the material's host name.
        NameRestorer restore(material, hostName);
        // The translator takes its name from the material, not from an argument. The restorer is
        // built before this call so that leaving the scope by an exception also brings the host
        // name back.
        material->SetName(name);
        WriteMaterialDocument(path, material, gathering.mapChannels);
    }
    // The record names the document whatever its write met: the problems are warnings in the host log,
    // and the converter reports a document it cannot read.
    record.materialDocumentPath = path.toStdU16String();
    const std::string& report = TranslationState().TranslationReport;
    if (!report.empty())
        LogDocumentProblem(name, report);
}

// The classic colours and values, which a material without a translation shows by in either format.
void FillClassicValues(Mtl* material, FRW::ZarnMaterialData& record) {
    SetColor(record.diffuseColor, material->GetDiffuse(0, FALSE));
    SetColor(record.ambientColor, material->GetAmbient(0, FALSE));
    // With the colour switched off, both the colour and the amount in the record keep what they
    // held before.
    if (material->GetSelfIllumColorOn(0, FALSE)) {
        SetColor(record.selfIllumColor, material->GetSelfIllumColor(0, FALSE));
        record.selfIllumColor[3] = material->GetSelfIllum(0, FALSE);
    }
    SetColor(record.specularColor, material->GetSpecular(0, FALSE));
    record.shininess = material->GetShininess(0, FALSE);
    record.transparency = material->GetXParency(0, FALSE);
}

// The slots share one library, so a map used in two of them gets a single record and both fields
// hold its name.
void FillClassicMaps(Mtl* material, FRW::ZarnMaterialData& record, FRW::TextureLibrary& maps) {
    ResolveTextureMap(0, material, record.ambientMap, maps);
    ResolveTextureMap(8, material, record.bumpMap, maps);
    ResolveTextureMap(6, material, record.opacityMap, maps);
    ResolveTextureMap(1, material, record.diffuseMap, maps);
    ResolveTextureMap(5, material, record.selfIllumMap, maps);
    ResolveTextureMap(4, material, record.specularLevelMap, maps);
}

} // namespace

void BuildMaterialRecord(MaterialRecordContext& gathering, Mtl* material, FRW::ZarnMaterialData& record) {
    if (!material)
        return;
    const WStr hostName = material->GetName();
    const WStr name =
        gathering.materialName(hostName.isNull() ? WStr(u"Material") : hostName, gathering.forGltf);
    record.name = name.str();
    if (gathering.materialNames)
        (*gathering.materialNames)[material] = name;
    record.descriptiveName = material->GetFullName(true).str();
    FillClassicValues(material, record);
    if (gathering.forGltf)
        BuildDocument(gathering, material, hostName, name, record);
    else if (gathering.textureMaps)
        FillClassicMaps(material, record, *gathering.textureMaps);
}

bool WriteMaterialDocument(const QString& path, Mtl* material, const std::vector<int>& channels) {
    // Overwrites what an earlier material may have left: the translator clears the channels at its
    // end, but returns before that for a null material or an unsupported class.
    TranslationState().MaterialMapChannels = channels;
    return WriteDocumentFile(path, material);
}

bool WriteDocumentFile(const QString& path, Mtl* material) {
    // Has to come before the translation, which reads shared state such as the document folder and
    // the node cache and is not given the path itself.
    BeginMaterialDocument(path);
    MaterialX::DocumentPtr document = MaterialX::createDocument();
    TranslateMaterialToDocument(material, document);
    return SaveMaterialDocument(document, path);
}

void ResolveTextureMap(int slot, Mtl* material, FRW::WString& field, FRW::TextureLibrary& maps) {
    field.clear();
    // A slot past the material's count is treated like an empty one: slot 8 of a material with
    // three maps leaves the field empty.
    Texmap* map = slot < material->NumSubTexmaps() ? material->GetSubTexmap(slot) : nullptr;
    if (!map)
        return;
    field = map->GetName().str();
    // Records are keyed by name alone, so a second map with the same name refers to the first
    // one's record.
    if (maps.count(field))
        return;
    FRW::QVXTextureMapData texture;
    texture.name = field;
    texture.descriptiveName = map->GetFullName(false).str();
    // Maps other than bitmaps still get a record, with names but no image path or placement.
    auto* bitmap = map->ClassID() == BMTEX_CLASS_ID ? dynamic_cast<BitmapTex*>(map) : nullptr;
    if (bitmap) {
        WStr path = bitmap->GetMapName();
        if (IFileResolutionManager::GetInstance()->GetFullFilePath(
                path, ZarnSDK::AssetManagement::kBitmapAsset, false))
            texture.imagePath = path.str();
        if (StdUVGen* gen = bitmap->GetUVGen()) {
            texture.offsetU = gen->GetUOffs(0);
            texture.offsetV = gen->GetVOffs(0);
            texture.tilingU = gen->GetUScl(1);
            texture.tilingV = gen->GetVScl(1);
            const int tiling = gen->GetTextureTiling();
            // Each direction is decided by its own flag: with only U_MIRROR set, U mirrors and V
            // tiles.
            texture.wrapU = (tiling & U_MIRROR) ? FRW::kWrapMirror : FRW::kWrapTile;
            texture.wrapV = (tiling & V_MIRROR) ? FRW::kWrapMirror : FRW::kWrapTile;
        }
    }
    maps.emplace(field, texture);
}

} // namespace sceneship
