// The module's entry points, its texts, the class descriptor, the parameter block with its accessors and
// the published mixin interface.

#include "materials/shadetoggle/mtl_switcher.h"
#include "materials/shadetoggle/switcher_controls.h"
#include "materials/shadetoggle/switcher_dlgproc.h"
#include "materials/shadetoggle/switcher_module.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zkernel/plugapi.h"
#include "platform/zresources/resources.h"

#include <algorithm>

namespace {

// Loading the module builds its descriptors and registers the dialog template; the exported Lib
// functions then hand the class descriptor to the host. Parameter writes go through the block
// descriptor, whose accessors and validator call MtlSwitcher: a count resizes the list, a
// selection is brought into range, a material is tested for a loop. Texts and descriptors are
// function-local statics, so one that needs another gets it ready built. Loaded texts share a
// single buffer, so a caller that keeps one must copy it.
const int kAnchor = 0;

// ModuleTexts receives the address of kAnchor, an object inside this module, not its value.
// Module() on this object then supplies the handle for the class descriptor, the dialog template
// and the rollout.
ZarnSDK::ModuleTexts& Texts() {
    static ZarnSDK::ModuleTexts texts{&kAnchor,
                                      {
                                          {kTextDescription, u"Sub-material list material"},
                                          {kTextRollupTitle, u"Switcher Material"},
                                          {kTextClassName, u"Shadetoggle"},
                                          {kTextSelection, u"Selection"},
                                          {kTextInsertUndo, u"Insert Slot"},
                                          {kTextSortNumber, u"#"},
                                          {kTextSortName, u"Name"},
                                          {kTextNames, u"Names"},
                                          {kTextMaterial, u"Material"},
                                          {kTextDeleteUndo, u"Delete Slot"},
                                          {kTextNone, u"None"},
                                          {kTextNumMats, u"Number of Materials"},
                                          {kTextUILocked, u"UI Locked"},
                                          {kTipSelection, u"The slot rendered"},
                                          {kTipNumMats, u"Number of slots"},
                                          {kTipUILocked, u"Lock the marked slot: clicks mark instead of select"},
                                          {kTipInsert, u"Insert a slot before the active (or marked) one"},
                                          {kTipDelete, u"Delete the active (or marked) slot"},
                                          {kTipSortNumber, u"Sort by slot number"},
                                          {kTipSortName, u"Sort by name"},
                                          {kTipSortMaterial, u"Sort by material"},
                                          {kTipEmptySlot, u"Empty slot: drop a material here"},
                                      }};
    return texts;
}

// `nummats` holds nothing of its own: it reads and sets the slot count.
class TransientPBAccessor : public PBAccessor {
public:
    void Get(PB2Value& v, ReferenceMaker* owner, ParamID, int, TimeValue, Interval&) override {
        if (auto* m = dynamic_cast<MtlSwitcher*>(owner))
            v = m->SlotCount();
    }
    // SetNumMaterials clamps the count and returns at once when it equals the present one. Slot
    // edits rely on this: they write the new count after the tables have changed, and no second
    // resize follows.
    void Set(PB2Value& v, ReferenceMaker* owner, ParamID, int, TimeValue) override {
        auto* m = dynamic_cast<MtlSwitcher*>(owner);
        if (const int* count = std::get_if<int>(&v); m && count)
            m->SetNumMaterials(*count);
    }
};

// `selection` stays within the list.
class SelectionPBAccessor : public PBAccessor {
public:
    // The declared range ends at kMaxSwitcherSlots, so the present list length has to be enforced
    // here. With 6 slots, 9 is written back as 6 and 0 as 1. A corrected value passes both tests,
    // so writing it cannot start another correction.
    void Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int, TimeValue t) override {
        auto* m = dynamic_cast<MtlSwitcher*>(owner);
        const int* value = std::get_if<int>(&v);
        if (!m || !value || !m->Block())
            return;
        if (*value > m->SlotCount())
            m->Block()->SetValue(id, t, m->SlotCount());
        else if (*value < 1)
            m->Block()->SetValue(id, t, 1);
    }
};

// A slot may not hold a material that holds the switcher, or look-through and delegation would loop.
class MaterialListValidator : public PBValidator {
public:
    // A null reference passes before the loop test, so a slot can be emptied. A refusal is also
    // reported, since the FALSE alone gives no reason.
    BOOL Validate(PB2Value& v, ReferenceMaker* owner, ParamID, int) override {
        auto* m = dynamic_cast<MtlSwitcher*>(owner);
        const auto* held = std::get_if<RefHolder<ReferenceTarget>>(&v);
        if (!m || !held || !held->get())
            return TRUE;
        auto* sub = dynamic_cast<Mtl*>(held->get());
        if (sub && m->WouldHoldItself(sub)) {
            ReportSelfHolding();
            return FALSE;
        }
        return TRUE;
    }
};

// The block descriptor keeps the addresses of these three, so they must live as long as it does.
// They hold no state; the owner passed in says which switcher is meant.
TransientPBAccessor g_transientAccessor;
SelectionPBAccessor g_selectionAccessor;
MaterialListValidator g_listValidator;

class MtlSwitcherClassDesc : public ClassDesc2 {
public:
    int IsPublic() override { return TRUE; }
    void* Create(BOOL loading) override { return new MtlSwitcher(loading); }
    // This text lies in the shared buffer and lasts until the next GetString call, unlike the
    // literals of the two names below.
    const MCHAR* ClassName() override { return GetString(kTextClassName); }
    const MCHAR* NonLocalizedClassName() override { return u"Shadetoggle"; }
    const MCHAR* InternalName() override { return u"Shadetoggle"; }
    SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }
    Class_ID ClassID() override { return MTLSWITCHER_CLASS_ID; }
    const MCHAR* Category() override { return u""; }
    HINSTANCE HInstance() override { return Texts().Module(); }
    // As a renderer-compatibility interface: every renderer can render it.
    bool IsCompatibleWithRenderer(ClassDesc&) { return true; }
};

MtlSwitcherClassDesc& Desc() {
    static MtlSwitcherClassDesc desc;
    return desc;
}

ParamBlockDesc2& BlockDesc() {
    // Both tables start at the same size and must stay equally long, because entry i of each
    // describes slot i. `selection` counts from 1 while slot indexes count from 0, so slot 0 is
    // selected by default.
    static ParamBlockDesc2 desc(
        0, u"parameters", kTextRollupTitle, &Desc(), P_AUTO_CONSTRUCT, 0,
        {
            ParamDef(switcher_materialList, u"materialList", TYPE_MTL | TYPE_TAB, P_VARIABLE_SIZE)
                .TableSize(kDefaultSwitcherSlots)
                .LocalName(kTextMaterial)
                .NameTag(u"Material")
                .Validator(&g_listValidator),
            ParamDef(switcher_names, u"names", TYPE_STRING | TYPE_TAB, P_VARIABLE_SIZE)
                .TableSize(kDefaultSwitcherSlots)
                .LocalName(kTextNames),
            ParamDef(switcher_selection, u"selection", TYPE_INT)
                .LocalName(kTextSelection)
                .Default(1)
                .Range(1, kMaxSwitcherSlots)
                .Accessor(&g_selectionAccessor)
                .Controls(0, {kSelectionEdit, kSelectionSpinner}),
            ParamDef(switcher_nummats, u"nummats", TYPE_INT, P_TRANSIENT)
                .LocalName(kTextNumMats)
                .Range(1, kMaxSwitcherSlots)
                .Accessor(&g_transientAccessor)
                .Controls(0, {kCountEdit, kCountSpinner}),
            ParamDef(switcher_uilocked, u"UILocked", TYPE_BOOL).LocalName(kTextUILocked).Controls(0, {kLockButton}),
        });
    return desc;
}

FPInterfaceDesc& MixinDesc() {
    static FPInterfaceDesc desc(FPInterfaceDeclaration{
        MTLSWITCHER_FP_INTERFACE,
        u"Shadetoggle",
        kTextDescription,
        &Desc(),
        FP_MIXIN,
        {
            {fn_getActiveMaterial, u"GetActiveMaterial", 0, TYPE_MTL, -1, 0, {}},
            {fn_selectMaterialByID, u"SelectMaterialByID", 0, TYPE_MTL, -1, 0, {{u"Index", 0, TYPE_INT, -1}}},
            {fn_selectMaterialByName, u"SelectMaterialByName", 0, TYPE_MTL, -1, 0,
             {{u"Name", 0, TYPE_STRING, -1}}},
            {fn_selectedName, u"selectedname", 0, TYPE_STRING | TYPE_BY_VAL, -1, 0, {}},
        },
        {},
        {}});
    return desc;
}

// What loading the module makes, once.
struct ModuleState {
    // BlockDesc and MixinDesc are called just to have their statics built now, during loading, and
    // not at some later first use.
    ModuleState() {
        ZarnSDK::Util::UseLanguagePackLocale(Texts().Module());
        RegisterSwitcherTemplate(Texts().Module());
        BlockDesc();
        MixinDesc();
    }
};

ModuleState& State() {
    static ModuleState state;
    return state;
}

// Initialising this reference runs State() at load time. It must stay below the accessors and the
// validator: objects of one source file are initialised in order, and the block descriptor takes
// their addresses.
[[maybe_unused]] const ModuleState& g_loaded = State();

} // namespace

ParamDlg* MtlSwitcher::CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) {
    if (!imp || !Block())
        return nullptr;
    // The parameter map needs the dialog as its procedure, so the dialog comes first. If no map is
    // made it is deleted here, because the caller gets null and could not release it.
    auto* dlg = new MtlSwitcherDlgProc(this, hwMtlEdit, imp);
    if (!CreateMParamMap2(Block(), imp, Texts().Module(), hwMtlEdit, kSwitcherDialog, GetString(kTextRollupTitle), 0,
                          dlg)) {
        delete dlg;
        return nullptr;
    }
    return dlg;
}

const MCHAR* GetString(int id) {
    return Texts().Load(id);
}

// Copies the text out of the shared buffer, so the result survives later GetString calls; a
// missing text becomes an empty string.
WStr SwitcherText(int id) {
    const MCHAR* text = GetString(id);
    return WStr(text ? text : u"");
}

ClassDesc2* GetMtlSwitcherDesc() {
    return &Desc();
}

FPInterfaceDesc* GetMtlSwitcherMixinDesc() {
    return &MixinDesc();
}

ParamBlockDesc2* GetMtlSwitcherBlockDesc() {
    return &BlockDesc();
}

ZARN_PLUGIN_ENTRY const MCHAR* LibDescription() {
    static MCHAR description[256];
    const WStr text = SwitcherText(kTextDescription);
    // One of the 256 characters is kept for the terminator: a text of 300 is cut to 255 and the
    // zero lands at index 255.
    const size_t n = std::min<size_t>(text.str().size(), 255);
    std::copy_n(text.data(), n, description);
    description[n] = 0;
    return description;
}

ZARN_PLUGIN_ENTRY int LibNumberClasses() {
    return 1;
}

// Index 0 is the one valid index, in step with the count LibNumberClasses returns; a new class
// changes both.
ZARN_PLUGIN_ENTRY ClassDesc* LibClassDesc(int i) {
    return i == 0 ? &Desc() : nullptr;
}

ZARN_PLUGIN_ENTRY ULONG LibVersion() {
    return ZARN_SDK_VERSION;
}

ZARN_PLUGIN_ENTRY int LibInitialize() {
    return 1;
}

ZARN_PLUGIN_ENTRY int LibShutdown() {
    return 1;
}

ZARN_PLUGIN_ENTRY ULONG CanAutoDefer() {
    return 1;
}
