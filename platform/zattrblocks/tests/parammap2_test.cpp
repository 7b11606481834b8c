/*
 * Checks how parameter definitions meet dialog controls. Dimensions convert between stored values
 * and the units a user sees, and the default slots decide what a new block starts with. A
 * parameter map then pairs the control ids named in the definitions with the child windows of a
 * dialog, either one the test creates or a page built from a registered resource. Both kinds of
 * map are looked up by window, and the tests follow what remains when either the window or the map
 * goes first.
 */
#include "platform/zattrblocks/parammap2.h"

#include "platform/win/services/windows.h"
#include "platform/zkernel/core.h"
#include "platform/zresources/resources.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

enum { pAngle, pAmount, pFrames, pPair };

class MapDesc : public ClassDesc2 {
public:
    int IsPublic() override { return 1; }
    void* Create(BOOL) override { return nullptr; }
    const MCHAR* ClassName() override { return u"Mapped"; }
    SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x51, 0x51); }
    const MCHAR* Category() override { return u""; }
};

MapDesc g_desc;
// A table names one control per entry: 1002 belongs to entry 0 of the pair and 1003 to entry 1.
// The amount and the delay name no control, so a map has nothing to bind for them.
ParamBlockDesc2
    g_block(0, u"params", 0, &g_desc, 0, 0,
            {
                ParamDef(pAngle, u"angle", TYPE_ANGLE).Default(0.5f).Dim(stdAngleDim).Controls(0, {1001}),
                ParamDef(pAmount, u"amount", TYPE_PCNT_FRAC).Default(0.25f).Dim(stdPercentDim),
                ParamDef(pFrames, u"delay", TYPE_TIMEVALUE).Default(320).Dim(stdTimeDim),
                ParamDef(pPair, u"pair", TYPE_FLOAT | TYPE_TAB).TableSize(2).Controls(0, {1002, 1003}),
            });

class Owner : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
};

TEST(ParamDimensions, ConvertToUserUnitsAndBack) {
    // Angles are stored in radians and shown in degrees, so pi becomes 180 and 90 goes back to pi
    // / 2.
    EXPECT_NEAR(stdAngleDim->Convert(static_cast<float>(M_PI)), 180.0f, 1e-4);
    EXPECT_NEAR(stdAngleDim->UnConvert(90.0f), M_PI / 2, 1e-6);
    EXPECT_FLOAT_EQ(stdPercentDim->Convert(0.25f), 25.0f);
    EXPECT_FLOAT_EQ(stdPercentDim->UnConvert(50.0f), 0.5f);
    // Times are stored in ticks and shown in frames. Both directions take the factor from
    // GetTicksPerFrame, so the test does not depend on a particular frame rate.
    EXPECT_EQ(stdTimeDim->Convert(GetTicksPerFrame() * 3), 3);
    EXPECT_EQ(stdTimeDim->UnConvert(2), 2 * GetTicksPerFrame());
    EXPECT_FLOAT_EQ(stdWorldDim->Convert(12.5f), 12.5f);
    EXPECT_EQ(defaultDim->DimensionType(), DIM_CUSTOM);
    EXPECT_EQ(g_block.GetParamDef(pAmount)->GetDim(), stdPercentDim);
    // The pair sets no dimension and falls back to defaultDim, not to null.
    EXPECT_EQ(g_block.GetParamDef(pPair)->GetDim(), defaultDim);
}

TEST(ParamDefaults, ThreeSlotsAndTheCurrentOneFeedsNewBlocks) {
    ParamDef def(0, u"x", TYPE_FLOAT);
    def.Default(2.0f);
    EXPECT_EQ(std::get<float>(*def.def), 2.0f);
    EXPECT_EQ(std::get<float>(*def.ms_def), 2.0f);
    // Changing the current slot alters what DefaultValue returns, 5, while the slot set by Default
    // keeps 2.
    def.cur_def = PB2Value(5.0f);
    EXPECT_EQ(std::get<float>(def.DefaultValue()), 5.0f);
    EXPECT_EQ(std::get<float>(*def.def), 2.0f);
}

TEST(ParamMaps, BindTheControlsTheDefinitionsNameAndAreFoundByDialog) {
    Owner owner;
    RefHolder<IParamBlock2> holder(CreateParameterBlock2(&g_block, &owner));
    IParamBlock2* block = holder.get();
    HWND dlg = CreateWindowExW(0, WC_DIALOG, u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // The control id travels in the menu argument of CreateWindowExW, and the map matches it with
    // the ids given to Controls.
    HWND angle =
        CreateWindowExW(0, u"Edit", u"", 0, 0, 0, 0, 0, dlg, reinterpret_cast<HMENU>(1001), nullptr, nullptr);
    CreateWindowExW(0, u"Edit", u"", 0, 0, 0, 0, 0, dlg, reinterpret_cast<HMENU>(1002), nullptr, nullptr);
    HWND second =
        CreateWindowExW(0, u"Edit", u"", 0, 0, 0, 0, 0, dlg, reinterpret_cast<HMENU>(1003), nullptr, nullptr);
    // No definition names 1009, so this window must stay without a binding although it sits in the
    // same dialog.
    HWND stray =
        CreateWindowExW(0, u"Edit", u"", 0, 0, 0, 0, 0, dlg, reinterpret_cast<HMENU>(1009), nullptr, nullptr);

    IParamMap2* map = CreateParamMap2(block, dlg);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(FindParamMap2ByHWND(dlg), map);
    // The lookup answers for the dialog window itself, not for a control inside it.
    EXPECT_EQ(FindParamMap2ByHWND(angle), nullptr);
    ASSERT_NE(map->FindBinding(angle), nullptr);
    EXPECT_EQ(map->FindBinding(angle)->id, pAngle);
    ASSERT_NE(map->FindBinding(second), nullptr);
    EXPECT_EQ(map->FindBinding(second)->id, pPair);
    EXPECT_EQ(map->FindBinding(second)->tabIndex, 1);
    EXPECT_EQ(map->FindBinding(stray), nullptr);

    // The window goes before the map here. The lookup must forget the dialog at once, while the
    // map object lives on until DestroyParamMap2 ends it.
    DestroyWindow(dlg);
    EXPECT_EQ(FindParamMap2ByHWND(dlg), nullptr);
    DestroyParamMap2(map);
    EXPECT_EQ(CreateParamMap2(nullptr, dlg), nullptr);
}

TEST(ParamMaps, RollupPagesAreDialogWindowsWithTheirControls) {
    static int module = 0;
    // The resource holds control 1001 alone. The pair's controls 1002 and 1003 are absent, and the
    // map is expected to be created all the same.
    ZarnSDK::ResourceManager::RegisterDialog(&module, 300, {{ZarnSDK::DialogControl::Kind::Edit, 1001, u""}});
    Owner owner;
    RefHolder<IParamBlock2> holder(CreateParameterBlock2(&g_block, &owner));
    IParamBlock2* block = holder.get();
    IParamMap2* map = CreateRParamMap2(0, block, GetCOREInterface(), &module, 300, u"Mapped", 0);
    ASSERT_NE(map, nullptr);
    HWND page = map->GetHWnd();
    WCHAR cls[20] = {};
    GetClassNameW(page, cls, 20);
    // This is the system's class name for dialog windows, the one WC_DIALOG stands for.
    EXPECT_EQ(std::u16string(cls), u"#32770");
    HWND control = GetDlgItem(page, 1001);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GetParent(control), page);
    EXPECT_EQ(map->FindBinding(control)->id, pAngle);
    // The page was made for this map, so ending the map destroys the window too.
    DestroyParamMap2(map);
    EXPECT_FALSE(IsWindow(page));
    ZarnSDK::ResourceManager::UnregisterDialogs(&module);
}

} // namespace

namespace {
TEST(ParamDefaults, DefinitionsCopyWithEveryKindOfDefault) {
    std::vector<ParamDef> defs = {ParamDef(0, u"s", TYPE_STRING).Default(u"text"),
                                  ParamDef(1, u"m", TYPE_MATRIX3).Default(Matrix3()),
                                  ParamDef(2, u"t", TYPE_FLOAT | TYPE_TAB).TableSize(2)};
    // A vector copies its elements one by one, so each ParamDef copy must carry its own default,
    // whether string or matrix, and its table size.
    std::vector<ParamDef> copy = defs;
    EXPECT_EQ(std::get<WStr>(*copy[0].cur_def), WStr(u"text"));
    EXPECT_EQ(copy[2].tab_size, 2);
}
} // namespace
