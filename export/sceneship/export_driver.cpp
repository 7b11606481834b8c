/*
 * Carries one export from the host's scene to the converter's output file. ExportScene fills local
 * lists by gathering the scene, prepares the solid bodies for sending, starts the converter and
 * ships the lists over a channel. The small helpers before it settle the absolute path, the
 * settings block and the gathering options for the format. The order matters: services are
 * registered before they are looked up, and the document folder is started before gathering and
 * finished after the channel is gone.
 */
#include "export/sceneship/export_driver.h"

#include "export/records/block_sender.h"
#include "export/sceneship/converter_launch.h"
#include "export/sceneship/exporters.h"
#include "export/sceneship/gltf_export_options.h"
#include "export/sceneship/materials/document_folder.h"
#include "export/sceneship/materials/document_names.h"
#include "export/sceneship/service_locator.h"
#include "export/sceneship/solid_bodies.h"
#include "export/sceneship/usage_record.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/units.h"
#include "platform/zusage/analytics.h"

#include <QString>

#include <filesystem>

namespace sceneship {

namespace {

// Ends the export's material-document folder however the export ends; the converter's end has
// normally done so already.
struct DocumentFolderScope {
    explicit DocumentFolderScope(bool used) : used(used) {
        if (used)
            StartExportDocumentFolder(QString::fromStdU16String(ConfiguredFolder(kDocumentFolderId).str()));
    }
    ~DocumentFolderScope() {
        if (used)
            FinishExportDocumentFolder(KeepTemporaryExportFiles());
    }
    DocumentFolderScope(const DocumentFolderScope&) = delete;
    DocumentFolderScope& operator=(const DocumentFolderScope&) = delete;
    // Fixed at construction, so the destructor finishes a folder exactly when the constructor
    // started one.
    bool used;
};

} // namespace

WStr AbsoluteExportPath(const WStr& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path.ToUTF8(), ec);
    // When the path cannot be made absolute it comes back as given. Otherwise dot parts are
    // folded: from /work, "../out/a.glb" becomes "/work/../out/a.glb" and then "/out/a.glb".
    return ec ? path : WStr::FromUTF8(absolute.lexically_normal().string());
}

FRW::ShippedExportSettings ExportSettingsFor(unsigned format) {
    int unit = 0;
    GetSystemUnitInfo(&unit, nullptr);
    FRW::ShippedExportSettings settings;
    // A unit code outside the range from feet to kilometers is shipped as 0.
    settings.unitCode = (unit >= UNITS_FEET && unit <= UNITS_KILOMETERS) ? unit : 0;
    settings.formatCode = static_cast<std::int32_t>(format);
    settings.uvOriginFlag = format == kGltfFormat ? 1 : 0;
    return settings;
}

GatherOptions GatherOptionsFor(unsigned format, DWORD options) {
    GatherOptions gather;
    gather.selectedOnly = (options & SCENE_EXPORT_SELECTED) ? 1 : 0;
    if (format == kGltfFormat) {
        gather.shellMaterialMode =
            QVX_GLTF_ExportOptions::GetInstance().GetShellMaterialUseBakedMtl() ? 1 : 2;
        gather.forGltf = 1;
        gather.uvOrigin = FRW::kUVOriginTopLeft;
    }
    return gather;
}

int ExportScene(const WStr& givenPath, ExpInterface* ei, Interface* ip, unsigned format, DWORD options) {
    // The converter runs in another folder: it is told where the user means.
    const WStr path = AbsoluteExportPath(givenPath);
    ServiceLocator::RegisterService(ip);
    ServiceLocator::RegisterService(ei);
    Interface* core = ServiceLocator::GetCoreInterface();
    const bool gltf = format == kGltfFormat;
    std::unique_ptr<ExportUsageRecord> usage;
    if (ZarnSDK::Analytics::IsDataCollectionActive() && gltf)
        usage = std::make_unique<ExportUsageRecord>();

    SolidBodyList solidBodies;
    FRW::ZarnNodeList nodes;
    FRW::ZarnMeshList meshes;
    std::vector<FRW::ZarnMaterialData> materials;
    FRW::TextureLibrary textureMaps;
    const FRW::ShippedExportSettings settings = ExportSettingsFor(format);
    DocumentFolderScope documents(gltf);
    {
        IScene* scene =
            ServiceLocator::GetExpInterface() ? ServiceLocator::GetExpInterface()->theScene : nullptr;
        // The constructor does the whole gathering; nothing else is called on the object. The
        // block ends its life before the filled lists are read further down.
        SceneEnumProc gathering(scene, core ? core->GetTime() : 0, solidBodies, nodes, meshes, materials,
                                textureMaps, GatherOptionsFor(format, options), usage.get());
    }
    if (gltf)
        ClearCopiedTextures();
    const std::vector<PreparedBody> bodies = PrepareSolidBodies(solidBodies, core ? core->GetTime() : 0);

    // Has to come before the launch, which takes the record over.
    if (usage)
        MarkConverterStart(*usage);
    QVXCommuChannel channel;
    FRW::SendResult shipped;
    if (LaunchConverter(channel, kConverterRelativePath, path, std::move(usage))) {
        shipped = FRW::ShipScene(
            channel.Handle(), [&] { return SendSolidBodies(bodies, channel); }, nodes, meshes, materials,
            textureMaps, settings);
        if (!shipped && core)
            core->Log()->LogEntry(SYSLOG_ERROR, 0, u"Scene export", u"%hs", shipped.error.c_str());
    }
    // Runs also when the launch failed, with the default posted value. A shipping error is only
    // logged; the return value rests on what the channel reports after this call.
    FinishShipping(channel, shipped.posted);
    return channel.Succeeded() ? 1 : 0;
}

} // namespace sceneship
