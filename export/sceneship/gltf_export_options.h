#pragma once
// The glTF exporter's lasting choices: whether a shell material ships its baked sub-material, and the
// last export folder. Kept in section "glTF Export Options" of the host's configuration, with a JSON form
// of the flag, and published to scripts as "GLTFExportOptions".

#include "export/sceneship/sceneship_export.h"
#include "platform/zarnutil/wstr.h"

class SCENESHIP_EXPORT QVX_GLTF_ExportOptions {
public:
    // Made on first use with the defaults and what the configuration holds.
    static QVX_GLTF_ExportOptions& GetInstance();

    bool GetShellMaterialUseBakedMtl() const { return ShellMaterialUseBakedMtl; }
    void SetShellMaterialUseBakedMtl(bool use) { ShellMaterialUseBakedMtl = use; }
    WStr GetLastExportDir() const { return LastExportDir; }
    void SetLastExportDir(WStr folder) { LastExportDir = std::move(folder); }

    // False, changing nothing, when the configuration has no section of the options.
    bool LoadFromzarnINI();
    void SaveTozarnINI() const;

    // The flag as an indented JSON object.
    WStr ToJsonText() const;
    // Takes the flag from JSON text: false, changing nothing, for text that is not JSON or a member that
    // is not a JSON boolean; true for a document without the member, which changes nothing.
    bool FromJsonText(const WStr& text);
    // The JSON text written to a file, and the flag read from one; false when the file cannot be opened,
    // written or read, or for content FromJsonText refuses.
    bool ToJsonFile(const WStr& fileName) const;
    bool FromJsonFile(const WStr& fileName);

    bool ShellMaterialUseBakedMtl = true;
    WStr LastExportDir;
};

class FPInterface;

namespace sceneship {

// The published "GLTFExportOptions" interface, made on first use (the module makes it at load).
FPInterface& GltfExportOptionsInterface();

} // namespace sceneship
