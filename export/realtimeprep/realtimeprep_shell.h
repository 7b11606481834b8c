#pragma once
// The utility plug-in: its class descriptor, the one utility object with its rollup page in the host's
// utility panel, and the page's dialog procedure, whose button opens the export dialog.

#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/utility.h"

class RealtimePrep : public UtilityObj {
public:
    // The one object, made on first request.
    static RealtimePrep* GetUtilityInstance();

    void BeginEditParams(Interface* ip, IUtil* iu) override;
    void EndEditParams(Interface* ip, IUtil* iu) override;
    // The object is a static: the host never frees it.
    void DeleteThis() override {}

    virtual void InitRollup(HWND page);
    virtual void DestroyRollup(HWND page);

    HWND rollupPage() const { return rollupPage_; }

private:
    HWND rollupPage_ = nullptr;
    Interface* coreInterface_ = nullptr;
};

class RealtimePrepClassDesc : public ClassDesc2 {
public:
    static RealtimePrepClassDesc* GetClassDescInstance();

    int IsPublic() override { return 1; }
    void* Create(BOOL loading) override;
    const MCHAR* ClassName() override;
    const MCHAR* NonLocalizedClassName() override { return u"Real-Time Exporter"; }
    const MCHAR* InternalName() override { return u"RealTimeExporter"; }
    SClass_ID SuperClassID() override { return UTILITY_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x89de90af, 0x8fb4346e); }
    const MCHAR* Category() override;
    HINSTANCE HInstance() override;
};

INT_PTR RollupDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
