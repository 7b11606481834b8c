// Parameter maps over the material editor's dialog pages: the user procedure's messages, bound spinners
// and check buttons, and the page's end.

#include "platform/zattrblocks/mparammap2.h"

#include "platform/win/services/custom_controls.h"
#include "platform/zkernel/utility.h"
#include "platform/zresources/resources.h"

#include "platform/zattrblocks/tests/editor_panel_fake.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

enum { pCount, pFlag };

class EditedDesc : public ClassDesc2 {
public:
    int IsPublic() override { return 1; }
    void* Create(BOOL) override { return nullptr; }
    const MCHAR* ClassName() override { return u"Edited"; }
    SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x52, 0x52); }
    const MCHAR* Category() override { return u""; }
};

EditedDesc g_desc;
// The ids 2001 and 2002 link the parameters to the dialog controls the test registers under the
// same numbers, so both places must change together. The count starts at 2, inside its range of 1
// to 10.
ParamBlockDesc2 g_block(0, u"params", 0, &g_desc, 0, 0,
                        {
                            ParamDef(pCount, u"count", TYPE_INT).Default(2).Range(1, 10).Controls(0, {2001}),
                            ParamDef(pFlag, u"flag", TYPE_BOOL).Controls(0, {2002}),
                        });

class Owner : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
};

using Panel = EditorPanelFake;

// Without dialog pages.
class QtOnlyPanel : public EditorPanelFake {
public:
    // A panel that answers null gives CreateMParamMap2 no page window to bind, and the test
    // expects a null map in return.
    HWND AddRollupPage(HINSTANCE, LPCWSTR, DLGPROC, LPCWSTR, LPARAM, DWORD, int) override { return nullptr; }
};

class Proc : public ParamMap2UserDlgProc {
public:
    // Records each message in order of arrival, which lets the test count WM_DESTROY at the end.
    // The map must already know its window when WM_INITDIALOG comes, as the button is looked up
    // through it.
    INT_PTR DlgProc(TimeValue, IParamMap2* map, HWND, UINT msg, WPARAM, LPARAM) override {
        messages.push_back(msg);
        if (msg == WM_INITDIALOG) {
            initMap = map;
            // Turned into a check button before the test clicks it, so that one click means on and
            // the bound flag becomes 1.
            ICustButton(GetDlgItem(map->GetHWnd(), 2002)).SetType(CBT_CHECK);
        }
        return TRUE;
    }
    // Counts instead of deleting, because the test keeps the procedure on its stack.
    void DeleteThis() override { ++deletes; }
    std::vector<UINT> messages;
    IParamMap2* initMap = nullptr;
    int deletes = 0;
};

TEST(EditorParamMaps, TheProcedureHearsThePageAndBoundControlsSetTheBlock) {
    // Its address identifies the module, so registering, creating and unregistering must use the
    // same variable.
    static int module = 0;
    using Kind = ZarnSDK::DialogControl::Kind;
    ZarnSDK::ResourceManager::RegisterDialog(&module, 310,
                                             {{Kind::Label, 2001, u"", u"SpinnerControl", {0, 0, 12, 16}},
                                              {Kind::CheckBox, 2002, u"", u"CustButton", {20, 0, 40, 16}}});
    Owner owner;
    RefHolder<IParamBlock2> block(CreateParameterBlock2(&g_block, &owner));
    Panel panel;
    Proc proc;
    // initMap is compared right after this call, so WM_INITDIALOG has to arrive before it returns.
    IParamMap2* map = CreateMParamMap2(block.get(), &panel, &module, nullptr, 310, u"Edited", 0, &proc);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(proc.initMap, map);
    const HWND page = map->GetHWnd();
    const HWND spinner = GetDlgItem(page, 2001);
    EXPECT_EQ(ISpinnerControl(spinner).GetIVal(), 2); // the block's value, within the range
    // 50 lies above the range, so the block receives the upper bound, 10.
    ZarnSDK::Win::SpinTo(spinner, 50);
    EXPECT_EQ(block->GetInt(pCount), 10);
    ZarnSDK::Win::ClickCustButton(GetDlgItem(page, 2002));
    EXPECT_EQ(block->GetInt(pFlag), 1);
    block->SetValue(pCount, 0, 3);
    UpdateParamMapUI(map, 0);
    EXPECT_EQ(ISpinnerControl(spinner).GetIVal(), 3);

    // The panel deletes the page: the procedure hears it once, the map's end tells it DeleteThis once.
    panel.pages.Delete(page);
    DestroyMParamMap2(map);
    DestroyMParamMap2(map);
    EXPECT_EQ(std::count(proc.messages.begin(), proc.messages.end(), WM_DESTROY), 1);
    EXPECT_EQ(proc.deletes, 1);

    QtOnlyPanel qtOnly;
    EXPECT_EQ(CreateMParamMap2(block.get(), &qtOnly, &module, nullptr, 310, u"Edited", 0, &proc), nullptr);
    // Dialog 999 is not registered for this module, so creation fails even on a panel that does
    // make pages.
    EXPECT_EQ(CreateMParamMap2(block.get(), &panel, &module, nullptr, 999, u"Edited", 0, &proc), nullptr);
    ZarnSDK::ResourceManager::UnregisterDialogs(&module);
}

} // namespace
