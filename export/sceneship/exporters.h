#pragma once
// The module's two scene exporters, glTF and IGES, and their class descriptors. Both export through
// ExportScene; the glTF exporter with prompts allowed opens the real-time export dialog instead.

#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/impexp.h"

namespace sceneship {

// Format codes shipped to the converter.
inline constexpr unsigned kGltfFormat = 12;
inline constexpr unsigned kIgesFormat = 6;

inline constexpr Class_ID kGltfExportClassId(0x4bf358a0, 0x3ccd2797);
inline constexpr Class_ID kIgesExportClassId(0x3bc95280, 0x276a41f1);

// The path with "." and the extension appended when its file name (the last component) has no dot.
WStr WithDefaultExtension(const WStr& path, const MCHAR* extension);

// The script command that opens the real-time export dialog for the path; the path travels as an
// escaped script string.
WStr ExportDialogCommand(const WStr& path, DWORD options);

// What both exporters share: two extensions, resource texts and the selection option.
class ConverterExport : public SceneExport {
public:
    struct Texts {
        const MCHAR* extensions[2];
        int longText;
        int shortText;
    };
    explicit ConverterExport(const Texts& texts) : texts_(texts) {}

    int ExtCount() override { return 2; }
    const MCHAR* Ext(int n) override;
    const MCHAR* LongDesc() override;
    const MCHAR* ShortDesc() override;
    const MCHAR* AuthorName() override;
    const MCHAR* CopyrightMessage() override { return u""; }
    const MCHAR* OtherMessage1() override { return u""; }
    const MCHAR* OtherMessage2() override { return u""; }
    unsigned int Version() override { return 100; }
    void ShowAbout(HWND) override {}
    // Only the selection option, for either extension.
    BOOL SupportsOptions(int ext, DWORD options) override;

private:
    Texts texts_;
};

class QVX_GLTF_Export : public ConverterExport {
public:
    QVX_GLTF_Export();
    int DoExport(const MCHAR* name, ExpInterface* ei, Interface* i, BOOL suppressPrompts = FALSE,
                 DWORD options = 0) override;
};

class QVX_IGES_Export : public ConverterExport {
public:
    QVX_IGES_Export();
    int DoExport(const MCHAR* name, ExpInterface* ei, Interface* i, BOOL suppressPrompts = FALSE,
                 DWORD options = 0) override;
};

// What both descriptors share: names, ids and the module's category.
class ConverterExportClassDesc : public ClassDesc2 {
public:
    struct Identity {
        const MCHAR* className;
        const MCHAR* internalName;
        int localizedNameText;
        Class_ID id;
    };
    explicit ConverterExportClassDesc(const Identity& identity) : identity_(identity) {}

    int IsPublic() override { return TRUE; }
    const MCHAR* ClassName() override;
    const MCHAR* NonLocalizedClassName() override { return identity_.className; }
    const MCHAR* InternalName() override { return identity_.internalName; }
    SClass_ID SuperClassID() override { return SCENE_EXPORT_CLASS_ID; }
    Class_ID ClassID() override { return identity_.id; }
    const MCHAR* Category() override;
    HINSTANCE HInstance() override;

private:
    Identity identity_;
};

class QVX_GLTF_ExportClassDesc : public ConverterExportClassDesc {
public:
    QVX_GLTF_ExportClassDesc();
    void* Create(BOOL loading = FALSE) override;
};

class QVX_IGES_ExportClassDesc : public ConverterExportClassDesc {
public:
    QVX_IGES_ExportClassDesc();
    void* Create(BOOL loading = FALSE) override;
};

// Made on first use; the options interface asks for the glTF descriptor at load.
QVX_GLTF_ExportClassDesc& GltfExportClassDesc();
QVX_IGES_ExportClassDesc& IgesExportClassDesc();

} // namespace sceneship
