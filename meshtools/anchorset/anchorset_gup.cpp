// The global utility and its class descriptor.

#include "meshtools/anchorset/anchorset_gup.h"

#include "meshtools/anchorset/anchorset_actions.h"
#include "meshtools/anchorset/anchorset_texts.h"
#include "meshtools/anchorset/pivot_modes.h"
#include "platform/zkernel/colormanager.h"
#include "platform/zkernel/gup.h"

namespace anchorset {

namespace {

const Class_ID kGupClassId(0x27AAA3C2, 0x3800076A);

// Holds no data: the colours live in the host's colour manager and the action table in its own
// module-wide owner.
class Anchorset_GUP : public GUP {
public:
    DWORD Start() override {
        // Without a colour manager the registration is skipped and the start still succeeds. The
        // defaults are green for hover, blue for drag and cyan for the box.
        if (IColorManager* colours = GetColorManager()) {
            const MCHAR* category = GetString(kCategoryText);
            colours->RegisterColor(kHoverColourId, GetString(kHoverColourText), category, RGB(0, 200, 0));
            colours->RegisterColor(kDragColourId, GetString(kDragColourText), category, RGB(0, 0, 200));
            colours->RegisterColor(kBoxColourId, GetString(kBoxColourText), category, RGB(0, 200, 200));
        }
        return GUPRESULT_KEEP;
    }
    void Stop() override {
        // Asked first because TheActionTable would otherwise build and register a table just to
        // deactivate it. The id matches the one used for activation.
        if (ActionTableMade())
            GetActionManager()->DeactivateActionTable(TheActionTable(), kActionTableId);
    }
};

} // namespace

class Anchorset_GUP_ClassDesc : public ClassDesc2 {
public:
    int IsPublic() override { return 1; }
    // Each call makes a new object that the caller has to own; the descriptor keeps no pointer to
    // it.
    void* Create(BOOL) override { return new Anchorset_GUP; }
    const MCHAR* ClassName() override { return u"SnapWorkingPivot"; }
    const MCHAR* NonLocalizedClassName() override { return u"SnapWorkingPivot"; }
    const MCHAR* InternalName() override { return u"SnapWorkingPivot"; }
    SClass_ID SuperClassID() override { return GUP_CLASS_ID; }
    Class_ID ClassID() override { return kGupClassId; }
    const MCHAR* Category() override { return GetString(kCategoryText); }
    HINSTANCE HInstance() override { return ModuleInstance(); }
    int NumActionTables() override {
        // Called for its effect: the table is built and registered by the time its count is
        // reported.
        TheActionTable();
        return 1;
    }
    ActionTable* GetActionTable(int i) override { return i == 0 ? TheActionTable() : nullptr; }
};

// The descriptor is one static object, so the pointer stays valid until the module unloads and
// must not be deleted.
ClassDesc* TheDescriptor() {
    static Anchorset_GUP_ClassDesc desc;
    return &desc;
}

} // namespace anchorset
