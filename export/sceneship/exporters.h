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

class QVX_GLTF_Export : public SceneExport {
public:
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
    int DoExport(const MCHAR* name, ExpInterface* ei, Interface* i, BOOL suppressPrompts = FALSE,
                 DWORD options = 0) override;
    BOOL SupportsOptions(int ext, DWORD options) override;
};

class QVX_IGES_Export : public SceneExport {
public:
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
    int DoExport(const MCHAR* name, ExpInterface* ei, Interface* i, BOOL suppressPrompts = FALSE,
                 DWORD options = 0) override;
    BOOL SupportsOptions(int ext, DWORD options) override;
};

class QVX_GLTF_ExportClassDesc : public ClassDesc2 {
public:
    int IsPublic() override { return TRUE; }
    void* Create(BOOL loading = FALSE) override;
    const MCHAR* ClassName() override;
    const MCHAR* NonLocalizedClassName() override { return u"GLTF Export"; }
    const MCHAR* InternalName() override { return u"GLTF_Export"; }
    SClass_ID SuperClassID() override { return SCENE_EXPORT_CLASS_ID; }
    Class_ID ClassID() override { return kGltfExportClassId; }
    const MCHAR* Category() override;
    HINSTANCE HInstance() override;
};

class QVX_IGES_ExportClassDesc : public ClassDesc2 {
public:
    int IsPublic() override { return TRUE; }
    void* Create(BOOL loading = FALSE) override;
    const MCHAR* ClassName() override;
    const MCHAR* NonLocalizedClassName() override { return u"IGES Export"; }
    const MCHAR* InternalName() override { return u"IGES_Export"; }
    SClass_ID SuperClassID() override { return SCENE_EXPORT_CLASS_ID; }
    Class_ID ClassID() override { return kIgesExportClassId; }
    const MCHAR* Category() override;
    HINSTANCE HInstance() override;
};

// Made on first use; the options interface asks for the glTF descriptor at load.
QVX_GLTF_ExportClassDesc& GltfExportClassDesc();
QVX_IGES_ExportClassDesc& IgesExportClassDesc();

} // namespace sceneship
