#pragma once
// The scene-cache exporter: the host's export entry for ".abc" files, and its class descriptor.

#include "cachewrite/archive_writer.h"
#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/fpvalue.h"
#include "platform/zkernel/impexp.h"

#include <memory>
#include <string>

namespace cachewrite {

inline constexpr Class_ID kAlembicExportClassID(0x17227587, 0x4f9d03fb);

class ZarnAlembicExport : public SceneExport {
public:
    ~ZarnAlembicExport() override;

    int ExtCount() override { return 1; }
    const MCHAR* Ext(int) override { return u"abc"; }
    const MCHAR* LongDesc() override { return u"Alembic Cache File"; }
    const MCHAR* ShortDesc() override { return u"Alembic"; }
    const MCHAR* AuthorName() override { return u""; }
    const MCHAR* CopyrightMessage() override { return u""; }
    const MCHAR* OtherMessage1() override { return u""; }
    const MCHAR* OtherMessage2() override { return u""; }
    unsigned int Version() override { return 99; }
    void ShowAbout(HWND) override {}
    // 1 written, 2 the dialog was cancelled, 0 anything else went wrong (shown to the user unless
    // prompts are suppressed, and written to the host log then).
    int DoExport(const MCHAR* name, ExpInterface* ei, Interface* i, BOOL suppressPrompts = FALSE,
                 DWORD options = 0) override;
    BOOL SupportsOptions(int ext, DWORD options) override;

    // One run with the options as they stand: false, with the failure shown, when nothing was written.
    bool RunExport();

private:
    // Shows (or, with prompts suppressed, logs) one failure of this export.
    void ReportFailure(int captionId, const WStr& text);

    Interface* core_ = nullptr;
    bool suppressPrompts_ = false;
    std::unique_ptr<ZarnAlembicArchive> archive_;
};

class ZarnAlembicExportClassDesc : public ClassDesc2 {
public:
    int IsPublic() override { return 1; }
    void* Create(BOOL loading = FALSE) override;
    const MCHAR* ClassName() override { return u"Alembic Export"; }
    const MCHAR* NonLocalizedClassName() override { return u"Alembic Export"; }
    const MCHAR* InternalName() override { return u"AlembicExport"; }
    SClass_ID SuperClassID() override { return SCENE_EXPORT_CLASS_ID; }
    Class_ID ClassID() override { return kAlembicExportClassID; }
    const MCHAR* Category() override { return u"Scene Export"; }
    HINSTANCE HInstance() override;
};

ZarnAlembicExportClassDesc& ExportClassDesc();

// Runs script text in the host's engine; a failure is logged and the result is then empty.
FPValue ExecuteScriptString(const MCHAR* text, int sourceCode);

} // namespace cachewrite
