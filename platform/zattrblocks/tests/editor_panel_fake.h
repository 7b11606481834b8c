#pragma once
// The material editor's parameter panel for tests: dialog pages on the headless windows, Qt rollups
// ignored, and a count of the changes it was told of.

#include "platform/zkernel/mtlparams.h"
#include "platform/zkernel/utility.h"

class EditorPanelFake : public IMtlParams {
public:
    TimeValue GetTime() override { return 0; }
    void AddQtRollup(ReferenceMaker*, IParamBlock2*, QWidget*, const WStr&, int, int) override {}
    void DeleteRollups() override {}
    HWND AddRollupPage(HINSTANCE module, LPCWSTR dialog, DLGPROC proc, LPCWSTR title, LPARAM param,
                       DWORD flags, int category) override {
        return pages.Add(module, dialog, proc, title, param, flags, category);
    }
    void DeleteRollupPage(HWND page) override { pages.Delete(page); }
    void MtlChanged() override { ++changes; }
    ZarnSDK::RollupPanel pages;
    int changes = 0;
};
